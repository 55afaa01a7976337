/*
 * Shows and stores the settings of the school, the report printing and the program in one tabbed
 * window. Fixed tables describe the check boxes, school rows and recommendation fields; the pages
 * are built from them, and loading and saving walk the same tables. execute() asks for the
 * administrator password, reads everything into the widgets and shows the window; OK runs done(),
 * which calls SaveEinstellungen() before it lets the window close. The values live in the shared
 * records gSchule, UserSettings, DatabaseSettings and gProg, so a failed save or a cancelled
 * window has to bring the old ones back. FLoading quiets the change handlers while code fills the
 * widgets.
 */
#include "app/fEinstellungen.h"

#include "app/fZLTextFileEditor.h"
#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fDLGAuswahldatenDBEdit.h"
#include "core/fDLGAuswahldatenDBSelect.h"
#include "core/fZLDBServerLoginDaten.h"
#include "core/fZLDirBackupZIP.h"
#include "core/fZLRTFMessageWPT.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLZeugnis.h"
#include "records/fZeugnisnotenDX.h"
#include "reportcards/fFormularAuswahl.h"
#include "platform/ui/PlainText.h"

#include <QApplication>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>
#include <tuple>

namespace {

// One check box of the printing and program pages and the variable it edits.
struct CheckDef {
    // Object name of the box and also its key in FChecks. A lookup with a misspelled name returns
    // a null pointer, which the callers use without a test.
    const char *name;
    const char *caption;
    // A function instead of a plain pointer: the list is built once, while some variables sit
    // behind gProg. The address is worked out at each use and so follows the object gProg points
    // to at that moment.
    bool *(*target)();
    std::optional<bool> standard; // the recommended value; none: "Standardwerte" leaves it
    bool hidden = false;
};

// One entry is enough to have a setting created, loaded, saved and reset, because the constructor,
// LoadEinstellungen(), SaveEinstellungen() and Standardwerte() all loop over this list. The
// entries are in two groups, printing first, and ProgrammPageFrom marks the border by position.
const QList<CheckDef> &checkDefs()
{
    static const QList<CheckDef> defs = {
        // Zeugnisdruck
        {"cbRahmen", "Rahmen drucken", [] { return &UserSettings.Rahmen; }, {}},
        {"cbHintergrundbildBildschirm",
         "Hintergrundbild auch am Bildschirm anzeigen",
         [] { return &UserSettings.HintergrundbildBildschirm; },
         {}},
        {"cbOhneZeugniskopfSpeichern", "Zeugniskopf erst beim Druck einfügen (nicht mit Formular speichern)",
         [] { return &DatabaseSettings.OhneZeugniskopfSpeichern; }, false},
        {"cbDruckPSJ", "Mehrere Zeugnisse zu einem Druckauftrag zusammenfassen",
         [] { return &UserSettings.DruckPSJ; }, false},
        {"cbATextEndeZeichen", "In Textfeldern Text-Ende-Zeichen an letztes Wort anfügen",
         [] { return &DatabaseSettings.ATextEndeZeichen; }, false},
        {"cbNotenAlsTextABZeugnis", "Zensuren als Wort drucken bei Abschlusszeugnissen",
         [] { return &DatabaseSettings.NotenAlsTextABZeugnis; }, true},
        {"cbNotenAlsText", "Zensuren als Wort drucken (1 = sehr gut, 2 = gut ....)",
         [] { return &DatabaseSettings.NotenAlsText; }, false},
        {"cbEntwertungLeerfelder", "Automatische Entwertung von Leerfeldern",
         [] { return &DatabaseSettings.EntwertungLeerfelder; }, true},
        {"cbDNotenAlsText", "Durchschnittsnoten als Wort drucken (1,0 = EINS-KOMMA-NULL)",
         [] { return &DatabaseSettings.DNotenAlsText; }, false},
        // Programm
        {"cbAutoBackup", "Erinnerung an Datensicherung beim Programmende", [] { return &gProg->AutoBackup; },
         true},
        {"cbSound", "Sound / Signaltöne aktivieren", [] { return &SoundOn; }, true},
        {"cbHauptlisteEW",
         "Erweiterte Schülertabelle mit  Adresse und Telefon",
         [] { return &UserSettings.HauptlisteEW; },
         {},
         true},
        {"cbAbsatz", "Absätze in Textfeldern erlauben", [] { return &UserSettings.Absatz; }, {}, true},
        {"cbMarkAktuellesFeld", "Beim Zeugnisschreiben aktuelles Feld gelb markieren",
         [] { return &UserSettings.MarkAktuellesFeld; }, true},
        {"cbVorzeugnisseVerbergenF", "Nur aktuelle Zeugnisse anzeigen (Vorzeugnisse verbergen)",
         [] { return &UserSettings.VorzeugnisseVerbergenF; }, false},
        {"cbZFFeldauswahl", "Datenfeldauswahl am rechten Fensterrand anzeigen",
         [] { return &UserSettings.ZFFeldauswahl; }, true},
        {"cbDNotenImFormular", "Im Formular enthaltene Durchschnittsnoten aktualisieren",
         [] { return &UserSettings.DNotenImFormular; }, true},
        {"cbDatenaustauschAUS", "Datenaustauschfunktionen ausblenden",
         [] { return &DatabaseSettings.DatenaustauschAUS; }, false},
        {"cbFormularBearbeitenAUS", "Formularbearbeitungsfunktionen ausblenden",
         [] { return &DatabaseSettings.FormularBearbeitenAUS; }, false},
        {"cbFehlzeitenVWAUS", "Fehlzeitenverwaltung ausblenden",
         [] { return &DatabaseSettings.FehlzeitenVWAUS; }, false},
        {"cbSchuelerRO", "Schülerstammdaten können nicht verändert werden",
         [] { return &DatabaseSettings.SchuelerRO; }, false},
        {"cbSchulempfehlungAUS", "Programmteil Schullaufbahnempfehlung ausblenden",
         [] { return &DatabaseSettings.SchulempfehlungAUS; }, false},
        {"cbWerkzeugleiste", "Werkzeugleiste für Textformatierung anzeigen",
         [] { return &UserSettings.Werkzeugleiste; }, true},
        {"cbNotensammlungAUS", "Programmteil Notensammlung ausblenden",
         [] { return &DatabaseSettings.NotensammlungAUS; }, false},
        {"cbFormularschutzAUS", "Formularschutz dauerhaft  AUS (nicht empfohlen)",
         [] { return &UserSettings.FormularschutzAUS; }, false},
        {"cbZLSDBSVR",
         "Netzwerkdatenbank über ZLS Datenbankserver verwenden",
         [] { return &UserSettings.ZLSDBSVR; },
         {}},
        {"cbUpdateCheck", "Updatehinweise beim Programmstart anzeigen",
         [] { return &gProg->AutoUpdateCheck; }, true},
    };
    return defs;
}

// Counts the nine printing entries before cbAutoBackup (0 to 8). Adding one there means raising
// this number, and also placing the box in the constructor, since printing boxes are laid out by
// name while the program page takes its boxes in a loop.
constexpr int ProgrammPageFrom = 9; // checkDefs() entries from here are on the program page

// Position 2, dd.mm.yyyy, is the fallback in LoadEinstellungen() and the choice of
// Standardwerte(), so the order matters. The setting itself is stored as text, not as a position.
const QStringList Datumsformate = {QStringLiteral("d.m.yy"), QStringLiteral("d.m.yyyy"),
                                   QStringLiteral("dd.mm.yyyy"), QStringLiteral("d. mmm yyyy"),
                                   QStringLiteral("d. mmmm yyyy")};

// The selection lists: label, category, heading of the list editor.
struct ListDef {
    const char *label;
    // Key of the list for DLGAuswahldatenEdit() and the end of the button's object name, as in
    // btListeSCHULFORM. The label and heading hold umlauts and are read as UTF-8, this one as
    // Latin-1.
    const char *kategorie;
    const char *heading;
};
const ListDef ListDefs[] = {
    {"Schulformen", "SCHULFORM", "Liste: Schulformen"},
    {"Wahlpflichtfächer (WPF)", "WPF", "Wahlpflichtfächer"},
    {"Wahlfächer (WF)", "WF", "Wahlfächer"},
    {"Herkunftssprachen (HS)", "HS", "Herkunftsprachen"},
    {"Fremdsprachen (FS)", "FS", "Fremdsprachen"},
    {"Fachleistungskurse (K)", "KURS", "Fachleistungskurse"},
    {"Förderunterricht / Fördermaßnahmen (FU)", "FU", "Förderunterricht/Fördermaßnahmen"},
    {"AG / Gruppen / Projekte (AG)", "AG", "AG/Gruppen/Projekte"},
    {"Religionsunterricht (RE)", "RE", "Religionsunterricht"},
    {"Ganztagsangebote (GTA)", "GTA", "Ganztagsangebote"},
    {"Ausbildungsberuf / Studien-/Bildungsgang", "BERUF", "Ausbildungsberufe"},
    {"Schulabschlüsse", "ABSCHLUSS", "Schulabschlüsse"},
    {"Staatsangehörigkeiten", "STAAT", "Staatsangehörigkeiten"},
    {"Konfessionen", "KONFESSION", "Konfessionen"},
    {"Schwerpunkt / Förderschwerpunkt / Profil", "PROFIL", "Profile"},
};

// Fills the label with dots to a common width of 49 characters, counting the space: "Schulformen"
// has 11 characters and gets 37 dots. From 45 characters on, a label would still get three. The
// size is that of the QString, so an umlaut counts once; with the raw UTF-8 bytes it would count
// twice.
QString dotted(const QString &label)
{
    return label + QLatin1Char(' ') + QString(qMax(3, 48 - int(label.size())), QLatin1Char('.'));
}

// The built-in learning-field list: the pattern of a section to fill in.
QString lernfelderVorgabe()
{
    // The result has the four comment and blank lines, the section head, the name line and LF1 to
    // LF16, joined with Windows line ends and closed by one. Lernfelder() offers it when neither
    // the database nor the text file has a list.
    QStringList lines = {QStringLiteral("// Hier die Lernfelder LF1...LFx eintragen,"),
                         QStringLiteral("// die in den Zeugnisformularen der einzelnen"),
                         QStringLiteral("// Ausbildungsberufe/Studiengänge erscheinen sollen"),
                         QString(),
                         QStringLiteral("[Ausbildung-133]"),
                         QStringLiteral("Bezeichnung=")};
    for (int i = 1; i <= 16; ++i)
        lines << QStringLiteral("LF%1=").arg(i);
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The codes are stored as they stand here. The combo box puts an empty entry in front of them for
// a school without a state.
const QStringList Bundeslaender = {QStringLiteral("BB"), QStringLiteral("BE"), QStringLiteral("BW"),
                                   QStringLiteral("BY"), QStringLiteral("HB"), QStringLiteral("HE"),
                                   QStringLiteral("HH"), QStringLiteral("MV"), QStringLiteral("NI"),
                                   QStringLiteral("NW"), QStringLiteral("RP"), QStringLiteral("SH"),
                                   QStringLiteral("SL"), QStringLiteral("SN"), QStringLiteral("ST"),
                                   QStringLiteral("TH"), QStringLiteral("A"),  QStringLiteral("CH")};

// The order is fixed by position: fillTermine() supplies the values and SaveEinstellungen() reads
// the cells by the same row numbers. Rows 0 to 2 are dates and are normalised on entry, rows 3 and
// 4 are free text.
const char *const TerminZeilen[] = {"Datum Zeugniskonferenz", "Datum 1. Schultag Halbjahr",
                                    "Datum letzter Schultag Halbjahr", "Wiederbeginn des Unterrichts",
                                    "Elternsprechtag"};

// The rows of the school grid and the text field of gSchule each edits (none: a level).
struct SchulZeile {
    const char *label;
    // Pointer to a member of TZLSchule, so that loading and saving can loop over the rows. The two
    // level rows are numbers in the record and have null here; a loop over the table must test for
    // that before using it.
    QString TZLSchule::*feld;
};
const SchulZeile SchulZeilen[] = {
    {"Schulnummer", &TZLSchule::schulnummer},
    {"Schulname 1", &TZLSchule::schulname1},
    {"Schulname 2", &TZLSchule::schulname2},
    {"Schulname 3", &TZLSchule::schulname3},
    {"Strasse", &TZLSchule::strasse},
    {"PLZ", &TZLSchule::plz},
    {"Ort", &TZLSchule::ort},
    {"Ortsteil", &TZLSchule::ortsteil},
    {"Telefon", &TZLSchule::Telefon},
    {"Fax", &TZLSchule::fax},
    {"E-Mail", &TZLSchule::email},
    {"Internet", &TZLSchule::internet},
    {"Schulleitung (Name)", &TZLSchule::LeitungName},
    {"Schulträger", &TZLSchule::schultraeger},
    {"Stufe Von (1..13)", nullptr},
    {"Stufe Bis (1..13)", nullptr},
    {"Gruppenbezeichnung", &TZLSchule::Gruppenbezeichnung},
};
// Positions in SchulZeilen, counted from 0 with Schulnummer. Inserting or moving a row above them
// means changing these three, or the number editors, the level check and the saving would work on
// the wrong rows.
constexpr int StufeVonZeile = 14;
constexpr int StufeBisZeile = 15;
constexpr int GruppenZeile = 16;

// The recommendation page: seven date texts, then four standard schools.
struct SLEFeld {
    const char *name;
    const char *label;
    QString TZLSchule::*feld;
};
// The page builder splits this table at index 7: entries 0 to 6 go under the dates heading, 7 to
// 10 under the schools. An entry added to either group shifts that split, and the number 11 is
// repeated in the loops that build, load and save the fields.
const SLEFeld SLEFelder[11] = {
    {"edSLEDatumHJAusgabe", "Ausgabe Halbjahreszeugnis", &TZLSchule::SLEDatumHJAusgabe},
    {"edSLEDatumHJRueckgabe", "Rückgabe Halbjahreszeugnis", &TZLSchule::SLEDatumHJRueckgabe},
    {"edSLEDatumEMKonferenz", "Konferenz Empfehlung", &TZLSchule::SLEDatumEMKonferenz},
    {"edSLEDatumEMAusgabe", "Ausgabe Empfehlung", &TZLSchule::SLEDatumEMAusgabe},
    {"edSLEDatumASAusgabe", "Ausgabe Anmeldeschein", &TZLSchule::SLEDatumASAusgabe},
    {"edSLEDatumASAnmeldung", "Anmeldung", &TZLSchule::SLEDatumASAnmeldung},
    {"edSLEDatumASRueckgabe", "Rückgabe Anmeldeschein", &TZLSchule::SLEDatumASRueckgabe},
    {"edSLESchuleHS", "Hauptschule", &TZLSchule::SLESchuleHS},
    {"edSLESchuleRS", "Realschule", &TZLSchule::SLESchuleRS},
    {"edSLESchuleGY", "Gymnasium", &TZLSchule::SLESchuleGY},
    {"edSLESchuleGE", "Gesamtschule", &TZLSchule::SLESchuleGE},
};

// Editors of the school grid: numbers for the level rows, a choice for the group word.
class SchulZeilenDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The editor is chosen by row number alone, which works because the delegate is set just for
    // the value column of the school grid. Other rows keep Qt's standard editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (index.row() == StufeVonZeile || index.row() == StufeBisZeile) {
            auto *spin = new QSpinBox(parent);
            spin->setRange(1, 13);
            return spin;
        }
        if (index.row() == GruppenZeile) {
            auto *combo = new QComboBox(parent);
            // Editable, so a school can enter a word of its own besides the three offered.
            combo->setEditable(true);
            combo->addItems(
                {QStringLiteral("Klasse"), QStringLiteral("Gruppe"), QStringLiteral("Lerngruppe")});
            return combo;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    // The cell holds text, so a level is converted for the number editor. An empty or unreadable
    // cell gives 0, which the spin box raises to its minimum of 1.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *spin = qobject_cast<QSpinBox *>(editor))
            spin->setValue(index.data().toString().toInt());
        else if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // Writes the level back as text, the form in which the cells are read when saving. The combo
    // box's current text covers both a picked and a typed word.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *spin = qobject_cast<QSpinBox *>(editor))
            model->setData(index, QString::number(spin->value()));
        else if (auto *combo = qobject_cast<QComboBox *>(editor))
            model->setData(index, combo->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// Builds the two-column grid shared by the dates and the school page. The cells are still empty
// afterwards; setRow() creates them.
QTableWidget *dataGrid(const QString &name, int rows, QWidget *page)
{
    auto *grid = new QTableWidget(rows, 2, page);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels({QStringLiteral("Datenfeld"), QStringLiteral("Eintrag")});
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 220);
    return grid;
}

// Puts new items in both columns; the table owns them and deletes those they replace, so no
// pointer to a cell may be kept across a call. The label is enabled but neither editable nor
// selectable.
void setRow(QTableWidget *grid, int row, const QString &label, const QString &value)
{
    auto *head = new QTableWidgetItem(label);
    head->setFlags(Qt::ItemIsEnabled);
    grid->setItem(row, 0, head);
    grid->setItem(row, 1, new QTableWidgetItem(value));
}

// A cell without an item reads as empty text, so a row that was not filled does no harm when
// saving.
QString cell(QTableWidget *grid, int row)
{
    return grid->item(row, 1) ? grid->item(row, 1)->text().trimmed() : QString();
}

// An invalid date becomes empty text, which is how the grid and the date field show a date that is
// not set.
QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Reads "8" and " 08 " both as 8 and returns the fallback for empty or other text. The range is
// not tested here; the row's spin box is what limits typed levels to 1 to 13.
int levelOf(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

TfrmEinstellungen::TfrmEinstellungen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEinstellungen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    pcEinstellungen = new QTabWidget(this);
    pcEinstellungen->setObjectName(QStringLiteral("pcEinstellungen"));
    tbsHalbjahr = ZLPage(pcEinstellungen, QStringLiteral("tbsHalbjahr"), QStringLiteral("Halbjahr"));
    tbsSchule = ZLPage(pcEinstellungen, QStringLiteral("tbsSchule"), QStringLiteral("Schule"));
    tbsAuswahldaten = ZLPage(pcEinstellungen, QStringLiteral("tbsAuswahldaten"), QStringLiteral("Auswahldaten"));
    tbsZeugnisdruck = ZLPage(pcEinstellungen, QStringLiteral("tbsZeugnisdruck"), QStringLiteral("Zeugnisdruck"));
    tbsSchulempfehlung =
        ZLPage(pcEinstellungen, QStringLiteral("tbsSchulempfehlung"), QStringLiteral("Schulempfehlung"));
    tbsProgramm = ZLPage(pcEinstellungen, QStringLiteral("tbsProgramm"), QStringLiteral("Programm"));
    tbsInfo = ZLPage(pcEinstellungen, QStringLiteral("tbsInfo"), QStringLiteral("Info"));
    // Comes after the pages are created, because its widgets are placed on three of them.
    buildSchoolPages();

    // Auswahldaten
    auto *lists = new QGridLayout(tbsAuswahldaten);
    auto *heading = ui::ownRichLabel(QStringLiteral("<b>Fächer und Auswahldaten</b>"), tbsAuswahldaten);
    lists->addWidget(heading, 0, 0, 1, 2);
    int row = 1;
    // Captures the row by reference and moves it on after the button, so each call fills the next
    // line of the grid.
    auto addListRow = [&](const QString &label, QPushButton *button) {
        lists->addWidget(new QLabel(dotted(label), tbsAuswahldaten), row, 0);
        lists->addWidget(button, row++, 1);
    };
    auto *btPF = new QPushButton(QStringLiteral("Hinweis"), tbsAuswahldaten);
    btPF->setObjectName(QStringLiteral("btPF"));
    connect(btPF, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Pflichtfächer"),
            QStringLiteral("<B>Die Pflichtfächer werden durch das ausgewählte Zeugnisformular "
                           "festgelegt</B>.<br><br>Zeugnisformulare und Zensurenlisten mit beliebigen "
                           "Fächern können Sie mit dem eingebauten Formulareditor erstellen oder auf "
                           "Anfrage beim ZLS Formularservice erhalten.<br>(Schule>Formulare>"
                           "Zeugnisformulare bearbeiten...)"),
            QStringLiteral("I"));
    });
    addListRow(QStringLiteral("Pflichtfächer (PF)"), btPF);
    for (const ListDef &def : ListDefs) {
        auto *button = new QPushButton(QStringLiteral("Bearbeiten"), tbsAuswahldaten);
        button->setObjectName(QStringLiteral("btListe") + QLatin1String(def.kategorie));
        const QString kategorie = QString::fromLatin1(def.kategorie);
        const QString title = QString::fromUtf8(def.heading);
        // The two texts are captured by value: the click comes long after the loop, when its local
        // strings are gone.
        connect(button, &QPushButton::clicked, this,
                [kategorie, title] { DLGAuswahldatenEdit(kategorie, title); });
        addListRow(QString::fromUtf8(def.label), button);
    }
    auto *btNKZ = new QPushButton(QStringLiteral("Notenkürzel"), tbsAuswahldaten);
    btNKZ->setObjectName(QStringLiteral("btListeNKZ"));
    connect(btNKZ, &QPushButton::clicked, this,
            [] { DLGAuswahldatenEdit(QStringLiteral("NKZ"), QStringLiteral("Notenkürzel")); });
    auto *btDX = new QPushButton(QStringLiteral("Durchschnittsnoten"), tbsAuswahldaten);
    btDX->setObjectName(QStringLiteral("btDurchschnittsnoten"));
    // The average-mark window asks for the administrator password itself, besides the check made
    // when this window was opened.
    connect(btDX, &QPushButton::clicked, this, [this] {
        if (!gProg->CheckPWAdmin())
            return;
        TfrmZeugnisnotenDX window(this);
        window.execute();
    });
    auto *btLF = new QPushButton(QStringLiteral("Lernfelder"), tbsAuswahldaten);
    btLF->setObjectName(QStringLiteral("btLernfelder"));
    connect(btLF, &QPushButton::clicked, this, &TfrmEinstellungen::Lernfelder);
    auto *extra = new QHBoxLayout;
    extra->addWidget(btNKZ);
    extra->addWidget(btDX);
    extra->addWidget(btLF);
    extra->addStretch();
    lists->addLayout(extra, row++, 0, 1, 2);
    lists->setRowStretch(row, 1);

    // Zeugnisdruck
    auto *druck = new QGridLayout(tbsZeugnisdruck);
    int d = 0;
    const QList<CheckDef> &defs = checkDefs();
    // All boxes are created before any of the layouts below, which fetch them from FChecks by
    // name. The position in the list decides which page becomes the parent.
    for (int i = 0; i < defs.size(); ++i)
        FChecks.insert(QString::fromLatin1(defs.at(i).name),
                       check(QString::fromLatin1(defs.at(i).name), QString::fromUtf8(defs.at(i).caption),
                             i < ProgrammPageFrom ? tbsZeugnisdruck : tbsProgramm));
    // A hidden box is still loaded and saved, so its setting passes through the window unchanged.
    // The hidden entries have no standard value either, so Standardwerte() leaves them alone.
    for (const auto &def : checkDefs())
        if (def.hidden)
            FChecks.value(QString::fromLatin1(def.name))->setVisible(false);
    seRahmenAbstand = new QSpinBox(tbsZeugnisdruck);
    seRahmenAbstand->setObjectName(QStringLiteral("seRahmenAbstand"));
    seRahmenAbstand->setRange(0, 100);
    seRahmenBreite = new QSpinBox(tbsZeugnisdruck);
    seRahmenBreite->setObjectName(QStringLiteral("seRahmenBreite"));
    seRahmenBreite->setRange(1, 6);
    auto *rahmen = new QHBoxLayout;
    rahmen->addWidget(FChecks.value(QStringLiteral("cbRahmen")));
    rahmen->addWidget(new QLabel(QStringLiteral("Abstand vom Seitenrand (mm)"), tbsZeugnisdruck));
    rahmen->addWidget(seRahmenAbstand);
    rahmen->addWidget(new QLabel(QStringLiteral("Breite "), tbsZeugnisdruck));
    rahmen->addWidget(seRahmenBreite);
    rahmen->addStretch();
    druck->addLayout(rahmen, d++, 0, 1, 2);

    auto *gbBild = new QGroupBox(QStringLiteral("Hintergrundbild / Wasserzeichen drucken "), tbsZeugnisdruck);
    gbBild->setObjectName(QStringLiteral("gbHintergrundbild"));
    auto *bild = new QGridLayout(gbBild);
    // The order X, Y, B, H is repeated in the arrays of LoadEinstellungen() and
    // SaveEinstellungen(); a change here alone would mix up position and size. Each pair takes two
    // columns, so H (index 3) has its label in column 6 and its field in column 7.
    const char *xywh[] = {"X", "Y", "B", "H"};
    for (int i = 0; i < 4; ++i) {
        edHintergrund[i] = new QLineEdit(gbBild);
        edHintergrund[i]->setObjectName(QStringLiteral("edHintergrundbild") + QLatin1String(xywh[i]));
        edHintergrund[i]->setMaximumWidth(60);
        bild->addWidget(new QLabel(QLatin1String(xywh[i]), gbBild), 0, 2 * i);
        bild->addWidget(edHintergrund[i], 0, 2 * i + 1);
    }
    lbHintergrundbild = new QLabel(gbBild);
    lbHintergrundbild->setObjectName(QStringLiteral("lbHintergrundbild"));
    // The name comes from the stored image entry. As plain text it is shown literally; a QLabel
    // would otherwise take a name with tags for markup.
    lbHintergrundbild->setTextFormat(Qt::PlainText);
    auto *btAuswahl = new QPushButton(QStringLiteral("Auswahl"), gbBild);
    btAuswahl->setObjectName(QStringLiteral("btHintergrundbildAuswahl"));
    btHintergrundbildLoeschen = new QPushButton(QStringLiteral("Löschen"), gbBild);
    btHintergrundbildLoeschen->setObjectName(QStringLiteral("btHintergrundbildLoeschen"));
    auto *btBildHilfe = new QPushButton(QStringLiteral("Hilfe"), gbBild);
    btBildHilfe->setObjectName(QStringLiteral("btHintergrundbildHilfe"));
    bild->addWidget(lbHintergrundbild, 1, 0, 1, 5);
    bild->addWidget(btAuswahl, 1, 5);
    bild->addWidget(btHintergrundbildLoeschen, 1, 6);
    bild->addWidget(btBildHilfe, 1, 7);
    bild->addWidget(FChecks.value(QStringLiteral("cbHintergrundbildBildschirm")), 2, 0, 1, 8);
    druck->addWidget(gbBild, d++, 0, 1, 2);
    connect(btAuswahl, &QPushButton::clicked, this, &TfrmEinstellungen::HintergrundbildAuswahl);
    connect(btHintergrundbildLoeschen, &QPushButton::clicked, this,
            &TfrmEinstellungen::HintergrundbildLoeschen);
    connect(btBildHilfe, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Hintergrundbild drucken"),
            QStringLiteral("Hier können Sie eine Grafikdatei auswählen, die als Hintergrundbild oder "
                           "Wasserzeichen hinter den Zeugniskopf oder das gesamte Zeugnis gedruckt "
                           "wird.<br><br>Hintergrundbilder werden nur beim Druck eingefügt und nicht mit "
                           "dem Formular gespeichert.<br><br>Über die Einstellungen X,Y,B,H können Sie "
                           "die Größe und Position des Bildes festlegen.<br><br>  X = Abstand vom linken "
                           "Seitenrand (mm)<br>  Y = Abstand vom oberen Seitenrand (mm)<br>  B = Breite "
                           "des Bildes (mm)<br>  H = Höhe des Bildes (mm)<br>"),
            QStringLiteral("I"));
    });

    // These five take a full line each. The boxes with a list beside them follow through the two
    // helpers below, and the frame and background boxes were placed above.
    for (const char *name : {"cbOhneZeugniskopfSpeichern", "cbDruckPSJ", "cbNotenAlsTextABZeugnis",
                             "cbNotenAlsText", "cbDNotenAlsText"})
        druck->addWidget(FChecks.value(QLatin1String(name)), d++, 0, 1, 2);
    // Puts a check box and its list in one line; the row number goes up only after the second
    // widget.
    auto pair = [&](const char *checkName, QComboBox *combo) {
        druck->addWidget(FChecks.value(QLatin1String(checkName)), d, 0);
        druck->addWidget(combo, d++, 1);
    };
    pair("cbATextEndeZeichen", choice(QStringLiteral("cbATextEndeZeichenStr"),
                                      {QStringLiteral("\u2022/\u2022"), QStringLiteral("#"),
                                       QStringLiteral("\u00a4"), QStringLiteral("[E]")},
                                      true, tbsZeugnisdruck));
    pair("cbEntwertungLeerfelder",
         choice(QStringLiteral("cbEntwertungszeichen"),
                {QStringLiteral("-----"), QStringLiteral("xxxx"), QStringLiteral("****"),
                 QStringLiteral("####"), QStringLiteral("¤¤¤¤¤"), QStringLiteral("~~~~"),
                 QStringLiteral("°°°°"), QStringLiteral("××××")},
                true, tbsZeugnisdruck));
    // The same for a list with a plain label, for choices that no check box switches on or off.
    auto labelled = [&](const QString &label, QWidget *w) {
        druck->addWidget(new QLabel(label, tbsZeugnisdruck), d, 0);
        druck->addWidget(w, d++, 1);
    };
    labelled(QStringLiteral("Entwertung Notenfelder"),
             choice(QStringLiteral("cbEntwertungszeichenNote"),
                    {QStringLiteral("- / -"), QStringLiteral("---"), QStringLiteral("xxx"),
                     QStringLiteral("***"), QStringLiteral("###"), QStringLiteral("¤¤¤¤"),
                     QStringLiteral("~~~"), QStringLiteral("°°°°"), QStringLiteral("×××")},
                    true, tbsZeugnisdruck));
    labelled(
        QStringLiteral("Entwertung Textfelder"),
        choice(QStringLiteral("cbEntwertungszeichenText"),
               {QStringLiteral("- kein Eintrag -"), QStringLiteral("- keine Angabe -"),
                QStringLiteral("- / -"), QStringLiteral("------------"), QStringLiteral("xxxxxxxx"),
                QStringLiteral("*********"), QStringLiteral("#########"), QStringLiteral("¤¤¤¤¤¤¤¤¤¤¤¤"),
                QStringLiteral("~~~~~~~~~"), QStringLiteral("°°°°°°°°°°°°"), QStringLiteral("×××××××××")},
               true, tbsZeugnisdruck));
    labelled(QStringLiteral("Datumsformat"),
             choice(QStringLiteral("cbDatumsformat"), Datumsformate, false, tbsZeugnisdruck));
    auto *avsv = new QHBoxLayout;
    // Stored as the position in this list, not as text: 0 is "<keine>" and 3 is "A...E". New
    // choices may be added at the end only, and the upper limit in LoadEinstellungen() has to grow
    // with them.
    avsv->addWidget(choice(QStringLiteral("cbAVSVStufen"),
                           {QStringLiteral("<keine>"), QStringLiteral("1...5"), QStringLiteral("a...e"),
                            QStringLiteral("A...E")},
                           false, tbsZeugnisdruck));
    auto *btAVSVHilfe = new QPushButton(QStringLiteral("?"), tbsZeugnisdruck);
    btAVSVHilfe->setObjectName(QStringLiteral("btAVSVHilfe"));
    connect(btAVSVHilfe, &QPushButton::clicked, this,
            [] { ShowRTFMessage(QStringLiteral("RFT_InfoAVSVStufen"), QStringLiteral(" Hilfe")); });
    avsv->addWidget(btAVSVHilfe);
    druck->addWidget(new QLabel(QStringLiteral("AV/SV-Stufen"), tbsZeugnisdruck), d, 0);
    druck->addLayout(avsv, d++, 1);
    // Not entered in FChecks, because it has no line in checkDefs(). LoadEinstellungen() therefore
    // finds it by its object name, which must stay the same in both places.
    auto *spell = check(QStringLiteral("cbRechtschreibpruefung"),
                        QStringLiteral("automatische Rechtschreibprüfung"), tbsZeugnisdruck);
    spell->setVisible(false);
    spell->setEnabled(false);
    druck->setRowStretch(d, 1);

    // Programm
    auto *prog = new QGridLayout(tbsProgramm);
    int p = 0;
    edPWAdmin = new QLineEdit(tbsProgramm);
    edPWAdmin->setObjectName(QStringLiteral("edPWAdmin"));
    edPWAdmin->setEchoMode(QLineEdit::Password);
    // textEdited is raised by the user's typing but not by clear() or setText(). The flag so means
    // that a new password was entered, and emptying the field in code has to set it by hand.
    connect(edPWAdmin, &QLineEdit::textEdited, this, [this] { FPWAdminChanged = true; });
    auto *btPWHilfe = new QPushButton(QStringLiteral("?"), tbsProgramm);
    btPWHilfe->setObjectName(QStringLiteral("btPWAdminHilfe"));
    connect(btPWHilfe, &QPushButton::clicked, this,
            [] { ShowRTFMessage(QStringLiteral("RFT_InfoKennwort"), QStringLiteral(" Hilfe")); });
    auto *pw = new QHBoxLayout;
    pw->addWidget(new QLabel(QStringLiteral("Administratorkennwort"), tbsProgramm));
    pw->addWidget(edPWAdmin, 1);
    pw->addWidget(btPWHilfe);
    prog->addLayout(pw, p++, 0);
    auto *farbe = choice(QStringLiteral("cbFarbmuster"),
                         {QStringLiteral("Farbmuster 1"), QStringLiteral("Farbmuster 2"),
                          QStringLiteral("Farbmuster 3"), QStringLiteral("Farbmuster 4")},
                         false, tbsProgramm);
    // Hidden, yet still in FChoices: the colour number is loaded, saved and reset like the visible
    // choices.
    farbe->setVisible(false);
    for (int i = ProgrammPageFrom; i < defs.size(); ++i)
        prog->addWidget(FChecks.value(QString::fromLatin1(defs.at(i).name)), p++, 0);
    prog->setRowStretch(p, 1);

    // Info
    auto *info = new QVBoxLayout(tbsInfo);
    // Six rows, one for each table counted in fillInfo().
    sgInfo = new QTableWidget(6, 2, tbsInfo);
    sgInfo->setObjectName(QStringLiteral("sgInfo"));
    sgInfo->horizontalHeader()->setVisible(false);
    sgInfo->verticalHeader()->setVisible(false);
    sgInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgInfo->horizontalHeader()->setStretchLastSection(true);
    lbInfoDatenbank = new QLabel(tbsInfo);
    lbInfoDatenbank->setObjectName(QStringLiteral("lbInfoDatenbank"));
    lbInfoOrt = new QLabel(tbsInfo);
    lbInfoOrt->setObjectName(QStringLiteral("lbInfoOrt"));
    lbInfoFormulare = new QLabel(tbsInfo);
    lbInfoFormulare->setObjectName(QStringLiteral("lbInfoFormulare"));
    // Database names, server names and paths are shown as they are, without being read as markup.
    for (QLabel *l : {lbInfoDatenbank, lbInfoOrt, lbInfoFormulare})
        l->setTextFormat(Qt::PlainText);
    btInfoSichern = new QPushButton(QStringLiteral("Sichern"), tbsInfo);
    btInfoSichern->setObjectName(QStringLiteral("btInfoSichern"));
    btInfoReparieren = new QPushButton(QStringLiteral("Reparieren"), tbsInfo);
    btInfoReparieren->setObjectName(QStringLiteral("btInfoReparieren"));
    connect(btInfoSichern, &QPushButton::clicked, this, [this] { ServerSicherungMelden(this); });
    connect(btInfoReparieren, &QPushButton::clicked, this, [this] {
        // In a session of another kind the method leaves before the question is asked. In a remote
        // one it goes on only with answer 1, the repair button. Repair runs first, then the
        // optimisation, and the database is opened again last.
        if (SessionKind() != QLatin1String("R") ||
            ShowQuestionDialog(
                this, QStringLiteral("Datenbankreparatur"),
                QStringLiteral("Die Reparaturfunktion kann Fehler in den Datenbankdateien "
                               "beheben.<br><br>Die Reparatur kann nur ausgeführt werden, wenn kein "
                               "anderer Anwender im Netzwerk mit der Datenbank verbunden ist."),
                QStringLiteral("Netzwerkdatenbank reparieren"), QStringLiteral("Abbrechen")) != 1)
            return;
        gProg->ShowWaitInfo(QStringLiteral("Reparaturfunktion wird ausgeführt"));
        dmData->DBRepair(QString());
        gProg->WaitInfoSetText(QStringLiteral("Datenbankoptimierung wird ausgeführt"));
        dmData->DBOptimize(QString());
        gProg->HideWaitInfo();
        ShowMessageDialog(
            this, QStringLiteral("Datenbankreparatur ausgeführt"),
            QStringLiteral("Falls weiterhin Fehler auftreten, führen Sie die Reparaturfunktionen erneut "
                           "an einem Rechner aus, der direkt auf die Datenbankdateien zugreift."),
            QStringLiteral("I"));
        dmData->DBOpen();
    });
    info->addWidget(sgInfo);
    info->addWidget(lbInfoDatenbank);
    info->addWidget(lbInfoOrt);
    info->addWidget(lbInfoFormulare);
    // The engine's version matters for support: an old SQLite engine is a known risk.
    auto *lbInfoEngine = new QLabel(tbsInfo);
    // There is no member for this label; fillInfo() looks it up by this name.
    lbInfoEngine->setObjectName(QStringLiteral("lbInfoEngine"));
    lbInfoEngine->setTextFormat(Qt::PlainText);
    info->addWidget(lbInfoEngine);
    auto *infoButtons = new QHBoxLayout;
    infoButtons->addWidget(btInfoSichern);
    infoButtons->addWidget(btInfoReparieren);
    infoButtons->addStretch();
    info->addLayout(infoButtons);
    info->addStretch();

    // Below the pages
    auto *btStandard = new QPushButton(QStringLiteral("Standardwerte"), this);
    btStandard->setObjectName(QStringLiteral("btStandardwerte"));
    btStandard->setToolTip(QStringLiteral("Einstellungen auf Standardwerte zurücksetzen"));
    auto *btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setToolTip(QStringLiteral("Daten speichern"));
    btOK->setDefault(true);
    auto *btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    connect(btStandard, &QPushButton::clicked, this, &TfrmEinstellungen::Standardwerte);
    // accept() and reject() both end in done(), which is overridden here: it saves on OK, restores
    // the school record on cancel and can keep the window open.
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btStandard);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btAbbrechen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcEinstellungen, 1);
    layout->addLayout(buttons);
    resize(720, 620);
}

// Builds the half-year, school and recommendation pages and connects their handlers. The widgets
// stay without values until LoadEinstellungen() runs.
void TfrmEinstellungen::buildSchoolPages()
{
    // Halbjahr
    cbSchuljahr = new QComboBox(tbsHalbjahr);
    cbSchuljahr->setObjectName(QStringLiteral("cbSchuljahr"));
    cbHalbjahr = new QComboBox(tbsHalbjahr);
    cbHalbjahr->setObjectName(QStringLiteral("cbHalbjahr"));
    // The position plus one is the half-year number used everywhere else in the window.
    cbHalbjahr->addItems({QStringLiteral("1. Halbjahr"), QStringLiteral("2. Halbjahr")});
    edZeugnisdatum = new QLineEdit(tbsHalbjahr);
    edZeugnisdatum->setObjectName(QStringLiteral("edZeugnisdatum"));
    lbWochentag = new QLabel(tbsHalbjahr);
    lbWochentag->setObjectName(QStringLiteral("lbWochentag"));
    imgWarnung = new QLabel(tbsHalbjahr);
    imgWarnung->setObjectName(QStringLiteral("imgWarnung"));
    imgWarnung->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    imgWarnung->setToolTip(QStringLiteral("Das Ausgabedatum der Zeugnisse ist nicht eingetragen."));
    sgTermine = dataGrid(QStringLiteral("sgTermine"), 5, tbsHalbjahr);
    auto *hj = new QGridLayout(tbsHalbjahr);
    hj->addWidget(new QLabel(QStringLiteral("Schuljahr"), tbsHalbjahr), 0, 0);
    hj->addWidget(cbSchuljahr, 0, 1);
    hj->addWidget(cbHalbjahr, 0, 2);
    hj->addWidget(new QLabel(QStringLiteral("Datum Zeugnisausgabe"), tbsHalbjahr), 1, 0);
    hj->addWidget(edZeugnisdatum, 1, 1);
    auto *weekday = new QHBoxLayout;
    weekday->addWidget(lbWochentag);
    weekday->addWidget(imgWarnung);
    weekday->addStretch();
    hj->addLayout(weekday, 1, 2);
    hj->addWidget(sgTermine, 2, 0, 1, 4);
    hj->setColumnStretch(3, 1);
    // Both lists share one handler, because the dates belong to the pair of school year and
    // half-year.
    connect(cbSchuljahr, &QComboBox::currentIndexChanged, this, &TfrmEinstellungen::HalbjahrWechsel);
    connect(cbHalbjahr, &QComboBox::currentIndexChanged, this, &TfrmEinstellungen::HalbjahrWechsel);
    connect(edZeugnisdatum, &QLineEdit::textChanged, this, &TfrmEinstellungen::updateWeekday);
    connect(sgTermine, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Date rows are written back as dates, or emptied.
        if (FLoading || item->column() != 1 || item->row() > 2)
            return;
        // An entry that cannot be read as a date is emptied. setText() raises the signal again;
        // that second pass finds the text already in its normal form and stops.
        const QString normal = dateText(StrToDateDef(item->text().trimmed()));
        if (item->text() != normal)
            item->setText(normal);
    });

    // Schule
    cbBundesland = new QComboBox(tbsSchule);
    cbBundesland->setObjectName(QStringLiteral("cbBundesland"));
    // The empty first entry stands for a school without a state; done() does not let the window
    // close on it.
    cbBundesland->addItem(QString());
    cbBundesland->addItems(Bundeslaender);
    QStringList names;
    for (const QString &code : Bundeslaender)
        names << code + QStringLiteral(" = ") + BundeslandName(code);
    cbBundesland->setToolTip(names.join(QLatin1Char('\n')));
    lbBundesland = new QLabel(tbsSchule);
    lbBundesland->setObjectName(QStringLiteral("lbBundesland"));
    edSchulformen = new QLineEdit(tbsSchule);
    edSchulformen->setObjectName(QStringLiteral("edSchulformen"));
    edSchulformen->setReadOnly(true);
    auto *btSchulformen = new QPushButton(QStringLiteral("..."), tbsSchule);
    btSchulformen->setObjectName(QStringLiteral("btSchulformen"));
    sgSchule = dataGrid(QStringLiteral("sgSchule"), int(std::size(SchulZeilen)), tbsSchule);
    // For the value column only, since the delegate picks its editor by row and must not touch the
    // labels.
    sgSchule->setItemDelegateForColumn(1, new SchulZeilenDelegate(sgSchule));
    auto *schule = new QGridLayout(tbsSchule);
    schule->addWidget(new QLabel(QStringLiteral("Bundesland"), tbsSchule), 0, 0);
    schule->addWidget(cbBundesland, 0, 1);
    schule->addWidget(lbBundesland, 0, 2, 1, 2);
    schule->addWidget(new QLabel(QStringLiteral("Schulformen"), tbsSchule), 1, 0);
    schule->addWidget(edSchulformen, 1, 1, 1, 2);
    schule->addWidget(btSchulformen, 1, 3);
    schule->addWidget(sgSchule, 2, 0, 1, 4);
    schule->setColumnStretch(2, 1);
    connect(cbBundesland, &QComboBox::currentTextChanged, this, [this](const QString &code) {
        lbBundesland->setText(code.isEmpty() ? QString() : BundeslandName(code));
    });
    connect(btSchulformen, &QPushButton::clicked, this, &TfrmEinstellungen::SchulformenAuswahl);
    connect(sgSchule, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Code that fills the grid sets FLoading, and the other rows may hold any text, so both
        // are left out here.
        if (FLoading || item->column() != 1 || (item->row() != StufeVonZeile && item->row() != StufeBisZeile))
            return;
        // An emptied level becomes 1 in the "Von" row and 13 in the "Bis" row, the widest range.
        // The text is set only if it differs, which ends the repeated signal after one more pass.
        const QString normal = QString::number(levelOf(item->text(), item->row() == StufeVonZeile ? 1 : 13));
        if (item->text() != normal)
            item->setText(normal);
    });

    // Schulempfehlung
    auto *sle = new QGridLayout(tbsSchulempfehlung);
    sle->addWidget(ui::ownRichLabel(QStringLiteral("<b>Termine</b>"), tbsSchulempfehlung), 0, 0, 1, 2);
    // Entry 0 lands in row 1 and entry 6 in row 7; row 8 takes the second heading, so entry 7
    // moves to row 9 and entry 10 to row 12. The line with the report header follows in row 13.
    for (int i = 0; i < 11; ++i) {
        if (i == 7)
            sle->addWidget(ui::ownRichLabel(QStringLiteral("<b>Standardschulen</b>"), tbsSchulempfehlung), 8, 0, 1,
                           2);
        edSLE[i] = new QLineEdit(tbsSchulempfehlung);
        edSLE[i]->setObjectName(QLatin1String(SLEFelder[i].name));
        const int row = i < 7 ? i + 1 : i + 2;
        sle->addWidget(new QLabel(QString::fromUtf8(SLEFelder[i].label), tbsSchulempfehlung), row, 0);
        sle->addWidget(edSLE[i], row, 1);
    }
    auto *formularkopf = check(QStringLiteral("cbFormularkopf"),
                               QStringLiteral("Beim Druck Zeugniskopf auch in die SLE-Formulare einfügen"),
                               tbsSchulempfehlung);
    // Edits UserSettings.Formularkopf and has no line in checkDefs(), so loading and saving treat
    // it separately. It is in FChecks just for the lookup by name.
    FChecks.insert(QStringLiteral("cbFormularkopf"), formularkopf);
    auto *btKopf = new QPushButton(QStringLiteral("Bearbeiten"), tbsSchulempfehlung);
    btKopf->setObjectName(QStringLiteral("btZeugniskopf"));
    btKopf->setToolTip(QStringLiteral("Zeugniskopf bearbeiten"));
    // The header editor is a hook that may be unset. The button's state is decided once, here, so
    // the hook has to be installed before the window is created.
    btKopf->setEnabled(bool(ZeugniskopfEditor()));
    connect(btKopf, &QPushButton::clicked, this, [this] { ZeugniskopfBearbeiten(); });
    sle->addWidget(formularkopf, 13, 0);
    sle->addWidget(btKopf, 13, 1, Qt::AlignLeft);
    sle->setRowStretch(14, 1);
    sle->setColumnStretch(1, 1);
}

// The header editor changes the shared records directly, while this window still holds its own
// copies in the widgets. Without the transfer below, the next OK would write the old names and the
// old check box state back over the editor's result.
void TfrmEinstellungen::ZeugniskopfBearbeiten()
{
    if (!ZeugniskopfEditor())
        return;
    // The rows the editor may store, as they stand before it: only those it changed
    // are taken over, so that what was typed here in the others stays.
    const auto kopfZeile = [](int i) {
        const auto feld = SchulZeilen[i].feld;
        return feld == &TZLSchule::schulname1 || feld == &TZLSchule::schulname2 || feld == &TZLSchule::schulname3;
    };
    QHash<int, QString> vorher;
    for (int i = 0; i < int(std::size(SchulZeilen)); ++i)
        if (kopfZeile(i))
            vorher.insert(i, gSchule->*SchulZeilen[i].feld);
    const bool ohneKopfVorher = DatabaseSettings.OhneZeugniskopfSpeichern;
    ZeugniskopfEditor()(this);
    FLoading = true;
    for (auto it = vorher.cbegin(); it != vorher.cend(); ++it) {
        const QString jetzt = gSchule->*SchulZeilen[it.key()].feld;
        // Suppose the editor changed Schulname 2 while the user had typed a new Schulname 1 here:
        // row 2 is replaced, and row 1 keeps the typed text because its value in the record is the
        // same as before.
        if (jetzt != it.value())
            setRow(sgSchule, it.key(), QString::fromUtf8(SchulZeilen[it.key()].label), jetzt);
    }
    FLoading = false;
    // The box follows the editor only when the editor changed the setting; a tick made here and
    // not yet saved stays otherwise.
    if (DatabaseSettings.OhneZeugniskopfSpeichern != ohneKopfVorher)
        FChecks.value(QStringLiteral("cbOhneZeugniskopfSpeichern"))->setChecked(DatabaseSettings.OhneZeugniskopfSpeichern);
}

// Shows the dates now in gSchule. It ends with FLoading off, so it must not be called from within
// another loading section; LoadEinstellungen() finishes its own first.
void TfrmEinstellungen::fillTermine()
{
    FLoading = true;
    // In the order of TerminZeilen. The last two are texts in the record and need no conversion.
    const QString values[] = {dateText(gSchule->DatZeugniskonferenz), dateText(gSchule->DatErsterSchultagHJ),
                              dateText(gSchule->DatLetzterSchultagHJ), gSchule->Unterrichtsbeginn,
                              gSchule->Elternsprechtag};
    for (int i = 0; i < 5; ++i)
        setRow(sgTermine, i, QString::fromUtf8(TerminZeilen[i]), values[i]);
    // Without a stored issue date today's date is offered, and it is stored when the user confirms
    // with OK.
    edZeugnisdatum->setText(
        dateText(gSchule->DatZeugnisausgabe.isValid() ? gSchule->DatZeugnisausgabe : os::Clock::today()));
    FLoading = false;
    // Called directly as well, because setText() raises no signal when the date text is the same
    // as before.
    updateWeekday();
}

// Shows the weekday for a usable date and the warning sign otherwise, so exactly one of the two is
// visible. Dates up to 31.12.1899 count as not set, as does text that is no date.
void TfrmEinstellungen::updateWeekday()
{
    const QDate date = StrToDateDef(edZeugnisdatum->text().trimmed());
    const bool set = date.isValid() && date > QDate(1899, 12, 31);
    // The German locale is named explicitly, so the weekday does not depend on the computer's
    // language.
    lbWochentag->setText(set ? QLocale(QLocale::German).toString(date, QStringLiteral("dddd")) : QString());
    lbWochentag->setVisible(set);
    imgWarnung->setVisible(!set);
}

// Loads the dates of the newly chosen half-year into the shared school record, not just into the
// widgets. Dates typed for the previous half-year and not saved are replaced, and done() has to
// read the record again when the window is cancelled.
void TfrmEinstellungen::HalbjahrWechsel()
{
    if (FLoading)
        return;
    LoadSchulTermine(cbSchuljahr->currentText(), cbHalbjahr->currentIndex() + 1);
    // A default date, which depends on the state, school year and half-year, is used only if the
    // half-year has no issue date of its own. It must be set before fillTermine(), which would
    // otherwise show today.
    if (!gSchule->DatZeugnisausgabe.isValid())
        gSchule->DatZeugnisausgabe = StrToDateDef(DefaultZeugnisDatum(
            cbBundesland->currentText(), cbSchuljahr->currentText(), cbHalbjahr->currentIndex() + 1));
    fillTermine();
}

// The result of the selection goes into the read-only field and reaches the record when saving.
// For the answer "{EMPTY}" the field returns to the list in the school record.
void TfrmEinstellungen::SchulformenAuswahl()
{
    const QString chosen = DLGAuswahldatenToString(QStringLiteral("SCHULFORM"), edSchulformen->text(), true);
    edSchulformen->setText(chosen == QLatin1String("{EMPTY}") ? gSchule->schulformen : chosen);
}

// Every way of closing comes through here: OK, Abbrechen and the window's own close button.
// Returning without calling QDialog::done() leaves the window open.
void TfrmEinstellungen::done(int result)
{
    // Tested before the result is looked at, so an empty state holds the window open on cancel
    // too. A read-only database is exempt, since its pages are disabled and nothing could be
    // chosen.
    if (cbBundesland->currentText().trimmed().isEmpty() && !gProg->ReadOnly) {
        ShowMessageDialog(this, QStringLiteral("Daten unvollständig"),
                          QStringLiteral("Bitte wählen tragen Sie die Daten für \"Bundesland\" ein."),
                          QStringLiteral("W"));
        return;
    }
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        // A half-year change has loaded other dates into the school record: back to the stored ones.
        // Cancelling closes the window also when the server is gone; the record is read again
        // with the school's next reading.
        try {
            LoadSchuldaten();
        } catch (const db::Error &e) {
            // Only a lost connection is passed over; other database errors go on to the caller.
            if (!VerbindungVerloren(e))
                throw;
        }
        return;
    }
    // Saved before the window closes: a failed save leaves the choices in it for another try.
    // A read-only database: nothing could be changed, nothing is written.
    if (!gProg->ReadOnly && !SaveEinstellungen())
        return;
    QDialog::done(result);
}

QCheckBox *TfrmEinstellungen::check(const QString &name, const QString &text, QWidget *page)
{
    auto *box = new QCheckBox(text, page);
    box->setObjectName(name);
    return box;
}

// Creates a list and registers it in FChoices, which is how loading, saving and resetting reach
// it. In an editable list setCurrentText() accepts any text; in a fixed one it selects only what
// is among the items.
QComboBox *TfrmEinstellungen::choice(const QString &name, const QStringList &items, bool editable,
                                     QWidget *page)
{
    auto *box = new QComboBox(page);
    box->setObjectName(name);
    box->addItems(items);
    box->setEditable(editable);
    FChoices.insert(name, box);
    return box;
}

// Upper and lower case make no difference, so "sle" opens the recommendation page. Any other word,
// an empty one included, leads to the half-year page.
void TfrmEinstellungen::SelectPage(const QString &APage)
{
    const QString page = APage.toUpper();
    pcEinstellungen->setCurrentWidget(page == QLatin1String("SLE")            ? tbsSchulempfehlung
                                      : page == QLatin1String("SCHULE")       ? tbsSchule
                                      : page == QLatin1String("PROGRAMM")     ? tbsProgramm
                                      : page == QLatin1String("ZEUGNISDRUCK") ? tbsZeugnisdruck
                                                                              : tbsHalbjahr);
}

// Fills the widgets from the records, which are read again first. It must run before
// SaveEinstellungen(), because that takes over every box and list, and unfilled ones would
// overwrite the settings with their initial state.
void TfrmEinstellungen::LoadEinstellungen()
{
    LoadSchuldaten();
    // Another machine may have changed the shared settings since the school was opened.
    if (gProg->DBOpen)
        ReloadDBSettings();
    // Clearing and filling the year list changes its selection several times. Without the flag
    // HalbjahrWechsel() would load the dates of half-years nobody chose into the school record.
    FLoading = true;
    QStringList jahre;
    SchuljahrListe(jahre, 1999, os::Clock::today().year() + 3, true);
    cbSchuljahr->clear();
    cbSchuljahr->addItems(jahre);
    // The list is not editable and selects only existing items, so a stored year outside the
    // offered range is added. Otherwise another year would stay selected and be saved.
    if (!jahre.contains(gSchule->Schuljahr))
        cbSchuljahr->addItem(gSchule->Schuljahr);
    cbSchuljahr->setCurrentText(gSchule->Schuljahr);
    // A stored value other than 1 is shown as the second half-year.
    cbHalbjahr->setCurrentIndex(gSchule->Halbjahr == 1 ? 0 : 1);
    cbBundesland->setCurrentText(gSchule->bundesland);
    // Set directly too, since the list raises no signal when the selected state does not change.
    lbBundesland->setText(gSchule->bundesland.isEmpty() ? QString() : BundeslandName(gSchule->bundesland));
    edSchulformen->setText(gSchule->schulformen);
    for (int i = 0; i < int(std::size(SchulZeilen)); ++i) {
        const SchulZeile &z = SchulZeilen[i];
        const QString value =
            z.feld ? gSchule->*z.feld
                   : QString::number(i == StufeVonZeile ? gSchule->StufeVon : gSchule->StufeBis);
        setRow(sgSchule, i, QString::fromUtf8(z.label), value);
    }
    for (int i = 0; i < 11; ++i)
        edSLE[i]->setText(gSchule->*SLEFelder[i].feld);
    FChecks.value(QStringLiteral("cbFormularkopf"))->setChecked(UserSettings.Formularkopf);
    FLoading = false;
    // Called after FLoading was switched off, because it switches the flag on and off itself.
    fillTermine();
    for (const CheckDef &def : checkDefs())
        FChecks.value(QString::fromLatin1(def.name))->setChecked(*def.target());
    findChild<QCheckBox *>(QStringLiteral("cbRechtschreibpruefung"))
        ->setChecked(UserSettings.Rechtschreibpruefung);
    seRahmenAbstand->setValue(UserSettings.RahmenAbstand);
    // Kept within the spin box's range of 1 to 6: a stored 0 becomes 1, a 9 becomes 6.
    seRahmenBreite->setValue(qBound(1, UserSettings.RahmenBreite, 6));
    const int xywh[] = {DatabaseSettings.HintergrundbildX, DatabaseSettings.HintergrundbildY,
                        DatabaseSettings.HintergrundbildB, DatabaseSettings.HintergrundbildH};
    for (int i = 0; i < 4; ++i)
        edHintergrund[i]->setText(QString::number(xywh[i]));
    FChoices.value(QStringLiteral("cbATextEndeZeichenStr"))
        ->setCurrentText(DatabaseSettings.ATextEndeZeichenStr);
    FChoices.value(QStringLiteral("cbEntwertungszeichen"))
        ->setCurrentText(DatabaseSettings.Entwertungszeichen);
    FChoices.value(QStringLiteral("cbEntwertungszeichenNote"))
        ->setCurrentText(DatabaseSettings.EntwertungszeichenNote);
    FChoices.value(QStringLiteral("cbEntwertungszeichenText"))
        ->setCurrentText(DatabaseSettings.EntwertungszeichenText);
    // A format that is not in the list has index -1 and is shown as dd.mm.yyyy; the next OK stores
    // that.
    const int format = Datumsformate.indexOf(DatabaseSettings.Datumsformat);
    FChoices.value(QStringLiteral("cbDatumsformat"))->setCurrentIndex(format >= 0 ? format : 2);
    FChoices.value(QStringLiteral("cbAVSVStufen"))
        ->setCurrentIndex(qBound(0, DatabaseSettings.AVSVStufenFormat, 3));
    FChoices.value(QStringLiteral("cbFarbmuster"))->setCurrentIndex(qBound(0, gProg->ProgFarbID, 3));
    // The stored password is a hash: the field stays empty and is taken only when typed in.
    edPWAdmin->clear();
    // The field shows no password, so this hint is what tells the user that one exists.
    edPWAdmin->setPlaceholderText(gProg->PWAdmin.isEmpty() ? QString()
                                                           : QStringLiteral("(Kennwort gesetzt)"));
    // Leaving the field untouched keeps the stored password, because saving looks at this flag and
    // not at the empty text.
    FPWAdminChanged = false;
    FChecks.value(QStringLiteral("cbUpdateCheck"))
        ->setToolTip(QStringLiteral("Letzter Hinweis am ") +
                     gProg->DatumLastUpdateCheck.toString(QStringLiteral("dd.MM.yyyy")));
    refreshHintergrundbild();
    fillInfo();
}

// The name is read only with an open database and is empty otherwise. The delete button depends on
// whether the entry exists, not on its name. It is called after each change of the image to keep
// both in step.
void TfrmEinstellungen::refreshHintergrundbild()
{
    const QString name =
        gOptions && gProg->DBOpen
            ? gOptions->ReadDBString(QStringLiteral("ZEUGNIS"), QStringLiteral("Hintergrundbild"), QString())
            : QString();
    lbHintergrundbild->setText(name);
    btHintergrundbildLoeschen->setEnabled(
        gOptions &&
        gOptions->GetIDFromName(QStringLiteral("ZEUGNIS"), QStringLiteral("Hintergrundbild")) > 0);
}

// Counts the records and shows where the data lives. A count has three special cases: without a
// connection or without the table the cell is empty, after a database error it shows "?".
void TfrmEinstellungen::fillInfo()
{
    const struct {
        const char *label;
        const char *table;
    } counts[] = {{"Schüler", "Schueler"},
                  {"Zeugnisse", "Zeugnisse"},
                  {"Dokumente", "Dokumente"},
                  {"Einträge Notensammlung", "Notensammlung"},
                  {"Einträge Fehlzeiten", "Fehlzeiten"},
                  {"Textbausteine", "Textbausteine"}};
    // May be null; the method then still fills the labels and leaves the counts and the engine
    // line empty.
    db::Connection *c = dmData ? dmData->Connection() : nullptr;
    for (int i = 0; i < 6; ++i) {
        QString value;
        if (c) {
            // Inside the loop, so that an error in one table does not take the counts of the
            // others with it.
            try {
                if (c->tableExists(QLatin1String(counts[i].table)))
                    value = c->scalar(QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM %1")
                                          .arg(QLatin1String(counts[i].table)))
                                .toString();
            } catch (const db::Error &) {
                // Shown as "?": the count is unknown, never given as 0.
                value = QStringLiteral("?");
            }
        }
        sgInfo->setItem(i, 0, new QTableWidgetItem(QString::fromUtf8(counts[i].label)));
        sgInfo->setItem(i, 1, new QTableWidgetItem(value));
    }
    // The labels ("Einträge Notensammlung") are wider than the default column.
    sgInfo->resizeColumnToContents(0);
    const bool remote = SessionKind() == QLatin1String("R");
    lbInfoDatenbank->setText(QStringLiteral("Datenbank: ") + gProg->FAFileName);
    // A remote session shows the server and its port, as there is no local data folder to name.
    // The two buttons below appear in that case only.
    lbInfoOrt->setText(remote ? QStringLiteral("Server: ") + DBConnection.Server + QStringLiteral(" : ") +
                                    QString::number(DBConnection.Port)
                              : QStringLiteral("Datenordner: ") + QDir::toNativeSeparators(gProg->DataDir()));
    lbInfoFormulare->setText(QStringLiteral("Formularordner: ") +
                             QDir::toNativeSeparators(gProg->TemplateDir()));
    if (auto *engine = findChild<QLabel *>(QStringLiteral("lbInfoEngine")))
        engine->setText(c ? QStringLiteral("Datenbank-Engine: ") + c->engineVersion() : QString());
    btInfoSichern->setVisible(remote);
    btInfoReparieren->setVisible(remote);
}

// Returns true when the window was closed with OK and the save succeeded. With a read-only
// database OK also gives true, although nothing is written.
bool TfrmEinstellungen::execute()
{
    // The program page holds the administrator password: the gate is here, whoever opens the window.
    if (!gProg->CheckPWAdmin())
        return false;
    QString caption = QStringLiteral(" Schuldaten und Programmeinstellungen - ") + gProg->FAFileName;
    if (gProg->ReadOnly)
        caption += QStringLiteral("  (schreibgeschützt)");
    setWindowTitle(caption);
    // Disables the pages but not the buttons below them, so the window can still be closed.
    pcEinstellungen->setEnabled(!gProg->ReadOnly);
    {
        // The school's data and every page are read before the window shows.
        gProg->ShowWaitInfo(QStringLiteral("Einstellungen werden geladen"));
        // The guard hides the wait message when the block ends, also after an exception, and so
        // before the window is shown.
        const auto fertig = qScopeGuard([] { gProg->HideWaitInfo(); });
        LoadEinstellungen();
    }
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

namespace {

// The in-memory settings the dialog changes. The stores write from them, so they take
// the dialog's values for the save and get their old ones back when it fails: the
// session never runs on values the database does not hold (an emptied administrator
// password least of all).
struct SettingsInMemory {
    // The members copy the current values when the object is created, so it has to exist before
    // the first setting is changed.
    TUserSettings user = UserSettings;
    TDatabaseSettings database = DatabaseSettings;
    // A copy of the whole record, not of the pointer; restore() assigns it back into the same
    // object, so pointers to it stay valid.
    TZLSchule schule = *gSchule;
    QString pwAdmin = gProg->PWAdmin;
    int farbID = gProg->ProgFarbID;
    bool autoBackup = gProg->AutoBackup;
    bool autoUpdateCheck = gProg->AutoUpdateCheck;
    bool sound = SoundOn;
    // What is noted as stored in the database goes back together with the values. If only the
    // values returned, the two would no longer match.
    QHash<QString, QVariant> stored = DBSettingsStoredState();
    // Four fields of the current report which saving overwrites with school data. Empty when no
    // report object exists.
    std::optional<std::tuple<QString, QDate, QDate, QString>> zeugnis =
        gZeugnis ? std::optional(std::tuple(gZeugnis->Ausstellungsort, gZeugnis->Ausstellungsdatum,
                                            gZeugnis->Konferenzdatum, gZeugnis->Unterrichtsbeginn))
                 : std::nullopt;

    void restore() const
    {
        UserSettings = user;
        DatabaseSettings = database;
        *gSchule = schule;
        gProg->PWAdmin = pwAdmin;
        gProg->ProgFarbID = farbID;
        gProg->AutoBackup = autoBackup;
        gProg->AutoUpdateCheck = autoUpdateCheck;
        SoundOn = sound;
        RestoreDBSettingsStoredState(stored);
        // Both are tested: the report must exist now and must have existed when the copy was made.
        if (gZeugnis && zeugnis)
            std::tie(gZeugnis->Ausstellungsort, gZeugnis->Ausstellungsdatum, gZeugnis->Konferenzdatum,
                     gZeugnis->Unterrichtsbeginn) = *zeugnis;
    }
};

} // namespace

// Copies the widgets into the shared records and then writes those to the database. Returns false
// after an error, with the old values back in memory and the user's entries still in the widgets,
// so done() can leave the window open for another try.
bool TfrmEinstellungen::SaveEinstellungen()
{
    // Must stay the first statement: it keeps the values that are overwritten from here on.
    const SettingsInMemory before;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    gProg->ShowWaitInfo(QStringLiteral("Einstellungen und Schuldaten werden gespeichert"));
    // An untouched field is empty as well, so without the flag each save would remove the
    // password. A field emptied by the user or by Standardwerte() does remove it.
    if (FPWAdminChanged)
        gProg->PWAdmin = edPWAdmin->text();
    TZLSchule &schule = *gSchule;
    schule.Schuljahr = cbSchuljahr->currentText();
    // Position 0 is the first half-year.
    schule.Halbjahr = cbHalbjahr->currentIndex() + 1;
    schule.DatZeugnisausgabe = StrToDateDef(edZeugnisdatum->text().trimmed());
    schule.DatZeugniskonferenz = StrToDateDef(cell(sgTermine, 0));
    schule.DatErsterSchultagHJ = StrToDateDef(cell(sgTermine, 1));
    schule.DatLetzterSchultagHJ = StrToDateDef(cell(sgTermine, 2));
    schule.Unterrichtsbeginn = cell(sgTermine, 3);
    schule.Elternsprechtag = cell(sgTermine, 4);
    schule.schulformen = edSchulformen->text();
    schule.bundesland = cbBundesland->currentText();
    for (int i = 0; i < int(std::size(SchulZeilen)); ++i) {
        // The level rows have no text member and are written separately below, as numbers.
        if (SchulZeilen[i].feld)
            schule.*SchulZeilen[i].feld = cell(sgSchule, i);
    }
    schule.StufeVon = levelOf(cell(sgSchule, StufeVonZeile), 1);
    schule.StufeBis = levelOf(cell(sgSchule, StufeBisZeile), 1);
    for (int i = 0; i < 11; ++i)
        schule.*SLEFelder[i].feld = edSLE[i]->text();
    UserSettings.Formularkopf = FChecks.value(QStringLiteral("cbFormularkopf"))->isChecked();
    // The current report holds its own copies of these four values and would go on showing the old
    // place and dates.
    if (gZeugnis) {
        gZeugnis->Ausstellungsort = schule.ort;
        gZeugnis->Ausstellungsdatum = schule.DatZeugnisausgabe;
        gZeugnis->Konferenzdatum = schule.DatZeugniskonferenz;
        gZeugnis->Unterrichtsbeginn = schule.Unterrichtsbeginn;
    }
    // Writes through the addresses in checkDefs(), the hidden boxes included.
    for (const CheckDef &def : checkDefs())
        *def.target() = FChecks.value(QString::fromLatin1(def.name))->isChecked();
    UserSettings.RahmenAbstand = seRahmenAbstand->value();
    UserSettings.RahmenBreite = seRahmenBreite->value();
    int *xywh[] = {&DatabaseSettings.HintergrundbildX, &DatabaseSettings.HintergrundbildY,
                   &DatabaseSettings.HintergrundbildB, &DatabaseSettings.HintergrundbildH};
    // Text that is not a whole number gives 0: "12" is stored as 12, "12 mm" and an empty field as
    // 0.
    for (int i = 0; i < 4; ++i)
        *xywh[i] = edHintergrund[i]->text().trimmed().toInt();
    DatabaseSettings.ATextEndeZeichenStr =
        FChoices.value(QStringLiteral("cbATextEndeZeichenStr"))->currentText();
    DatabaseSettings.Entwertungszeichen =
        FChoices.value(QStringLiteral("cbEntwertungszeichen"))->currentText();
    DatabaseSettings.EntwertungszeichenNote =
        FChoices.value(QStringLiteral("cbEntwertungszeichenNote"))->currentText();
    DatabaseSettings.EntwertungszeichenText =
        FChoices.value(QStringLiteral("cbEntwertungszeichenText"))->currentText();
    DatabaseSettings.Datumsformat = FChoices.value(QStringLiteral("cbDatumsformat"))->currentText();
    DatabaseSettings.AVSVStufenFormat = FChoices.value(QStringLiteral("cbAVSVStufen"))->currentIndex();
    gProg->ProgFarbID = FChoices.value(QStringLiteral("cbFarbmuster"))->currentIndex();

    bool ok = true;
    QString failure;
    try {
        // Both stores share one transaction, and the commit is reached only when neither reported
        // an error. School data and settings therefore change together or not at all.
        db::Transaction transaction(dmData->DB());
        SaveSchuldaten();
        SaveDBSettings();
        transaction.commit();
    } catch (const db::Error &e) {
        ok = false;
        failure = e.message();
        // Memory has to follow the database, which did not take the new values.
        before.restore();
    }
    // Reached after success and after a database error alike. The wait message and cursor go
    // before the error message, which waits for the user.
    gProg->HideWaitInfo();
    QApplication::restoreOverrideCursor();
    if (!ok)
        ShowMessageDialog(
            this, QStringLiteral("Fehler beim Speichern"),
            QStringLiteral("Schuldaten und Einstellungen können nicht vollständig gespeichert werden. "
                           "Es wurde nichts geändert.<br><br>") +
                MsgText(failure),
            QStringLiteral("W"), QStringLiteral("signal"));
    return ok;
}

// Changes the widgets only; the values are stored with OK, and cancelling drops them. Entries
// without a recommended value keep their present state, as do the background image, the
// cancellation marks and the school data.
void TfrmEinstellungen::Standardwerte()
{
    if (ShowQuestionDialog(
            this, QStringLiteral("Einstellungen zurücksetzen"),
            QStringLiteral("Alle Einstellungen werden auf die empfohlenen Standardwerte zurückgesetzt."),
            QStringLiteral("Einstellungen zurücksetzen"), QStringLiteral("Abbrechen")) != 1)
        return;
    for (const CheckDef &def : checkDefs())
        if (def.standard)
            FChecks.value(QString::fromLatin1(def.name))->setChecked(*def.standard);
    edPWAdmin->clear();
    // clear() does not raise textEdited, so the flag is set here. The next OK then removes the
    // administrator password.
    FPWAdminChanged = true;
    // The numbers are positions in the lists: dd.mm.yyyy, "A...E" and "Farbmuster 1".
    FChoices.value(QStringLiteral("cbDatumsformat"))->setCurrentIndex(2);
    FChoices.value(QStringLiteral("cbAVSVStufen"))->setCurrentIndex(3);
    FChoices.value(QStringLiteral("cbFarbmuster"))->setCurrentIndex(0);
    seRahmenBreite->setValue(1);
    seRahmenAbstand->setValue(8);
}

// Stores the chosen image in the database at once, without waiting for OK, so cancelling the
// window does not take it back.
void TfrmEinstellungen::HintergrundbildAuswahl()
{
    // Static: the folder is remembered for later openings of the window until the program ends.
    static QString lastFolder;
    QStringList patterns;
    // The filter is built from the formats this Qt installation can read, "*.png" for example, so
    // it follows the installed image plugins.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString file = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("Bilddatei öffnen"), lastFolder,
               QStringLiteral("Bilddateien (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')});
    // An empty name means the dialog was cancelled. A typed name that is no existing file ends
    // here as well, before anything is written.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    lastFolder = QFileInfo(file).absolutePath();
    gOptions->WriteDBFileToBLB(QStringLiteral("ZEUGNIS"), QStringLiteral("Hintergrundbild"), file);
    // The image is read back from the database into the run folder, and the setting points to that
    // copy instead of the user's own file.
    if (const QString ordner = ZLRunDir(); !ordner.isEmpty())
        DatabaseSettings.HintergrundbildDatei =
            gOptions->ReadDBBLBToFile(QStringLiteral("ZEUGNIS"), QStringLiteral("Hintergrundbild"),
                                      QStringLiteral("ZLS_KV7_Hintergrundbild.xxx"), ordner);
    refreshHintergrundbild();
}

// Takes effect at once, as choosing an image does. The path is cleared as well, so the running
// session no longer refers to the deleted image.
void TfrmEinstellungen::HintergrundbildLoeschen()
{
    gOptions->DeleteEinstellung(QStringLiteral("ZEUGNIS"), QStringLiteral("Hintergrundbild"));
    DatabaseSettings.HintergrundbildDatei.clear();
    ShowMessageDialog(this, QStringLiteral("Hintergrundbild wurde gelöscht"), QString(), QStringLiteral("I"),
                      QStringLiteral("Signal"));
    refreshHintergrundbild();
}

// Looks for the text in three places in turn: the database, the file Lernfelder.txt in the
// database folder, then the built-in pattern. Once a text is confirmed in the editor it is stored
// in the database and comes first from then on; an emptied one leads back to the file or the
// pattern.
void TfrmEinstellungen::Lernfelder()
{
    QString text = gOptions->ReadDBTXT(QStringLiteral("LERNFELDER"), QStringLiteral("LF-Liste"), QString());
    if (text.isEmpty()) {
        // Written by hand, often in the Windows code page.
        QFile file(QDir(dmData->GetDBDir()).filePath(QStringLiteral("Lernfelder.txt")));
        if (file.open(QIODevice::ReadOnly))
            text = DecodeTextFile(file.readAll());
    }
    if (text.isEmpty())
        text = lernfelderVorgabe();
    // The editor returns its text; it is stored at once.
    TfrmZLTextFileEditor editor(this);
    // Cancelling the editor writes nothing, so a text taken from the file or the pattern does not
    // reach the database just by being looked at.
    if (editor.Execute(QString(), text))
        gOptions->WriteDBTXT(QStringLiteral("LERNFELDER"), QStringLiteral("LF-Liste"), editor.Text());
}

// Opens the window on the wanted page and waits until it is closed. The page is chosen before
// execute(), which loads the values without changing the selected page. The window lives on the
// stack and is gone when the function returns.
bool OpenEinstellungen(QWidget *AOwner, const QString &APage)
{
    TfrmEinstellungen window(AOwner);
    window.SelectPage(APage);
    return window.execute();
}
