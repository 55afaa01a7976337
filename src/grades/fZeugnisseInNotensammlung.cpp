/*
 * Copies the entries held in stored report cards back into the Notensammlung, for one school year,
 * half-year and class. The three boxes are read into ASchuljahr, AHalbjahr and AKlasse, and
 * auswahl turns these into the one SQL condition behind both the count and the export. The members
 * must therefore be refreshed from the boxes before auswahl runs. Choosing in a box leads to a new
 * count, which also decides whether the export button is enabled. The export loads the chosen
 * cards first, then writes their entries one by one and gathers failures for a closing message.
 */
#include "grades/fZeugnisseInNotensammlung.h"

#include "grades/ZLNotensammlung.h"
#include "grades/ZLNotensammlungZeugnis.h"

#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Document.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "platform/ui/PlainText.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
// Serves both as the first entry of the class box and as the value auswahl compares with, so the
// two can't drift apart.
const QString kAlle = QStringLiteral("<alle>");
}

TfrmZeugnisseInNotensammlung::TfrmZeugnisseInNotensammlung(db::Connection &c, QWidget *parent)
    : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmZeugnisseInNotensammlung"));
    setWindowTitle(ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Zeugniseinträge in Notensammlung exportieren"), QStringLiteral("lbTitel"), 1.3, this));
    auto *info = ZLTextLabel(
        QStringLiteral(
            "Hier können Sie Zensuren und Textbeurteilungen, die bereits in die Zeugnisse eingetragen "
            "wurden, zurück in die Notensammlung speichern. Dies kann sinnvoll sein, wenn Sie Einzelnoten "
            "austauschen oder mit anderen Programmen verarbeiten möchten.<br><br>Falls in der Notensammlung "
            "bereits ein Eintrag zum gleichen Fach vorhanden ist, wird dieser durch den Eintrag aus dem "
            "Zeugnisformular ersetzt."),
        QString(), this);
    ui::markOwnRichText(info);
    haupt->addWidget(info);
    auto *form = new QFormLayout;
    cbSchuljahr = new QComboBox(this);
    cbSchuljahr->setObjectName(QStringLiteral("cbSchuljahr"));
    eHalbjahr = new QComboBox(this);
    eHalbjahr->setObjectName(QStringLiteral("eHalbjahr"));
    eHalbjahr->addItems({QStringLiteral("1. Halbjahr"), QStringLiteral("2. Halbjahr")});
    cbKlassen = new QComboBox(this);
    cbKlassen->setObjectName(QStringLiteral("cbKlassen"));
    form->addRow(QStringLiteral("Schuljahr"), cbSchuljahr);
    form->addRow(QStringLiteral("Halbjahr"), eHalbjahr);
    form->addRow(QStringLiteral("Klasse"), cbKlassen);
    haupt->addLayout(form);
    lbAnzahl = new QLabel(this);
    lbAnzahl->setObjectName(QStringLiteral("lbAnzahl"));
    haupt->addWidget(lbAnzahl);
    haupt->addStretch();
    auto *unten = new QHBoxLayout;
    btSave = new QPushButton(QStringLiteral(" Exportieren"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setToolTip(QStringLiteral("Zeugniseinträge in die Notensammlung exportieren"));
    btClose = new QPushButton(QStringLiteral(" Schließen"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    unten->addWidget(btSave);
    unten->addStretch();
    unten->addWidget(btClose);
    haupt->addLayout(unten);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex.
    // Vorbereiten can therefore fill and preset the boxes without a count for each step, and
    // counts once at its end.
    for (QComboBox *cb : {cbSchuljahr, eHalbjahr, cbKlassen})
        connect(cb, &QComboBox::activated, this, [this] { Zaehlen(); });
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 380);
}

bool TfrmZeugnisseInNotensammlung::Execute(const QString &aKlasse)
{
    Vorbereiten(aKlasse);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Fills the boxes and presets them without showing the dialog. An empty aKlasse, "*" or a class
// not in the list selects all classes.
void TfrmZeugnisseInNotensammlung::Vorbereiten(const QString &aKlasse)
{
    cbSchuljahr->clear();
    // A failed read is reported but does not end the preparation: the boxes are still set and
    // counted with the years read so far.
    try {
        db::Rows q = FDB.query(QStringLiteral("SELECT Schuljahr FROM Zeugnisse GROUP BY Schuljahr ORDER BY Schuljahr"));
        while (q.next())
            cbSchuljahr->addItem(q.value(0).toString());
    } catch (const db::Error &e) {
        if (!VerbindungVerlorenMelden(this, e, QStringLiteral("Die Schuljahre werden nicht angezeigt.")))
            ShowMessageDialog(this, QStringLiteral("Fehler 301: Zeugnisdaten können nicht gelesen werden"),
                              MsgText(e.message()), QStringLiteral("I"));
    }
    // findText gives -1 for a year without cards. That clears the selection the box made by itself
    // when its first item was added, and ASchuljahr then becomes empty.
    cbSchuljahr->setCurrentIndex(cbSchuljahr->findText(gSchule ? gSchule->Schuljahr : QString()));
    eHalbjahr->setCurrentIndex(gSchule && gSchule->Halbjahr == 2 ? 1 : 0);
    QStringList klassen;
    DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), klassen,
                        QStringLiteral("<kein Leerstring>"), false);
    klassen.prepend(kAlle);
    cbKlassen->clear();
    cbKlassen->addItems(klassen);
    // Must come after kAlle was put in front, because the index counts that entry too: with the
    // classes 5a and 5b, "5b" is found at 2, and -1 falls back to 0, which is kAlle.
    const int i = aKlasse.isEmpty() || aKlasse == QLatin1String("*") ? -1 : cbKlassen->findText(aKlasse);
    cbKlassen->setCurrentIndex(i < 0 ? 0 : i);
    Zaehlen();
}

void TfrmZeugnisseInNotensammlung::ausDenSteuerungen()
{
    ASchuljahr = cbSchuljahr->currentText();
    // The box index starts at 0, the stored half-year at 1: index 1 becomes half-year 2.
    AHalbjahr = eHalbjahr->currentIndex() + 1;
    AKlasse = cbKlassen->currentText();
}

// Returns the query from FROM onwards, so a caller puts its own column list in front and may
// append an ORDER BY. The aliases z and s belong to that contract. p is overwritten, so further
// parameters may be added only after the call. The inner join leaves out cards without a matching
// pupil row.
QString TfrmZeugnisseInNotensammlung::auswahl(QVariantMap &p) const
{
    QString sql = QStringLiteral(" FROM Zeugnisse z JOIN Schueler s ON (z.SchuelerID = s.ID)"
                                 " WHERE z.Schuljahr = :SJ AND z.Halbjahr = :HJ AND z.Formulartyp = :Typ");
    p = {{QStringLiteral("SJ"), ASchuljahr}, {QStringLiteral("HJ"), AHalbjahr}, {QStringLiteral("Typ"), QStringLiteral("KVZ")}};
    // The class is compared with the one stored on the card, not with the pupil's row in Schueler.
    if (AKlasse != kAlle) {
        sql += QStringLiteral(" AND z.Klasse = :Klasse");
        p.insert(QStringLiteral("Klasse"), AKlasse);
    }
    return sql;
}

int TfrmZeugnisseInNotensammlung::Zaehlen()
{
    ausDenSteuerungen();
    int n = 0;
    db::Params p;
    // Built in a statement of its own because auswahl fills p, which must be complete before the
    // query takes it.
    const QString sql = QStringLiteral("SELECT COUNT(*)") + auswahl(p);
    try {
        n = FDB.scalar(sql, p).toInt();
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Datenfehler"), MsgText(e.message()), QStringLiteral("I"));
        // A failed count is treated like an empty selection, so the export button is disabled.
        n = 0;
    }
    lbAnzahl->setText(QString::number(n) + QStringLiteral(" Zeugnisse"));
    btSave->setEnabled(n > 0);
    return n;
}

// Checks, asks, exports and reports, leaving the dialog open afterwards. A read-only database or a
// declined question returns an empty result before anything is written.
TfrmZeugnisseInNotensammlung::Ergebnis TfrmZeugnisseInNotensammlung::btSaveClick()
{
    ausDenSteuerungen();
    if (gProg && gProg->ReadOnly) {
        ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return {};
    }
    gMessageText = QStringLiteral("Alle Noten und Textbeurteilungen werden aus den Zeugnisformularen ausgelesen und in "
                                  "die Notensammlung gespeichert.<br><br><b>Notensammlung: Zeugnis ") +
                   MsgText(ASchuljahr) + QLatin1Char(' ') + QString::number(AHalbjahr) + QStringLiteral(". Halbjahr");
    if (ShowQuestionDialog(this, QStringLiteral("Zeugniseinträge in Notensammlung exportieren"), gMessageText,
                           QStringLiteral("Daten exportieren"), QStringLiteral("Abbrechen")) != 1)
        return {};
    const Ergebnis e = ZeugniseintraegeExportieren();
    QString text = QStringLiteral("Zeugnisse gelesen: %1<br>Einträge neu eingefügt: %2<br>Einträge aktualisiert: %3")
                       .arg(e.Zeugnisse)
                       .arg(e.Eingefuegt)
                       .arg(e.Aktualisiert);
    if (!e.Fehler.isEmpty()) {
        // The entries went through MsgText when they were collected, so they are joined with
        // markup here and not converted again. They are appended after arg has run, so a percent
        // sign in a name is not taken for a placeholder.
        text += QStringLiteral("<br><br><b>Fehler (%1):</b><br>").arg(e.Fehler.size()) + e.Fehler.join(QStringLiteral("<br>"));
        ShowMessageDialog(this, QStringLiteral("Nicht alle Einträge wurden gespeichert"), text, QStringLiteral("W"),
                          QStringLiteral("signal"));
    } else {
        ShowMessageDialog(this, QStringLiteral("Zeugniseinträge exportiert"), text, QStringLiteral("I"),
                          QStringLiteral("signal"));
    }
    return e;
}

TfrmZeugnisseInNotensammlung::Ergebnis TfrmZeugnisseInNotensammlung::ZeugniseintraegeExportieren()
{
    Ergebnis erg;
    // The query compares the year as text, while the Notensammlung is written with its number.
    const int sj = SchuljahrZahl(ASchuljahr);
    struct Karte {
        int sid;
        QString name;
        QDate ausgabe;
        QByteArray daten;
    };
    // All cards are copied into memory first, so the result set is already closed when writing
    // begins.
    QList<Karte> karten;
    db::Params p;
    const QString sql =
        QStringLiteral("SELECT z.SchuelerID, s.Name, s.Vorname, z.Ausstellungsdatum, z.Zeugnisdaten") + auswahl(p);
    try {
        // With two cards for one pupil in the selection, the one with the higher ID is written
        // last.
        db::Rows q = FDB.query(sql + QStringLiteral(" ORDER BY z.ID"), p);
        while (q.next())
            karten << Karte{q.value(0).toInt(), q.value(1).toString() + QStringLiteral(", ") + q.value(2).toString(),
                            q.value(3).toDate(), q.value(4).toByteArray()};
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler bei der Zeugnisauswahl"), MsgText(e.message()),
                          QStringLiteral("W"));
        return erg;
    }
    // Set only after the early return above, so each override has its matching restore at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TNotensammlungRepository repo(FDB);
    for (const Karte &k : std::as_const(karten)) {
        if (gProg)
            gProg->ShowWaitInfo(QStringLiteral("Zeugnisdaten ") + k.name);
        wp::Document doc;
        QString grund;
        if (!ZeugnisDokumentLaden(doc, k.daten, &grund)) {
            // A card that cannot be read is named, so the run is not taken for complete.
            erg.Fehler << MsgText(k.name) + QStringLiteral(": ") + MsgText(grund);
            continue;
        }
        // Counts only cards that could be loaded: of 30 selected with 2 unreadable, the result
        // shows 28 and two error lines.
        ++erg.Zeugnisse;
        for (const TZeugnisEintrag &e : ZeugnisEintraegeLesen(doc)) {
            // A copy, because the date is set per card while the entry read from the document is
            // const.
            TNotensammlungWerte w = e.Werte;
            // An empty issue date leaves the row's date as it was.
            if (k.ausgabe.isValid())
                w.Datum = QDateTime(k.ausgabe, QTime(0, 0));
            // Caught per entry, so one refused subject doesn't stop the rest: of 10 entries with
            // one failing, 9 are counted and one is listed with pupil and subject.
            try {
                if (repo.write(k.sid, sj, AHalbjahr, e.FachKZ, w) == TNotensammlungRepository::Ergebnis::Eingefuegt)
                    ++erg.Eingefuegt;
                else
                    ++erg.Aktualisiert;
            } catch (const db::Error &err) {
                erg.Fehler << MsgText(k.name) + QStringLiteral(" (") + MsgText(e.FachKZ) + QStringLiteral("): ") +
                                  MsgText(err.message());
            }
        }
        // Handles pending events after a loaded card, so the windows can repaint during a long
        // run.
        QCoreApplication::processEvents();
    }
    if (gProg)
        gProg->HideWaitInfo();
    QApplication::restoreOverrideCursor();
    return erg;
}
