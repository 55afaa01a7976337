/*
 * Brings one pupil's stored report card for a school year and half-year up to date with his
 * current data and stores it again. execute runs DatenUebernehmen and, if that succeeds, shows the
 * result in a read-only editor. DatenUebernehmen loads the pupil into gSchueler, reads the stored
 * document into the editor, fills its named fields there and hands the result to ZeugnisSchreiben.
 * The caller sets the two Aktualisieren switches and the absence dates beforehand, because they
 * decide which optional fields are filled.
 */
#include "records/fSchuelerdatenInZeugnis.h"

#include "core/DataRecords.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Document.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Formats.h"
#include "records/ZLAenderung.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLWPT.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
// Turns a stored code into its text within a category, for example a Schulform code within
// SCHULFORM. Without gOptions the code itself is returned, so the form shows the bare code.
QString label(const QString &kategorie, const QString &code)
{
    return gOptions ? gOptions->GetBezeichnungFromName(kategorie, code) : code;
}
} // namespace

// Builds the window without data; the editor gets its document only in DatenUebernehmen. The
// connection is kept as a reference, so it has to outlive the window.
TfrmSchuelerdatenInZeugnis::TfrmSchuelerdatenInZeugnis(db::Connection &c, QWidget *parent)
    : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmSchuelerdatenInZeugnis"));
    setWindowTitle(QStringLiteral("Schülerdaten in Zeugnisformular übernehmen"));
    auto *v = new QVBoxLayout(this);
    wpt = new wp::Editor(this);
    wpt->setObjectName(QStringLiteral("wpt"));
    // The window opens after the card has been stored, so anything typed here would not be written
    // any more.
    wpt->setReadOnly(true);
    wpt->setViewMarks({true, false});
    wpt->setZoomMode(wp::Editor::ZoomMode::PageWidth);
    v->addWidget(wpt, 1);
    auto *h = new QHBoxLayout;
    auto *btHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    auto *btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    h->addWidget(btHelp);
    h->addStretch();
    h->addWidget(btnOK);
    v->addLayout(h);
    resize(820, 700);
    // This is the one connection that leads to Accepted; Esc and the window's close button end in
    // Rejected.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(this, QStringLiteral("Schülerdaten in Zeugnisformular übernehmen"),
                          QStringLiteral("ZLS Klarventa verwaltet Zeugnisse über die gesamte Schulzeit der "
                                         "Schüler.<br><br>Die Schülerstammdaten "
                                         "werden unabhängig von den Zeugnissen gespeichert und immer beim "
                                         "Anlegen von neuen Zeugnissen in das "
                                         "aktuell ausgewählte Formular übernommen. Danach bleiben sie genau "
                                         "in dieser Form im Formular "
                                         "gespeichert.<br><br><B>Schülerdaten und alle Angaben im Kopf- und "
                                         "Fußteil müssen daher immer vor dem "
                                         "Anlegen von neuen Zeugnissen eingegeben bzw. aktualisiert "
                                         "werden.</b><br><br>Wenn Sie Stammdaten nach "
                                         "dem Anlegen der Zeugnisse ändern, müssen Sie diese Änderung "
                                         "zusätzlich durch Klick auf \"Übernahme in "
                                         "Zeugnis\" auch in das bereits angelegte Zeugnisformular "
                                         "übernehmen. Dies ist auch klassenweise über die "
                                         "Funktion \"Zeugnisse>ändern\" möglich oder einzeln über den "
                                         "Schalter \"Kopf-/Fußteil ändern\" im "
                                         "Zeugnisfenster."),
                          QStringLiteral("I"));
    });
}

const wp::Document &TfrmSchuelerdatenInZeugnis::document() const
{
    return wpt->wpDocument();
}

// The card is already written when the window opens, so closing it without OK undoes nothing.
// False therefore means either a refused copy or a window that was closed without OK.
bool TfrmSchuelerdatenInZeugnis::execute(int ASID, const QString &ASchuljahr, int AHalbjahr)
{
    if (!DatenUebernehmen(ASID, ASchuljahr, AHalbjahr))
        return false;
    // The fields were filled after the document was loaded, so the pages are refreshed before they
    // are shown.
    wpt->refreshPages();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Runs in three stages: checks, filling the fields, one write. Up to ZeugnisSchreiben the changes
// exist only in the editor's document, so an early return leaves the stored card as it was.
bool TfrmSchuelerdatenInZeugnis::DatenUebernehmen(int ASID, const QString &ASchuljahr, int AHalbjahr)
{
    if (!ZLNotReadOnly())
        return false;
    if (!LoadSchueler(ASID, FDB) || !gSchueler)
        return false;
    // This refers to the global record and does not copy it. No step between here and the write
    // may load another pupil, or the fields and columns would come from different people.
    const TZLSchueler &s = *gSchueler;
    // -1 stands for "no card found". It is tested only after the query, so that a database error
    // and a missing card get different messages.
    int zid = -1;
    QByteArray daten;
    bool zeugnisGesperrt = false;
    try {
        // Only forms of type KVZ are considered. If several rows match, the sort by ID and the
        // single q.next() pick the one with the lowest ID.
        db::Rows q = FDB.query(
            QStringLiteral("SELECT ID, Zeugnisdaten, MLock FROM Zeugnisse WHERE SchuelerID=:SID AND "
                           "Schuljahr=:SJ AND Halbjahr=:HJ AND Formulartyp=:Typ ORDER BY ID"),
            {{QStringLiteral("SID"), ASID},
             {QStringLiteral("SJ"), ASchuljahr},
             {QStringLiteral("HJ"), AHalbjahr},
             {QStringLiteral("Typ"), QStringLiteral("KVZ")}});
        if (q.next()) {
            zid = q.value(0).toInt();
            daten = q.value(1).toByteArray();
            zeugnisGesperrt = q.value(2).toBool();
        }
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler"), MsgText(e.message()), QStringLiteral("W"));
        return false;
    }
    const QString karte = MsgText(ZeugnisBenennung(s.Name + QStringLiteral(", ") + s.Vorname, ASchuljahr, AHalbjahr));
    if (zid < 0) {
        ShowMessageDialog(
            this, QStringLiteral("Kein aktuelles Zeugnis vorhanden"),
            QStringLiteral("Für ") + MsgText(s.Vorname + QLatin1Char(' ') + s.Name) +
                QStringLiteral(" existiert für das aktuelle Halbjahr noch kein Zeugnis.<br><br>") +
                QStringLiteral(
                    "Legen Sie die Zeugnisse zunächst im Bereich \"Zeugnisse\" über \"Zeugnisse>Neu\" an."),
            QStringLiteral("I"));
        return false;
    }
    // Either lock is enough to refuse. This tests the state as it was read; a lock set after that
    // is left to ZeugnisSchreiben, whose refusal is reported further down.
    if (zeugnisGesperrt || s.MLocked) {
        ShowMessageDialog(
            this, QStringLiteral("Zeugnis gesperrt"),
            QStringLiteral("Das Zeugnis oder der Schüler ist gesperrt. Es wurde nichts geändert."),
            QStringLiteral("I"));
        return false;
    }
    QString error;
    if (!wp::isRichText(daten)) {
        error = QStringLiteral("Die gespeicherten Daten sind kein Zeugnisdokument.");
    }
    // The || skips loadData when the bytes are already known not to be a document, so the error
    // text set above survives. The bytes in daten stay as read, because the write below needs
    // them.
    if (!error.isEmpty() || !wpt->loadData(daten, wp::Format::Auto, &error)) {
        // A report card that cannot be read is never replaced.
        ShowMessageDialog(
            this, QStringLiteral("Zeugnis kann nicht gelesen werden"),
            QStringLiteral("Das gespeicherte Zeugnis (") + karte +
                QStringLiteral(") kann nicht geladen werden. Es wurde nichts geändert.<br><br>") +
                MsgText(error),
            QStringLiteral("W"), QStringLiteral("signal"));
        return false;
    }

    // A reference to the editor's own document: what is set here is both what gets stored and what
    // execute shows.
    wp::Document &doc = wpt->wpDocument();
    auto set = [&doc](const char *field, const QString &text) {
        FieldSetText(doc, QLatin1String(field), text);
    };
    // An invalid date becomes an empty text, which clears the field. A valid one is written with
    // leading zeros, so 5 March 2010 gives 05.03.2010.
    const QString geb =
        s.Geburtsdatum.isValid() ? s.Geburtsdatum.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    set("Name@schueler", s.Name);
    set("Vorname@schueler", s.Vorname);
    set("Geburtsort@schueler", s.Geburtsort);
    set("Geburtsdatum@schueler", geb);
    set("SchulformB@schueler", label(QStringLiteral("SCHULFORM"), s.Schulform));
    set("Schwerpunkt@schueler", label(QStringLiteral("PROFIL"), s.Profil));
    set("Profil_BZ@schueler", label(QStringLiteral("PROFIL"), s.Profil));
    const QString beruf = label(QStringLiteral("BERUF"), s.AusbildungsberufKZ);
    set("Bildungsgang@schueler", beruf);
    set("Ausbildungsberuf@schueler", GenderAlternative(beruf, s.Geschlecht, QLatin1Char('/')));
    // The field in the form is named like the pupil's field plus @schueler, so one list serves
    // both sides.
    for (const char *f : {"Schulbesuchsjahr", "DerDieSchuelerIn", "derdieSchuelerIn"})
        FieldSetText(doc, QLatin1String(f) + QStringLiteral("@schueler"),
                     s.GetFieldText(QLatin1String(f), QString(), QString()));
    const QString derDie = s.GetFieldText(QStringLiteral("DerDieSchuelerIn"), QString(), QString());
    // The ü in this field name stands as U+00EF U+00BF U+00BD, the UTF-8 bytes of the replacement
    // character taken one by one. Keep it exactly so; a proper ü would name a different field.
    FieldSetText(doc, QStringLiteral("Der Sch\u00EF\u00BF\u00BDler/Die Sch\u00EF\u00BF\u00BDlerin@schueler"),
                 derDie);
    // The same name with ü as U+00C3 U+00BC, its two UTF-8 bytes read as Latin-1 characters. It
    // gets the same text.
    FieldSetText(doc, QStringLiteral("Der Sch\u00C3\u00BCler/Die Sch\u00C3\u00BClerin@schueler"), derDie);
    set("Schulform@zeugnis", s.Schulform);
    set("Klasse@zeugnis", s.Klasse);
    set("Stufe@zeugnis", QString::number(s.Stufe));
    const QString abschluss = label(QStringLiteral("ABSCHLUSS"), s.Abschluss);
    set("Abschluss@zeugnis", abschluss);
    set("AbschlussGB@zeugnis", abschluss.toUpper());
    const QString abgang =
        s.Abgangdatum.isValid() ? s.Abgangdatum.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    set("Abgangdatum@zeugnis", abgang);
    // Unlike Abgangdatum above, this field is left as it stands when there is no leaving date.
    if (!abgang.isEmpty())
        set("Text_Abgangsdatum@zeugnis", abgang);

    // The sums cover FFehlzeitenADatum to FFehlzeitenEDatum. The fields without E or UE hold both
    // kinds together: 3 excused and 2 unexcused days give FTGE 3, FTGUE 2 and FTG 5. A sum of zero
    // is written as 0, not left out.
    if (FFehlzeitenAktualisieren) {
        const TFehlzeiten fz = FehlzeitenSumme(FDB, ASID, FFehlzeitenADatum, FFehlzeitenEDatum);
        auto n = [](int v) { return QString::number(v); };
        set("FTG@zeugnis", n(fz.FTGE + fz.FTGUE));
        set("FTGUE@zeugnis", n(fz.FTGUE));
        set("FTGE@zeugnis", n(fz.FTGE));
        set("FST@zeugnis", n(fz.FSTE + fz.FSTUE));
        set("FSTUE@zeugnis", n(fz.FSTUE));
        set("FSTE@zeugnis", n(fz.FSTE));
        set("VSP@zeugnis", n(fz.VSPE + fz.VSPUE));
        set("VSPUE@zeugnis", n(fz.VSPUE));
        set("VSPE@zeugnis", n(fz.VSPE));
    }
    // In this block an empty value in the pupil's record leaves the form's field alone, so an
    // entry made only in the report card is kept. KursFS1 fills two fields, Kurs_FS1 and Kurs_EN.
    if (FFaecherAktualisieren) {
        const QList<QPair<const char *, QString>> kurse = {
            {"Kurs_DE@zeugnis", s.KursDE},  {"Kurs_MA@zeugnis", s.KursMA},   {"Kurs_FS1@zeugnis", s.KursFS1},
            {"Kurs_EN@zeugnis", s.KursFS1}, {"Kurs_FS2@zeugnis", s.KursFS2}, {"Kurs_NW@zeugnis", s.KursNW}};
        for (const auto &[field, value] : kurse)
            if (!value.isEmpty())
                set(field, value);
        // Spreads a comma-separated list over numbered fields, counting from 1: with "EN,FR" and
        // prefix Fach_FS, EN goes to Fach_FS1 and FR to Fach_FS2. The loop runs to count however
        // long the list is, so a third code would go to Fach_FS3 and a fourth is not copied.
        auto codes = [&](const QString &list, const QString &kategorie, const char *prefix, int count) {
            for (int i = 1; i <= count; ++i)
                FieldSetText(doc, QLatin1String(prefix) + QString::number(i) + QStringLiteral("@zeugnis"),
                             label(kategorie, GetToken(list, QLatin1Char(','), i)));
        };
        if (!s.Fremdsprachen.isEmpty())
            codes(s.Fremdsprachen, QStringLiteral("FS"), "Fach_FS", 3);
        if (!s.Muttersprache.isEmpty()) {
            set("Fach_MSP@zeugnis", label(QStringLiteral("HS"), s.Muttersprache));
            set("Fach_HS@zeugnis", label(QStringLiteral("HS"), s.Muttersprache));
        }
        if (!s.Relikurs.isEmpty())
            set("Fach_RE@zeugnis", label(QStringLiteral("RE"), s.Relikurs));
        if (!s.WPF.isEmpty())
            codes(s.WPF, QStringLiteral("WPF"), "Fach_WPF", 4);
        if (!s.WF.isEmpty())
            codes(s.WF, QStringLiteral("WF"), "Fach_WF", 4);
        if (!s.AG.isEmpty()) {
            set("Text_AG@zeugnis", s.GetFieldText(QStringLiteral("AG_BZ"), QString(), QString()));
            codes(s.AG, QStringLiteral("AG"), "Fach_AG", 6);
        }
    }

    TKartenSchreibErgebnis geschrieben;
    try {
        // The bytes read at the start go along with the new document, so that a card changed in
        // the meantime can be told from the one filled here. The pupil columns of the row are
        // passed in the same call to keep them in step with the document. A missing number becomes
        // an empty text and a missing birth date a null of type date.
        geschrieben = ZeugnisSchreiben(
            FDB, zid, daten, wp::save(doc, wp::Format::Native),
            {{QStringLiteral("SchuelerNr"), s.SNR > 0 ? QString::number(s.SNR) : QString()},
             {QStringLiteral("Name"), s.Name},
             {QStringLiteral("Vorname"), s.Vorname},
             {QStringLiteral("Geschlecht"), s.Geschlecht},
             {QStringLiteral("Geburtsdatum"),
              s.Geburtsdatum.isValid() ? QVariant(s.Geburtsdatum) : QVariant(QMetaType(QMetaType::QDate))},
             {QStringLiteral("Klasse"), s.Klasse},
             {QStringLiteral("Stufe"), s.Stufe},
             {QStringLiteral("Schulform"), s.Schulform}});
    } catch (const db::Error &e) {
        // A lost connection was said when it was met, with the offer to connect again.
        if (!VerbindungVerloren(e))
            ShowMessageDialog(this, QStringLiteral("Fehler beim Speichern des Zeugnisses"),
                              QStringLiteral("Das Zeugnis wurde nicht geändert.<br><br>") +
                                  MsgText(e.message()),
                              QStringLiteral("W"), QStringLiteral("signal"));
        return false;
    }
    // Tested before the general refusal below, so that a deleted card gets its own message.
    if (geschrieben.status == TKarteSchreiben::Fehlt) {
        // Deleted meanwhile, on another machine.
        ShowMessageDialog(this, QStringLiteral("Zeugnis nicht mehr vorhanden"),
                          QStringLiteral("Das Zeugnis (") + karte +
                              QStringLiteral(") wurde inzwischen an einem anderen Arbeitsplatz gel\u00F6scht. Es wurde "
                                             "nichts gespeichert."),
                          QStringLiteral("W"), QStringLiteral("signal"));
        return false;
    }
    if (!geschrieben.geschrieben()) {
        // Locked or changed on another machine since it was read here.
        ShowMessageDialog(this, QStringLiteral("Zeugnis nicht gespeichert"),
                          QStringLiteral("Das Zeugnis (") + karte + QStringLiteral("): ") + MsgText(geschrieben.Grund) +
                              QStringLiteral("<br><br>Es wurde nichts geändert."),
                          QStringLiteral("W"), QStringLiteral("signal"));
        return false;
    }
    // The editor still holds the document just stored; execute and document() rely on that.
    return true;
}
