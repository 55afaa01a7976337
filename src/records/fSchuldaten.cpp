/*
 * Shows and edits the data of the school held in the global gSchule, on four tabs for main data,
 * additional data, letters and dates. Fill copies gSchule into the widgets and keeps a backup,
 * TakeOver checks the input and writes it back, and execute saves after OK or restores the backup
 * otherwise. Choosing another school year changes gSchule while the dialog is still open, which is
 * why the backup is needed. Two tables of member pointers connect widgets and grid rows with the
 * fields, so that filling and taking over run through the same lists.
 */
#include "records/fSchuldaten.h"

#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/fDLGAuswahldatenDBSelect.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLAenderung.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLZeugnis.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Pairs the caption of a grid row with a pointer to the date member it shows, so one loop can read
// or write all the dates without naming them.
struct Termin {
    const char *label;
    QDate TZLSchule::*field;
};
// The position in this list fixes the grid row: entry i stands in row i + 1, below the header.
// fillDates and TakeOver both rely on this, and the grid size in the constructor has to grow with
// the list.
const QList<Termin> &termine()
{
    static const QList<Termin> list = {{"Erster Schultag 1. HJ", &TZLSchule::DatErsterSchultagHJ1},
                                       {"Letzter Schultag 1. HJ", &TZLSchule::DatLetzterSchultagHJ1},
                                       {"Erster Schultag 2. HJ", &TZLSchule::DatErsterSchultagHJ2},
                                       {"Letzter Schultag 2. HJ", &TZLSchule::DatLetzterSchultagHJ2},
                                       {"Einschulung", &TZLSchule::DatEinschulung},
                                       {"Zeugniskonferenz 1. HJ", &TZLSchule::DatZeugniskonferenzHJ1},
                                       {"Zeugnisausgabe 1. HJ", &TZLSchule::DatZeugnisAusgabeHJ1},
                                       {"Zeugniskonferenz 2. HJ", &TZLSchule::DatZeugniskonferenzHJ2},
                                       {"Zeugnisausgabe 2. HJ", &TZLSchule::DatZeugnisAusgabeHJ2},
                                       {"Zeugnisausgabe Abgänger", &TZLSchule::DatZeugnisausgabeAbgaenger},
                                       {"Konferenz Schulempfehlungen", &TZLSchule::DatSLEKonferenz},
                                       {"Ausgabe Schulempfehlungen", &TZLSchule::DatSLEAusgabe}};
    return list;
}
// Line edits and the gSchule field each edits.
const QList<QPair<const char *, QString TZLSchule::*>> &textFelder()
{
    // Each name must be the object name of a line edit created in the constructor. Fill and
    // TakeOver use the result of findChild without testing it, so an entry without its widget
    // would dereference a null pointer. A new text field needs both an entry here and an edit()
    // call with the same name.
    static const QList<QPair<const char *, QString TZLSchule::*>> list = {
        {"eSchulname1", &TZLSchule::schulname1},
        {"eSchulname2", &TZLSchule::schulname2},
        {"eSchulname3", &TZLSchule::schulname3},
        {"eStrasse", &TZLSchule::strasse},
        {"ePLZ", &TZLSchule::plz},
        {"eOrt", &TZLSchule::ort},
        {"eOrtsteil", &TZLSchule::ortsteil},
        {"eTelefon", &TZLSchule::Telefon},
        {"eFax", &TZLSchule::fax},
        {"eEMail", &TZLSchule::email},
        {"eInternet", &TZLSchule::internet},
        {"eSchulnummer", &TZLSchule::schulnummer},
        {"eSchulformen", &TZLSchule::schulformen},
        {"eSchultraeger", &TZLSchule::schultraeger},
        {"eLandkreis", &TZLSchule::Landkreis},
        {"eBezirksregierung", &TZLSchule::bezirksregierung},
        {"eUnfallverband", &TZLSchule::Unfallverband},
        {"eUnfallverbandNr", &TZLSchule::UnfallverbandMitgliedsNr},
        {"eKontoInhaber", &TZLSchule::KontoInhaber},
        {"eKontoNr", &TZLSchule::KontoNr},
        {"eBLZ", &TZLSchule::KontoBLZ},
        {"eBank", &TZLSchule::KontoBank},
        {"eIBAN", &TZLSchule::KontoIBAN},
        {"eBIC", &TZLSchule::KontoBIC},
        {"eBriefkopfZ1", &TZLSchule::BriefkopfZ1},
        {"eBriefkopfZ2", &TZLSchule::BriefkopfZ2},
        {"eBriefkopfZ3", &TZLSchule::BriefkopfZ3},
        {"eAdresszeile", &TZLSchule::BriefAdresszeile}};
    return list;
}
} // namespace

// The object name is the key by which Fill and TakeOver find the line edit later, as no member
// points to it. The dialog is only the first parent; the layout of a tab page moves the widget
// there, and findChild still reaches it because it searches all descendants.
QLineEdit *TfrmSchuldaten::edit(const char *name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Only builds and connects the widgets; the values come from Fill, which execute calls before the
// dialog is shown. The list of school years also stays empty until then, since it depends on the
// stored year.
TfrmSchuldaten::TfrmSchuldaten(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSchuldaten"));
    setWindowTitle(QStringLiteral(" Schuldaten"));
    auto *v = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pcSeiten"));
    v->addWidget(tabs, 1);
    // Creates a tab with a heading and returns its form layout for the rows to follow. The stretch
    // after the form takes up the spare height and keeps the rows at the top.
    auto page = [&](const QString &title, const QString &heading) {
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->addWidget(ZLTitleLabel(heading, QString(), 1.0, w));
        auto *form = new QFormLayout;
        l->addLayout(form);
        l->addStretch();
        tabs->addTab(w, title);
        return form;
    };
    // Puts several widgets side by side into one form row, such as postcode and town.
    auto row = [this](QFormLayout *form, const QString &label, const QList<QWidget *> &widgets) {
        auto *h = new QHBoxLayout;
        for (QWidget *w : widgets)
            h->addWidget(w);
        form->addRow(label, h);
    };
    // Hauptdaten
    QFormLayout *f = page(QStringLiteral("Hauptdaten"), QStringLiteral("Schule - Hauptdaten"));
    f->addRow(QStringLiteral("Schulname"), edit("eSchulname1"));
    f->addRow(QString(), edit("eSchulname2"));
    f->addRow(QString(), edit("eSchulname3"));
    f->addRow(QStringLiteral("Straße"), edit("eStrasse"));
    row(f, QStringLiteral("PLZ / Ort"), {edit("ePLZ"), edit("eOrt")});
    f->addRow(QStringLiteral("Ortsteil"), edit("eOrtsteil"));
    f->addRow(QStringLiteral("Telefon"), edit("eTelefon"));
    f->addRow(QStringLiteral("Fax"), edit("eFax"));
    f->addRow(QStringLiteral("E-Mail"), edit("eEMail"));
    f->addRow(QStringLiteral("Internet"), edit("eInternet"));
    f->addRow(QStringLiteral("Schulnummer"), edit("eSchulnummer"));
    cbBundesland = new QComboBox(this);
    cbBundesland->setObjectName(QStringLiteral("cbBundesland"));
    cbBundesland->addItems({QStringLiteral("BB"), QStringLiteral("BE"), QStringLiteral("BW"),
                            QStringLiteral("BY"), QStringLiteral("HB"), QStringLiteral("HE"),
                            QStringLiteral("HH"), QStringLiteral("MV"), QStringLiteral("NI"),
                            QStringLiteral("NW"), QStringLiteral("RP"), QStringLiteral("SH"),
                            QStringLiteral("SL"), QStringLiteral("SN"), QStringLiteral("ST"),
                            QStringLiteral("TH"), QStringLiteral("--")});
    lbLand = new QLabel(QStringLiteral("Land"), this);
    lbLand->setObjectName(QStringLiteral("lbLand"));
    row(f, QStringLiteral("Bundesland"), {cbBundesland, lbLand});
    auto *btSchulformen = new QToolButton(this);
    btSchulformen->setObjectName(QStringLiteral("btSchulformen"));
    btSchulformen->setText(QStringLiteral("..."));
    btSchulformen->setToolTip(QStringLiteral("Schulformen auswählen"));
    row(f, QStringLiteral("Schulform"), {edit("eSchulformen"), btSchulformen});
    auto *bis = new QLabel(QStringLiteral("-"), this);
    row(f, QStringLiteral("Jahrgangsstufen"), {edit("eStufeVon"), bis, edit("eStufeBis")});
    cbGruppen = new QComboBox(this);
    cbGruppen->setObjectName(QStringLiteral("cbGruppenbezeichnung"));
    cbGruppen->addItems({QStringLiteral("Klasse"), QStringLiteral("Gruppe"), QStringLiteral("Lerngruppe")});
    f->addRow(QStringLiteral("Gruppen"), cbGruppen);
    // Zusatzdaten
    f = page(QStringLiteral("Zusatzdaten"), QStringLiteral("Schule - Zusatzdaten"));
    cbAnrede = new QComboBox(this);
    cbAnrede->setObjectName(QStringLiteral("cbLeitungAnrede"));
    cbAnrede->addItems({QStringLiteral("Frau"), QStringLiteral("Herr")});
    // Starts without a form of address. As long as none is chosen, TakeOver stores the name of the
    // head without a prefix.
    cbAnrede->setCurrentIndex(-1);
    QLineEdit *leitung = edit("eLeitungName");
    leitung->setToolTip(QStringLiteral("Name Schulleiter(in)"));
    row(f, QStringLiteral("Schulleitung"), {cbAnrede, leitung});
    f->addRow(QStringLiteral("Schulträger"), edit("eSchultraeger"));
    f->addRow(QStringLiteral("Landkreis"), edit("eLandkreis"));
    f->addRow(QStringLiteral("Aufsichts-/\nSchulbehörde"), edit("eBezirksregierung"));
    findChild<QLineEdit *>(QStringLiteral("eBezirksregierung"))
        ->setToolTip(QStringLiteral("Landesschulbehörde"));
    QLineEdit *nr = edit("eUnfallverbandNr");
    nr->setToolTip(QStringLiteral("Unternehmens-Nr des Unfallversicherungsträgers"));
    row(f, QStringLiteral("Unfallverband"),
        {edit("eUnfallverband"), new QLabel(QStringLiteral("Nr."), this), nr});
    f->addRow(QStringLiteral("Kontoinhaber"), edit("eKontoInhaber"));
    f->addRow(QStringLiteral("Konto-Nr."), edit("eKontoNr"));
    f->addRow(QStringLiteral("BLZ"), edit("eBLZ"));
    f->addRow(QStringLiteral("Bank"), edit("eBank"));
    f->addRow(QStringLiteral("IBAN"), edit("eIBAN"));
    f->addRow(QStringLiteral("BIC"), edit("eBIC"));
    // Briefe
    f = page(QStringLiteral("Briefe"), QStringLiteral("Daten für Briefe und Formulare"));
    f->addRow(QStringLiteral("Briefkopf Zeile 1"), edit("eBriefkopfZ1"));
    f->addRow(QStringLiteral("Zeile 2"), edit("eBriefkopfZ2"));
    f->addRow(QStringLiteral("Zeile 3"), edit("eBriefkopfZ3"));
    auto *note = ZLTextLabel(QStringLiteral("Tragen Sie hier den Schulnamen ein, wie er in der Kopfzeile von "
                                            "Briefen und Formularen erscheinen soll."),
                             QString(), this);
    f->addRow(QString(), note);
    QLineEdit *adr = edit("eAdresszeile");
    adr->setToolTip(QStringLiteral("Adresszeile im Fensterbrief"));
    f->addRow(QStringLiteral("Adresszeile"), adr);
    ePostanschrift = new QPlainTextEdit(this);
    ePostanschrift->setObjectName(QStringLiteral("ePostanschrift"));
    ePostanschrift->setMaximumHeight(80);
    f->addRow(QStringLiteral("Postanschrift"), ePostanschrift);
    cbUnterschrift = new QComboBox(this);
    cbUnterschrift->setObjectName(QStringLiteral("cbBriefUnterschrift"));
    // Editable, so a signature other than the four suggestions can be typed and a stored one is
    // shown even if it is not in the list.
    cbUnterschrift->setEditable(true);
    cbUnterschrift->addItems({QStringLiteral("Die Schulleiterin"), QStringLiteral("Der Schulleiter"),
                              QStringLiteral("Die Rektorin"), QStringLiteral("Der Rektor")});
    f->addRow(QStringLiteral("Unterschrift"), cbUnterschrift);
    // Termine (the page of selection lists has no commands of its own and is left out)
    auto *tw = new QWidget;
    auto *tl = new QVBoxLayout(tw);
    auto *sj = new QHBoxLayout;
    cbSchuljahr = new QComboBox(tw);
    cbSchuljahr->setObjectName(QStringLiteral("cbSchuljahr"));
    cbHalbjahr = new QComboBox(tw);
    cbHalbjahr->setObjectName(QStringLiteral("cbHalbjahr"));
    cbHalbjahr->addItems({QStringLiteral("1. Halbjahr"), QStringLiteral("2. Halbjahr")});
    sj->addWidget(new QLabel(QStringLiteral("Aktuelles Schuljahr"), tw));
    sj->addWidget(cbSchuljahr);
    sj->addWidget(cbHalbjahr);
    sj->addStretch();
    tl->addLayout(sj);
    auto *th = new QHBoxLayout;
    th->addWidget(new QLabel(QStringLiteral("Termine"), tw));
    th->addStretch();
    auto *btPlus = new QPushButton(QStringLiteral("+"), tw);
    btPlus->setObjectName(QStringLiteral("btTerminPlus"));
    btPlus->setToolTip(QStringLiteral("Neuen Termine einfügen"));
    auto *btMinus = new QPushButton(QStringLiteral("-"), tw);
    btMinus->setObjectName(QStringLiteral("btTerminMinus"));
    btMinus->setToolTip(QStringLiteral("Aktuellen Termin löschen"));
    th->addWidget(btPlus);
    th->addWidget(btMinus);
    tl->addLayout(th);
    sgTermine = new ui::StringGrid(tw);
    sgTermine->setObjectName(QStringLiteral("sgTermine"));
    // 13 rows are the header and the 12 dates of termine(); the captions are in column 0 and the
    // dates in column 1.
    sgTermine->grid()->setGridSize(13, 2);
    sgTermine->grid()->setFixed(1, 1);
    sgTermine->grid()->setRowCells(0, {QStringLiteral("Termin"), QStringLiteral("Datum")});
    sgTermine->grid()->setColumnEditor(1, ui::StringGridModel::Editor::Line);
    sgTermine->setGridColumnWidth(0, 220);
    sgTermine->setGridColumnWidth(1, 120);
    // Lets eventFilter see the key presses sent to the grid, so that Delete and Backspace can
    // clear a date.
    sgTermine->installEventFilter(this);
    tl->addWidget(sgTermine, 1);
    tabs->addTab(tw, QStringLiteral("Termine"));

    QPushButton *btOK = nullptr;
    v->addLayout(ZLDialogButtons(this, "btOK", QStringLiteral("&OK"), "btAbbrechen",
                                 QStringLiteral("Abbrechen"), &btOK));
    btOK->setToolTip(QStringLiteral("Daten speichern"));
    // Cuts the connections the button already has to this dialog. Otherwise a click could close it
    // without passing through TakeOver, which is connected at the end of the constructor.
    btOK->disconnect(this);
    resize(620, 560);

    connect(cbBundesland, &QComboBox::currentTextChanged, this,
            [this](const QString &code) { lbLand->setText(BundeslandName(code)); });
    connect(btSchulformen, &QToolButton::clicked, this, [this] {
        auto *e = findChild<QLineEdit *>(QStringLiteral("eSchulformen"));
        // "{EMPTY}" is a marker in the result and must not land in the line edit. In that case the
        // value held in gSchule is put back, or an empty text if there is no school.
        const QString r = DLGAuswahldatenToString(QStringLiteral("SCHULFORM"), e->text(), true);
        e->setText(r == QLatin1String("{EMPTY}") ? (gSchule ? gSchule->schulformen : QString()) : r);
    });
    // activated is emitted only when the user picks an entry, not when the index is set by code.
    // With currentIndexChanged, filling the box in Fill would already load a school year.
    connect(cbSchuljahr, &QComboBox::activated, this,
            [this] { ChooseSchuljahr(cbSchuljahr->currentText()); });
    connect(btPlus, &QPushButton::clicked, this, [] {
        ShowPlainMessage(QStringLiteral(
            "Das Einfügen von eigenen Terminen ist in dieser Programmversion nicht vorgesehen."));
    });
    connect(btMinus, &QPushButton::clicked, this, &TfrmSchuldaten::clearDate);
    sgTermine->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *acLoeschen = new QAction(QStringLiteral("Datum Löschen"), sgTermine);
    acLoeschen->setObjectName(QStringLiteral("acDatumLoeschen"));
    connect(acLoeschen, &QAction::triggered, this, &TfrmSchuldaten::clearDate);
    sgTermine->addAction(acLoeschen);
    // If TakeOver refuses the input, the dialog stays open with everything that was typed.
    connect(btOK, &QPushButton::clicked, this, [this] {
        if (TakeOver())
            accept();
    });
}

// Serves the minus button, the context menu and the Delete and Backspace keys. Row 0 is the
// header, and a row below 1 is ignored, which also covers a negative row. Only the cell is emptied
// here; the date in gSchule changes when TakeOver reads the empty cell as a null date.
void TfrmSchuldaten::clearDate()
{
    const int r = sgTermine->currentGridRow();
    if (r >= 1)
        sgTermine->grid()->setCell(r, 1, QString());
}

bool TfrmSchuldaten::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sgTermine && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
            clearDate();
            // Marks the key as handled, so the grid does not process it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// FBackup is owned by this dialog. Deleting a null pointer does nothing, so no test is needed.
TfrmSchuldaten::~TfrmSchuldaten()
{
    delete FBackup;
}

// Offers the years around the current one: if the current school year starts in 2024, the list is
// requested from 2014 to 2026. A stored year outside that span is added and sorted in, because
// Fill could not select it otherwise.
QStringList TfrmSchuldaten::Schuljahre(const QString &stored)
{
    const int jahr = SchuljahrStartYear(SchuljahrFromDate(os::Clock::today(), QStringLiteral("/")));
    QStringList list;
    SchuljahrListe(list, jahr - 10, jahr + 2, false);
    if (!stored.isEmpty() && !list.contains(stored)) {
        list << stored;
        list.sort();
    }
    return list;
}

// Writes caption and date of every entry one row below its index, leaving the header alone. It
// dereferences gSchule untested, so callers check it first, as Fill and ChooseSchuljahr do.
void TfrmSchuldaten::fillDates()
{
    for (int i = 0; i < termine().size(); ++i)
        sgTermine->grid()->setRowCells(
            i + 1, {QString::fromUtf8(termine().at(i).label),
                    DateToStrDef(gSchule->*termine().at(i).field, QStringLiteral("dd.mm.yyyy"))});
}

void TfrmSchuldaten::Fill()
{
    if (!gSchule)
        return;
    // Releases the backup of an earlier call, then copies the school before anything can change
    // it. execute restores this copy when the dialog is not accepted.
    delete FBackup;
    FBackup = new TZLSchule(*gSchule);
    FSchuljahr = gSchule->Schuljahr;
    for (const auto &[name, field] : textFelder())
        findChild<QLineEdit *>(QLatin1String(name))->setText(gSchule->*field);
    findChild<QLineEdit *>(QStringLiteral("eStufeVon"))->setText(QString::number(gSchule->StufeVon));
    findChild<QLineEdit *>(QStringLiteral("eStufeBis"))->setText(QString::number(gSchule->StufeBis));
    // This box is not editable, so a stored name outside its three entries leaves the selection as
    // it was.
    cbGruppen->setCurrentText(gSchule->Gruppenbezeichnung);
    auto *leitung = findChild<QLineEdit *>(QStringLiteral("eLeitungName"));
    const QString name = gSchule->LeitungName;
    // Splits the prefix off the stored name: "Frau Muster" gives "Frau" from the first 4
    // characters and "Muster" from position 5, after the blank. TakeOver joins the two again.
    if (name.startsWith(QLatin1String("Herr ")) || name.startsWith(QLatin1String("Frau "))) {
        cbAnrede->setCurrentText(name.left(4));
        leitung->setText(name.mid(5));
    } else {
        leitung->setText(name);
    }
    // The field is stored with CR LF, while the text widget works with single line feeds; TakeOver
    // converts back. The copy is needed because replace changes the string it is called on.
    ePostanschrift->setPlainText(
        QString(gSchule->BriefPostanschrift).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    cbUnterschrift->setCurrentText(gSchule->BriefUnterschrift);
    cbBundesland->setCurrentIndex(cbBundesland->findText(gSchule->bundesland));
    // Set directly, because the signal of the combo box is emitted only on a change. With "BB",
    // the first entry and already selected, the label would otherwise keep its placeholder "Land".
    lbLand->setText(BundeslandName(gSchule->bundesland));
    cbSchuljahr->clear();
    cbSchuljahr->addItems(Schuljahre(gSchule->Schuljahr));
    cbSchuljahr->setCurrentIndex(cbSchuljahr->findText(gSchule->Schuljahr));
    // Half-years are stored as 1 and 2, the box counts from 0. Clamping keeps the index valid: a
    // stored 0 selects the first entry, a stored 3 the second.
    cbHalbjahr->setCurrentIndex(std::clamp(gSchule->Halbjahr - 1, 0, 1));
    fillDates();
}

// Works on gSchule at once, not only on OK: the year is set, its data are loaded and the date
// column is filled anew from them. If the dialog is then cancelled, execute brings back the
// previous state from the backup.
void TfrmSchuldaten::ChooseSchuljahr(const QString &schuljahr)
{
    if (!gSchule || schuljahr.isEmpty())
        return;
    gSchule->Schuljahr = schuljahr;
    FSchuljahr = schuljahr;
    gSchule->LoadData(schuljahr);
    fillDates();
}

// Takes the input over into memory only; execute does the saving. All dates are parsed before the
// first field is assigned, so a wrong date returns false without a half-updated gSchule.
bool TfrmSchuldaten::TakeOver()
{
    if (!gSchule)
        return false;
    QList<QDate> dates;
    for (int i = 0; i < termine().size(); ++i) {
        const QString t = sgTermine->grid()->cell(i + 1, 1).trimmed();
        // An empty cell is allowed and becomes a null date, which clears the field. Only a text
        // that can't be read as a date is refused, and the message names its row.
        const QDate d = t.isEmpty() ? QDate() : StrToDateInput(t);
        if (!t.isEmpty() && !d.isValid()) {
            ShowMessageDialog(this, QStringLiteral("Ungültiges Datum"),
                              QString::fromUtf8(termine().at(i).label) + QStringLiteral(": \"") + MsgText(t) +
                                  QStringLiteral("\""),
                              QStringLiteral("W"));
            return false;
        }
        dates << d;
    }
    for (const auto &[name, field] : textFelder())
        gSchule->*field = findChild<QLineEdit *>(QLatin1String(name))->text();
    bool ok = false;
    int n = findChild<QLineEdit *>(QStringLiteral("eStufeVon"))->text().trimmed().toInt(&ok);
    // Anything that is not a number falls back to the full range, 1 for the lower and 13 for the
    // upper grade. StufenBegrenzen runs after both are set, so it sees the new pair.
    gSchule->StufeVon = ok ? n : 1;
    n = findChild<QLineEdit *>(QStringLiteral("eStufeBis"))->text().trimmed().toInt(&ok);
    gSchule->StufeBis = ok ? n : 13;
    gSchule->StufenBegrenzen();
    gSchule->Gruppenbezeichnung = cbGruppen->currentText();
    const QString name = findChild<QLineEdit *>(QStringLiteral("eLeitungName"))->text().trimmed();
    gSchule->LeitungName =
        cbAnrede->currentText().isEmpty() ? name : cbAnrede->currentText() + QLatin1Char(' ') + name;
    gSchule->BriefPostanschrift =
        ePostanschrift->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    gSchule->BriefUnterschrift = cbUnterschrift->currentText();
    gSchule->bundesland = cbBundesland->currentText();
    // Nothing is selected if no year was stored, and gSchule then keeps its value instead of being
    // given an empty text.
    if (!cbSchuljahr->currentText().isEmpty())
        gSchule->Schuljahr = cbSchuljahr->currentText();
    gSchule->Halbjahr = cbHalbjahr->currentIndex() + 1;
    for (int i = 0; i < termine().size(); ++i)
        gSchule->*termine().at(i).field = dates.at(i);
    // The fields without a half-year number hold the dates of the current half-year. They can be
    // derived only now, after Halbjahr and the twelve dates have been written: with Halbjahr 2,
    // DatZeugnisausgabe takes the value of DatZeugnisAusgabeHJ2.
    const bool hj1 = gSchule->Halbjahr == 1;
    gSchule->DatErsterSchultagHJ = hj1 ? gSchule->DatErsterSchultagHJ1 : gSchule->DatErsterSchultagHJ2;
    gSchule->DatLetzterSchultagHJ = hj1 ? gSchule->DatLetzterSchultagHJ1 : gSchule->DatLetzterSchultagHJ2;
    gSchule->DatZeugniskonferenz = hj1 ? gSchule->DatZeugniskonferenzHJ1 : gSchule->DatZeugniskonferenzHJ2;
    gSchule->DatZeugnisausgabe = hj1 ? gSchule->DatZeugnisAusgabeHJ1 : gSchule->DatZeugnisAusgabeHJ2;
    // The report object keeps its own copies of place and dates, so they are updated here too.
    // This must follow the assignments above, since it reads the dates just derived.
    if (gZeugnis) {
        gZeugnis->Ausstellungsort = gSchule->ort;
        gZeugnis->Ausstellungsdatum = gSchule->DatZeugnisausgabe;
        gZeugnis->Konferenzdatum = gSchule->DatZeugniskonferenz;
    }
    return true;
}

// True means that the dialog was accepted and the data were saved. TakeOver has already run inside
// the OK handler by the time execDialog returns Accepted, so gSchule holds the new values when
// SaveData is called.
bool TfrmSchuldaten::execute()
{
    Fill();
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted) {
        if (gSchule && FBackup)
            *gSchule = *FBackup; // a school year chosen meanwhile is undone
        return false;
    }
    if (gSchule && !gSchule->SaveData()) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Speichern der Schuldaten"),
                          MsgText(gSchule->datafile), QStringLiteral("W"));
        return false;
    }
    return true;
}

// The dialog lives only for this call; its destructor also frees the backup.
bool TfrmSchuldaten::ShowDialog(QWidget *parent)
{
    TfrmSchuldaten dlg(parent);
    return dlg.execute();
}
