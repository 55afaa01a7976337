/*
 * Writes one typed value into one master-data column for a whole set of pupils: a class, the
 * marked pupils, or everyone whose class is not "<AB>". Execute opens the window on the connection
 * held by dmData and execute presets class and field; the work itself starts with the button that
 * calls Ausfuehren. That method converts the text to the kind of the chosen field, reads the
 * pupils, asks for confirmation and then writes to the pupils it had read. The table from Felder
 * fills the combo box and is looked up again by the same index.
 */
#include "records/fSchuelerdatenUpdate.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "records/ZLAenderung.h"
#include "records/ZLSchuelerDB.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

// Each entry holds the label shown to the user, the column name in the database and the kind that
// decides how Ausfuehren converts the text. The position matters: the combo box is filled in this
// order and its index is used directly to find the entry again. Sorting the box or filtering its
// items would make the label and the written column drift apart.
const QList<TfrmSchuelerdatenUpdate::Feld> &TfrmSchuelerdatenUpdate::Felder()
{
    using A = Art;
    // Label and column may differ: choosing "Jahrgangsstufe" writes a number to the column Stufe,
    // choosing "Wahlfächer" writes text to WF.
    static const QList<Feld> list = {
        {QStringLiteral("Einschuldatum"), QStringLiteral("Einschuldatum"), A::Datum},
        {QStringLiteral("Zugangdatum"), QStringLiteral("Zugangdatum"), A::Datum},
        {QStringLiteral("Zugangschule"), QStringLiteral("Zugangschule"), A::Text},
        {QStringLiteral("Abgangdatum"), QStringLiteral("Abgangdatum"), A::Datum},
        {QStringLiteral("Abgangschule"), QStringLiteral("Abgangschule"), A::Text},
        {QStringLiteral("Schulempfehlung"), QStringLiteral("Schulempfehlung"), A::Text},
        {QStringLiteral("Abschluss"), QStringLiteral("Abschluss"), A::Text},
        {QStringLiteral("Schulform"), QStringLiteral("Schulform"), A::Text},
        {QStringLiteral("Jahrgangsstufe"), QStringLiteral("Stufe"), A::Zahl},
        {QStringLiteral("Klasse"), QStringLiteral("Klasse"), A::Text},
        {QStringLiteral("Gruppe"), QStringLiteral("Gruppe"), A::Text},
        {QStringLiteral("PLZ"), QStringLiteral("PLZ"), A::Text},
        {QStringLiteral("Ort"), QStringLiteral("Ort"), A::Text},
        {QStringLiteral("Ortsteil"), QStringLiteral("Ortsteil"), A::Text},
        {QStringLiteral("Teilnahme Religion"), QStringLiteral("Religionsunterricht"), A::Text},
        {QStringLiteral("Muttersprachl. Unterricht"), QStringLiteral("Muttersprache"), A::Text},
        {QStringLiteral("Fremdsprachen"), QStringLiteral("Fremdsprachen"), A::Text},
        {QStringLiteral("Wahlpflichtfächer"), QStringLiteral("WPF"), A::Text},
        {QStringLiteral("Wahlfächer"), QStringLiteral("WF"), A::Text},
        {QStringLiteral("AG"), QStringLiteral("AG"), A::Text},
        {QStringLiteral("Förderunterricht"), QStringLiteral("FU"), A::Text},
        {QStringLiteral("Klassenlehrer"), QStringLiteral("Klassenlehrer"), A::Text},
        {QStringLiteral("Versetzungsvermerk"), QStringLiteral("Versetzungsvermerk"), A::Text},
        {QStringLiteral("Schulempfehlung Schuljahr"), QStringLiteral("SchulempfehlungSJ"), A::Text},
        {QStringLiteral("Schulempfehlung Trendkonferenz Datum"), QStringLiteral("SchulempfehlungTRDatum"),
         A::Datum},
        {QStringLiteral("Schulempfehlung Konferenzdatum"), QStringLiteral("SchulempfehlungDatum"), A::Datum},
    };
    return list;
}

TfrmSchuelerdatenUpdate::TfrmSchuelerdatenUpdate(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmSchuelerdatenUpdate"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(
        ZLTitleLabel(QStringLiteral("Schülerstammdaten ändern"), QStringLiteral("lbTitel"), 1.3, this));
    lbKlasse = new QLabel(this);
    lbKlasse->setObjectName(QStringLiteral("lbKlasse"));
    v->addWidget(lbKlasse);
    v->addWidget(new QLabel(QStringLiteral("Bei allen Schülern den folgenden Eintrag eintragen:"), this));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Datenfeld"), this), 0, 0);
    cbFeldname = new QComboBox(this);
    cbFeldname->setObjectName(QStringLiteral("cbFeldname"));
    cbFeldname->setToolTip(QStringLiteral("Feldname aus Liste auswählen"));
    for (const Feld &fd : Felder())
        cbFeldname->addItem(fd.Eintrag);
    // Adding the first item to a combo box selects it, so the selection is cleared here; the user
    // has to pick a column before " Ausführen" becomes available.
    cbFeldname->setCurrentIndex(-1);
    grid->addWidget(cbFeldname, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Eintrag"), this), 1, 0);
    eData = new QLineEdit(this);
    eData->setObjectName(QStringLiteral("eData"));
    grid->addWidget(eData, 1, 1);
    v->addLayout(grid);
    auto *note = ZLTextLabel(
        QStringLiteral("Änderungen der Schülerstammdaten haben keine Auswirkungen auf bereits angelegte "
                       "und gespeicherte Zeugnisse."),
        QString(), this);
    v->addWidget(note);
    v->addStretch();
    auto *h = new QHBoxLayout;
    btBackup = new QPushButton(QStringLiteral(" Datensicherung"), this);
    btBackup->setObjectName(QStringLiteral("btDatensicherung"));
    btBackup->setToolTip(QStringLiteral(
        "Vor jeder größeren Änderung sollten Sie zur Sicherheit eine aktuelle Datensicherung anlegen"));
    btAusfuehren = new QPushButton(QStringLiteral(" Ausführen"), this);
    btAusfuehren->setObjectName(QStringLiteral("btAusfuehren"));
    btAusfuehren->setToolTip(QStringLiteral("Text bei allen Zeugnissen der ausgewählten Klasse eintragen."));
    auto *btClose = new QPushButton(QStringLiteral(" Schließen"), this);
    btClose->setObjectName(QStringLiteral("btSchliessen"));
    btClose->setToolTip(QStringLiteral("Fenster schließen"));
    h->addWidget(btBackup);
    h->addStretch();
    h->addWidget(btAusfuehren);
    h->addWidget(btClose);
    v->addLayout(h);
    resize(520, 280);

    // Connected after all widgets exist, because refreshButtons reads eData and btAusfuehren, and
    // the index changes above would otherwise call it too early. The slot also runs when execute
    // presets a field, which puts the cursor straight into the entry line.
    connect(cbFeldname, &QComboBox::currentIndexChanged, this, [this] {
        refreshButtons();
        eData->setFocus();
    });
    connect(eData, &QLineEdit::textChanged, this, &TfrmSchuelerdatenUpdate::refreshButtons);
    connect(btAusfuehren, &QPushButton::clicked, this, &TfrmSchuelerdatenUpdate::Ausfuehren);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btBackup, &QPushButton::clicked, this, [] {
        if (dmData)
            dmData->DBAutoBackup();
    });
    refreshButtons();
}

void TfrmSchuelerdatenUpdate::refreshButtons()
{
    // The text is not trimmed, so a single blank counts as an entry, while an empty line does not.
    // A column therefore can't be set to an empty text from here.
    btAusfuehren->setEnabled(cbFeldname->currentIndex() >= 0 && !eData->text().isEmpty());
}

void TfrmSchuelerdatenUpdate::setKlasse(const QString &AKlasse)
{
    // Kept exactly as passed, angle brackets included, because Ausfuehren tells the special
    // choices "<M>" and "<alle>" apart from a class name by them.
    FKlasse = AKlasse;
    lbKlasse->setText(ZLGruppenwort() + QLatin1Char(' ') + AKlasse);
}

bool TfrmSchuelerdatenUpdate::Execute(const QString &AKlasse, const QString &AFeld, QWidget *parent)
{
    // The dialog keeps a reference to the connection for its whole life, so it must not be built
    // without one.
    if (!dmData || !dmData->Connection())
        return false;
    TfrmSchuelerdatenUpdate w(dmData->DB(), parent);
    return w.execute(AKlasse, AFeld);
}

bool TfrmSchuelerdatenUpdate::execute(const QString &AKlasse, const QString &AFeld)
{
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    setKlasse(AKlasse);
    // AFeld is compared with the labels, not the column names: "Jahrgangsstufe" is found, "Stufe"
    // is not. An unknown name gives index -1, which leaves nothing selected and the button
    // disabled.
    if (!AFeld.isEmpty())
        cbFeldname->setCurrentIndex(cbFeldname->findText(AFeld));
    ui::Presenter::instance().execDialog(this);
    return false;
}

// Checks and conversion come first, then the read, the question and the write, so each early
// return leaves the pupils unchanged. A failed read also gives -1, whereas 0 means that no
// unlocked pupil was found.
int TfrmSchuelerdatenUpdate::Ausfuehren()
{
    if (!ZLNotReadOnly())
        return -1;
    const int index = cbFeldname->currentIndex();
    // Repeats the condition of the button, since this public method can also be called without a
    // click.
    if (index < 0 || index >= Felder().size() || eData->text().isEmpty())
        return -1;
    if (FKlasse.trimmed().isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Keine Klasse ausgewählt"),
                          QStringLiteral("Bitte wählen Sie zuerst im Hauptfenster eine Klasse aus."),
                          QStringLiteral("I"));
        return -1;
    }
    const Feld &feld = Felder().at(index);
    const QString value = eData->text();
    db::Params p;
    QVariant stored;
    switch (feld.Kind) {
    case Art::Text:
        stored = value;
        break;
    case Art::Zahl:
        // Blanks around the number are ignored: " 7 " gives 7, but "7a" gives 0.
        stored = value.trimmed().toInt(); // no number: 0
        break;
    case Art::Datum: {
        // Both an empty result and an invalid date end the run here, before the database is read.
        const std::optional<QDate> d = DateFieldInput(value);
        if (!d || !d->isValid()) {
            ShowMessageDialog(this, QStringLiteral("Ungültiges Datum"),
                              MsgText(value) +
                                  QStringLiteral(" ist kein gültiges Datum. Es wurde nichts geändert."),
                              QStringLiteral("W"), QStringLiteral("signal"));
            return -1;
        }
        stored = *d;
        break;
    }
    }
    // A copy for the messages only: "<alle>" appears there as "alle", while FKlasse keeps its
    // brackets for the comparisons below.
    QString klasse = FKlasse;
    klasse.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    // The pupils as they stand now: another machine may lock, delete or change one
    // of them while the question is open; he is then left alone and named.
    QString bedingung;
    // Picks one of three conditions and binds just the parameter that condition names. "<M>" must
    // match exactly, "<alle>" matches in any case, and everything else is taken as a class name.
    if (FKlasse == QLatin1String("<M>")) {
        bedingung = QStringLiteral("(M=:Mark)");
        p.insert(QStringLiteral("Mark"), true);
    } else if (FKlasse.toLower() == QLatin1String("<alle>")) {
        // In SQL, NULL <> '<AB>' is not true, so pupils without a class would drop out of the
        // selection. COALESCE turns their NULL into '' and keeps them in.
        bedingung = QStringLiteral("(COALESCE(Klasse, '') <> :KlasseAB)");
        p.insert(QStringLiteral("KlasseAB"), QStringLiteral("<AB>"));
    } else {
        bedingung = QStringLiteral("(Klasse = :Klasse)");
        p.insert(QStringLiteral("Klasse"), FKlasse);
    }
    QList<TSchuelerVorher> schueler;
    try {
        // The column comes from the fixed table above, the values are bound.
        schueler = SchuelerVorherLesen(FDB, bedingung, p, {feld.Spalte});
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler: Schülerdaten ändern"),
                          QStringLiteral("Es wurde nichts geändert.<br><br>") + MsgText(e.message()),
                          QStringLiteral("W"), QStringLiteral("signal"));
        return -1;
    }
    // any_of is false for an empty list, so a class without pupils and a class where all are
    // locked end in the same message.
    const bool freie = std::any_of(schueler.cbegin(), schueler.cend(), [](const TSchuelerVorher &s) { return !s.Gesperrt; });
    if (!freie) {
        ShowMessageDialog(this, QStringLiteral("Keine Schülerdaten geändert"),
                          QStringLiteral("In der Klasse \"") + MsgText(klasse) +
                              QStringLiteral("\" gibt es keine Schüler, die nicht gesperrt sind."),
                          QStringLiteral("I"));
        return 0;
    }
    // The typed value and the class name go through MsgText because the message is marked up with
    // tags; the label comes from the fixed table and is inserted as it is.
    const QString content =
        QStringLiteral("Bei allen Schülern der Klasse \"") + MsgText(klasse) + QStringLiteral("\"<br>") +
        QStringLiteral("wird im Feld <b>\"") + feld.Eintrag + QStringLiteral("\"</b>") +
        QStringLiteral(" der Wert <b>\"") + MsgText(value) + QStringLiteral("\"</b> eingetragen.<br><br>") +
        QStringLiteral("<b>Dieser Vorgang kann nicht rückgängig gemacht werden. Erstellen Sie vorher eine "
                       "aktuelle Datensicherung. ") +
        SicherungsWeg(FDB) + QStringLiteral("</b>");
    if (ShowQuestionDialog(this, QStringLiteral("Schülerdaten ändern"), content,
                           QStringLiteral("Daten ändern"), QStringLiteral("Abbrechen")) != 1)
        return -1;

    // Both buttons stay disabled during the write. Afterwards refreshButtons sets " Ausführen"
    // from the current field and text instead of simply enabling it.
    setCursor(Qt::WaitCursor);
    btAusfuehren->setEnabled(false);
    btBackup->setEnabled(false);
    const TSchuelerLauf lauf = SchuelerSchreiben(FDB, schueler, {{feld.Spalte, stored}}, QStringLiteral("Schülerdaten ändern"));
    unsetCursor();
    btBackup->setEnabled(true);
    refreshButtons();
    // Counts the pupils actually written, so a partly successful run still returns how many were
    // changed.
    const int changed = int(lauf.Geschrieben.size());
    if (!lauf.vollstaendig()) {
        ShowMessageDialog(this, QStringLiteral("Nicht alle Schülerdaten geändert"),
                          QStringLiteral("Klasse \"") + MsgText(klasse) + QStringLiteral("\", Feld \"") + feld.Eintrag +
                              QStringLiteral("\":<br><br>") + lauf.Bericht(),
                          QStringLiteral("W"), QStringLiteral("signal"));
        return changed;
    }
    ShowMessageDialog(
        this, QStringLiteral("Schülerdaten geändert"),
        lauf.Bericht() + QStringLiteral("<br><br>") +
        QStringLiteral(
            "Hinweis:<br><br>Die geänderten Daten erscheinen bei den Schülerstammdaten "
            "(Ansicht>Schülerdaten) und werden bei allen nachfolgend über <i>Datei>Neue Zeugnisse "
            "anlegen</i> neu angelegten Zeugnissen berücksichtigt.<br><br>Bereits vorhandene Zeugnisse "
            "bleiben in der usprünglichen Form erhalten.<br><br>Falls Sie Daten in vorhandenen "
            "Zeugnissen ändern möchten, rufen Sie dazu bitte anschließend die Funktion "
            "<i>Zeugnisse>Bearbeiten>Ändern</i> auf."),
        QStringLiteral("I"), QStringLiteral("signal"));
    return changed;
}
