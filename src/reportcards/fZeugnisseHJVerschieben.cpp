/*
 * Moves report cards out of the school's current half-year by rewriting both their document fields
 * and their row columns for a new target. Vorbereiten notes the current school year and half-year
 * and fills the entries; UpdateAuswahl compares the chosen target with that noted pair to enable
 * the run button. btAusfuehrenClick reads the entries once through Ziel and hands Lauf a callback
 * that calls ZeugnisVerschieben for a card. Vorbereiten has to come before a run, since the
 * comparison and the list both rest on what it sets.
 */
#include "reportcards/fZeugnisseHJVerschieben.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Document.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "platform/ui/PlainText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

// Either part of the target may differ on its own: with 3 cards ticked, the same school year and
// half-year 2 to 1 gives true, while the same year and the same half-year gives false.
bool VerschiebenMoeglich(const QString &neuSchuljahr, int neuHalbjahr, const QString &schuljahr, int halbjahr,
                         int angekreuzt)
{
    // The school year is empty until the user picks one, because Vorbereiten leaves that box
    // without a selection. Without this test an empty year would count as different from the
    // current one and pass.
    if (neuSchuljahr.isEmpty() || angekreuzt <= 0)
        return false;
    return neuSchuljahr != schuljahr || neuHalbjahr != halbjahr;
}

// The target half-year is cleared first, so a refusal throws before doc or kopf has been touched.
// After that each new value goes into both the document field and the row column, which keeps the
// printed card and its database row in agreement.
void ZeugnisVerschieben(db::Connection &c, const TZeugnisZeile &zeile, wp::Document &doc,
                        const TVerschiebeZiel &ziel, db::Params &kopf)
{
    // The pupil's cards in the target half-year give way, unless one was locked or
    // changed on another machine after it was read here.
    TZeugnisRepository karten(c);
    // The lookup yields one card at a time, so it is repeated after each deletion until nothing is
    // left there. The ID test ends the loop when the lookup returns the card being moved, which
    // would otherwise delete itself.
    for (std::optional<TZeugnisZeile> alt;
         (alt = karten.findBySidSjHj(zeile.SchuelerID, ziel.Schuljahr, ziel.Halbjahr)) &&
         alt->ID != zeile.ID;) {
        if (alt->MLock)
            throw std::runtime_error("Das Zeugnis im Ziel-Halbjahr ist gesperrt");
        // Passes the content just read, so that the deletion can be refused if the stored card no
        // longer matches it.
        const TKartenSchreibErgebnis weg = ZeugnisLoeschenWennUnveraendert(c, alt->ID, alt->Zeugnisdaten, alt->SchuelerID);
        // A card that is already gone counts as success, since the place is free either way. Any
        // other unwritten result stops the move and carries its reason into the message.
        if (!weg.geschrieben() && weg.status != TKarteSchreiben::Fehlt)
            throw std::runtime_error(
                (QStringLiteral("Das Zeugnis im Ziel-Halbjahr (") +
                 ZeugnisBenennung(c, alt->ID) +
                 QStringLiteral(") wurde nicht ersetzt: ") +
                 weg.Grund)
                    .toStdString());
    }

    // A scratch record that is never stored: it only turns the half-year number into the texts the
    // two half-year fields show.
    TZLZeugnis z;
    z.Schuljahr = ziel.Schuljahr;
    z.Halbjahr = ziel.Halbjahr;
    const QString kZ = QStringLiteral("@zeugnis");
    FieldSetText(doc, QStringLiteral("Schuljahr") + kZ, ziel.Schuljahr);
    FieldSetText(doc, QStringLiteral("Halbjahr") + kZ, z.GetFieldText(QStringLiteral("Halbjahr"), QString(), QStringLiteral("\n")));
    FieldSetText(doc, QStringLiteral("Halbjahr12") + kZ, z.GetFieldText(QStringLiteral("Halbjahr12"), QString(), QStringLiteral("\n")));
    kopf.insert(QStringLiteral("Schuljahr"), ziel.Schuljahr);
    kopf.insert(QStringLiteral("Halbjahr"), ziel.Halbjahr);
    // SJ is derived from the school year, so it has to change together with it.
    kopf.insert(QStringLiteral("SJ"), SchuljahrToJahr(ziel.Schuljahr));
    // From here on an unset value skips the field and the column alike, so the card keeps its own
    // in both places.
    if (!ziel.Schulform.isEmpty()) {
        FieldSetText(doc, QStringLiteral("Schulform") + kZ, ziel.Schulform);
        kopf.insert(QStringLiteral("Schulform"), ziel.Schulform);
    }
    if (ziel.Stufe > 0) {
        FieldSetText(doc, QStringLiteral("Stufe") + kZ, QString::number(ziel.Stufe));
        kopf.insert(QStringLiteral("Stufe"), ziel.Stufe);
    }
    if (!ziel.Klasse.isEmpty()) {
        FieldSetText(doc, QStringLiteral("Klasse") + kZ, ziel.Klasse);
        kopf.insert(QStringLiteral("Klasse"), ziel.Klasse);
    }
    if (ziel.Ausstellungsdatum.isValid()) {
        FieldSetText(doc, QStringLiteral("Ausstellungsdatum") + kZ, ziel.Ausstellungsdatum.toString(QStringLiteral("dd.MM.yyyy")));
        kopf.insert(QStringLiteral("Ausstellungsdatum"), ziel.Ausstellungsdatum);
    }
}

// Builds the controls inside the tool area of the base window. The lists that depend on the school
// are left to Vorbereiten.
TfrmZeugnisseHJVerschieben::TfrmZeugnisseHJVerschieben(db::Connection &c, QWidget *parent)
    : TfrmZeugnisStapel(c, QStringLiteral(" Ausf\u00FChren"), parent)
{
    setObjectName(QStringLiteral("frmZeugnisseHJVerschieben"));
    lbTitel->setText(QStringLiteral("Zeugnisse in anderes Halbjahr verschieben"));
    auto *v = new QVBoxLayout(werkzeug());
    auto *hinweis = ZLTextLabel(QStringLiteral("Wenn Sie Zeugnisse versehentlich f\u00FCr das falsche "
                                               "Halbjahr angelegt und bereits geschrieben haben, "
                                               "k\u00F6nnen Sie diese hier in das richtige Halbjahr "
                                               "verschieben.<br><br>Diese Funktion ist nur f\u00FCr "
                                               "Ausnahmef\u00E4lle gedacht und kann bei falscher Anwendung "
                                               "leicht zu Datenverlust f\u00FChren.<br><br>"
                                               "Legen Sie zur Sicherheit vorher immer eine aktuelle "
                                               "Datensicherung an.<br>") +
                                    SicherungsWeg(c),
                                QString(), werkzeug());
    ui::markOwnRichText(hinweis);
    v->addWidget(hinweis);
    lbHalbjahrAlt = new QLabel(werkzeug());
    lbHalbjahrAlt->setObjectName(QStringLiteral("lbHalbjahrAlt"));
    v->addWidget(lbHalbjahrAlt);
    auto *form = new QFormLayout;
    // Editable boxes accept values outside their list; the school year and half-year can only be
    // picked.
    auto combo = [this](const char *name, bool editable) {
        auto *cb = new QComboBox(werkzeug());
        cb->setObjectName(QLatin1String(name));
        cb->setEditable(editable);
        return cb;
    };
    eNewSchuljahr = combo("eNewSchuljahr", false);
    eNewHalbjahr = combo("eNewHalbjahr", false);
    eNewHalbjahr->addItems({QStringLiteral("1. Halbjahr"), QStringLiteral("2. Halbjahr")});
    eNewSchulform = combo("eNewSchulform", true);
    eNewStufe = combo("eNewStufe", true);
    eNewKlasse = new QLineEdit(werkzeug());
    eNewKlasse->setObjectName(QStringLiteral("eNewKlasse"));
    eNewZeugnisdatum = new QLineEdit(werkzeug());
    eNewZeugnisdatum->setObjectName(QStringLiteral("eNewZeugnisdatum"));
    eNewZeugnisdatum->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    form->addRow(QStringLiteral("Neues Schuljahr"), eNewSchuljahr);
    form->addRow(QStringLiteral("Neues Halbjahr"), eNewHalbjahr);
    form->addRow(QStringLiteral("Neue Schulform"), eNewSchulform);
    form->addRow(QStringLiteral("Neue Stufe"), eNewStufe);
    form->addRow(QStringLiteral("Neue Klasse"), eNewKlasse);
    form->addRow(QStringLiteral("Neues Zeugnisdatum"), eNewZeugnisdatum);
    v->addLayout(form);
    auto *btSicherung = new QPushButton(QStringLiteral(" Datensicherung"), werkzeug());
    btSicherung->setObjectName(QStringLiteral("btDatensicherung"));
    // Otherwise Enter in one of the text entries could press this button and start a backup.
    btSicherung->setAutoDefault(false);
    v->addWidget(btSicherung);
    v->addStretch(1);

    // Connected only after the half-year box got its items, so filling it above does not call
    // UpdateAuswahl on a half-built window.
    connect(eNewSchuljahr, &QComboBox::currentIndexChanged, this, [this] { UpdateAuswahl(); });
    connect(eNewHalbjahr, &QComboBox::currentIndexChanged, this, [this] { UpdateAuswahl(); });
    connect(btSicherung, &QPushButton::clicked, this, [] {
        if (dmData)
            dmData->DBAutoBackup();
    });
    connect(btAusfuehren, &QPushButton::clicked, this, [this] { btAusfuehrenClick(); });
    connect(btHelp, &QPushButton::clicked, this, [this] { ZeugnisseAendernHilfe(this, true); });
}

// The source half-year is fixed here and not read again during the run. Without a loaded school it
// falls back to an empty year and half-year 1.
void TfrmZeugnisseHJVerschieben::Vorbereiten(const QString &aKlasse)
{
    FSchuljahr = gSchule ? gSchule->Schuljahr : QString();
    FHalbjahr = gSchule ? gSchule->Halbjahr : 1;
    lbHalbjahrAlt->setText(FSchuljahr + QStringLiteral("  ") + QString::number(FHalbjahr) + QStringLiteral(". Halbjahr"));
    QStringList jahre;
    // The upper limit lies three years past the current one: a current year of 2023 passes 2026.
    SchuljahrListe(jahre, 1999, SchuljahrToJahr(FSchuljahr) + 3, false);
    {
        // Clearing and refilling would fire index changes and run UpdateAuswahl on a half-filled
        // box.
        const QSignalBlocker still(eNewSchuljahr);
        eNewSchuljahr->clear();
        eNewSchuljahr->addItems(jahre);
        // Adding items selects the first one by itself; undoing that forces a deliberate choice of
        // the target year.
        eNewSchuljahr->setCurrentIndex(-1);
    }
    QStringList formen;
    if (gOptions)
        gOptions->AuswahldatenSetStringsKZ(formen, QStringLiteral("SCHULFORM"), QString());
    formen.removeAll(QString());
    eNewSchulform->clear();
    eNewSchulform->addItems(formen);
    // Empties the preselected first entry, because an empty school form means no change.
    eNewSchulform->setCurrentText(QString());
    eNewStufe->clear();
    // Added first and therefore preselected: level 0 leaves each card's level alone.
    eNewStufe->addItem(QStringLiteral("0"));
    // Without a loaded school the levels 1 to 13 are offered.
    for (int s = gSchule ? gSchule->StufeVon : 1; s <= (gSchule ? gSchule->StufeBis : 13); ++s)
        eNewStufe->addItem(QString::number(s));
    ListeFuellen(aKlasse, true);
}

bool TfrmZeugnisseHJVerschieben::Execute(const QString &aKlasse)
{
    Vorbereiten(aKlasse);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Turns the entries into a target without judging them; btAusfuehrenClick does the checks.
TVerschiebeZiel TfrmZeugnisseHJVerschieben::Ziel() const
{
    TVerschiebeZiel z;
    z.Schuljahr = eNewSchuljahr->currentText();
    // The list index starts at 0, so the first entry gives half-year 1 and the second gives 2.
    z.Halbjahr = eNewHalbjahr->currentIndex() + 1;
    z.Schulform = eNewSchulform->currentText().trimmed();
    // Text that is not a number converts to 0 and so also keeps the card's level.
    z.Stufe = eNewStufe->currentText().trimmed().toInt();
    z.Klasse = eNewKlasse->text().trimmed();
    // An empty entry keeps each card's own date.
    if (!eNewZeugnisdatum->text().trimmed().isEmpty())
        z.Ausstellungsdatum = StrToDateInput(eNewZeugnisdatum->text());
    return z;
}

// The base version runs first, because the label text and colour set below must have the last
// word.
void TfrmZeugnisseHJVerschieben::UpdateAuswahl()
{
    TfrmZeugnisStapel::UpdateAuswahl();
    const int n = AnzahlAusgewaehlt();
    const bool ok = VerschiebenMoeglich(eNewSchuljahr->currentText(), eNewHalbjahr->currentIndex() + 1, FSchuljahr,
                                        FHalbjahr, n);
    // The button stays off during a run even when the target is valid; btAusfuehrenClick relies on
    // this state as its guard.
    btAusfuehren->setEnabled(ok && !FLaeuft);
    if (!ok) {
        lbAnzahl->setText(QStringLiteral("Bitte Zeugnisse ankreuzen"));
        lbAnzahl->setStyleSheet(QStringLiteral("color: red;"));
    }
}

QList<TStapelErgebnis> TfrmZeugnisseHJVerschieben::btAusfuehrenClick()
{
    // Asked before the button state, since an empty year also disables the button and the call
    // would then end without a word.
    if (eNewSchuljahr->currentText().isEmpty()) {
        ShowPlainMessage(QStringLiteral("Bitte zun\u00E4chst neues Schuljahr ausw\u00E4hlen"));
        return {};
    }
    if (!btAusfuehren->isEnabled())
        return {};
    if (ShowQuestionDialog(this, QStringLiteral("Zeugnisse \u00E4ndern"),
                           QStringLiteral("M\u00F6chten Sie alle ausgew\u00E4hlten Zeugnissen ein das neue Halbjahr verschieben."),
                           QStringLiteral("Zeugnisse verschieben"), QStringLiteral("Abbrechen")) != 1)
        return {};
    // Read once after the confirmation, so every card of the run gets the same target.
    const TVerschiebeZiel ziel = Ziel();
    // An invalid date alone could also mean an empty entry, which is allowed. Only typed text that
    // gives no date stops the run here.
    if (!eNewZeugnisdatum->text().trimmed().isEmpty() && !ziel.Ausstellungsdatum.isValid()) {
        ShowMessageDialog(this, QStringLiteral("Zeugnisdatum"), QStringLiteral("Das neue Zeugnisdatum ist kein g\u00FCltiges Datum."),
                          QStringLiteral("W"));
        return {};
    }
    const QList<TStapelErgebnis> erg =
        Lauf([&ziel](db::Connection &c, const TZeugnisZeile &zeile, wp::Document &doc, db::Params &kopf) {
            ZeugnisVerschieben(c, zeile, doc, ziel, kopf);
        });
    Zusammenfassen(erg, QStringLiteral("Zeugnisse wurden verschoben"),
                   QStringLiteral("Die ausgew\u00E4hlten Zeugnisse wurden in das neue Halbjahr verschoben.<br><br>Zur Anzeige "
                                  "m\u00FCssen Sie jetzt im Bereich \"Zeugnisse\" das aktuelle Halbjahr wechseln."));
    // One moved card is enough to close the window as accepted: of three cards with two moved and
    // one refused, Execute returns true. With none moved the window stays open, and the list is
    // reloaded unless the run was cut short.
    bool einer = false, laufEnde = false;
    for (const TStapelErgebnis &e : erg) {
        einer = einer || e.Status == TStapelStatus::Geaendert;
        laufEnde = laufEnde || e.LaufEnde;
    }
    // After a run stopped by a lost connection the list and its ticks stay for the next try.
    if (einer)
        accept();
    else if (!laufEnde)
        ListeFuellen(FKlasse, true);
    return erg;
}
