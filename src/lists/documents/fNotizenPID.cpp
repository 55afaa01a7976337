/*
 * Shows the notes of one pupil in an editable grid, where they can be added, changed, deleted,
 * printed and exported. Execute runs the dialog, Open prepares the controls and DataLoad reads the
 * rows; an edit marks its row, and DataWrite stores the marked rows in one transaction. FGelesen
 * keeps the notes as read or last stored, as the base a later save is compared with. A change of
 * filter or order writes first and then loads, because loading empties the grid. FLoading keeps
 * changes made by code from being taken for the user's.
 */
#include "lists/documents/fNotizenPID.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Gefragte.h"
#include "core/PrintSelection.h"
#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLRTFMessageWPT.h"
#include "lists/FormularPrint.h"
#include "lists/documents/ZLDokument.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/formats/SheetWriter.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Grid columns. ColNr is hidden and holds the record number, empty for a row not stored yet; its
// mark value, 0 or 1, tells whether the row has to be written.
enum Spalte { ColNr = 0, ColDatum = 1, ColNotiz = 2, ColKategorie = 3 };

// Whether the pupil's data panel is shown. The value is shared by the windows of this class and
// lasts until the program ends; the reference lets Execute write it.
bool &personalSichtbar()
{
    static bool visible = true;
    return visible;
}

// Folder of the last export, empty until the first one; ExcelExport then starts in the user's
// documents folder.
QString &exportOrdner()
{
    static QString folder;
    return folder;
}


// Row 0 is the heading. With four grid rows, 1 to 3 pass, while 0, 4 and the -1 of a missing
// selection do not.
bool istDatenzeile(const ui::StringGridModel *g, int row)
{
    return row > 0 && row < g->gridRows();
}

} // namespace

// Builds the controls, menus and connections once; nothing is read from the database until Open is
// called with a pupil.
TfrmNotizenPID::TfrmNotizenPID(TZLDokumente &service, QWidget *parent) : QDialog(parent), FService(service)
{
    setObjectName(QStringLiteral("frmNotizenPID"));
    setWindowTitle(QStringLiteral(" Dokumentensammlung"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    auto button = [this](const char *name, const QString &text, const QString &hint = QString()) {
        return ZLButtonOhneEnter(text, QLatin1String(name), this, hint);
    };

    pnlTop = new QFrame(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    // DataLoad colours this bar through its palette, which shows only if the frame fills its own
    // background.
    pnlTop->setAutoFillBackground(true);
    lbBild = new QLabel(QStringLiteral("\u2630"), pnlTop);
    lbBild->setObjectName(QStringLiteral("lbBild"));
    lbBild->setCursor(Qt::PointingHandCursor);
    lbBild->setToolTip(QStringLiteral("Schülerdaten ein-/ausblenden"));
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release on it.
    lbBild->installEventFilter(this);
    lbName = ZLTitleLabel(QString(), QStringLiteral("lbName"), 1.4, pnlTop);
    lbName->setStyleSheet(QStringLiteral("color: white;"));
    lbBild->setStyleSheet(QStringLiteral("color: white;"));
    lbBild->setFont(lbName->font());
    btVorher = button("btVorher", QStringLiteral("vorheriger Schüler"));
    btNaechster = button("btNaechster", QStringLiteral("nächster Schüler"));
    btSuchen = button("btSuchen", QStringLiteral("Suchen"));
    auto *top = new QHBoxLayout(pnlTop);
    top->addWidget(lbBild);
    top->addWidget(lbName, 1);
    top->addWidget(btVorher);
    top->addWidget(btNaechster);
    top->addWidget(btSuchen);
    lbPersonal = new QLabel(this);
    lbPersonal->setObjectName(QStringLiteral("lbPersonal"));
    // The panel shows stored pupil data; as plain text, characters that look like markup appear as
    // they were typed.
    lbPersonal->setTextFormat(Qt::PlainText);
    lbPersonal->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbPersonal->setMargin(6);

    cbKategorie = new QComboBox(this);
    cbKategorie->setObjectName(QStringLiteral("cbKategorie"));
    cbKategorie->setMinimumContentsLength(18);
    rbDatum = new QRadioButton(QStringLiteral(" Datum"), this);
    rbDatum->setObjectName(QStringLiteral("rbDatum"));
    // Set before the toggled signals are connected further down, so this starts no load.
    rbDatum->setChecked(true);
    rbKategorie = new QRadioButton(QStringLiteral(" Kategorie"), this);
    rbKategorie->setObjectName(QStringLiteral("rbKategorie"));
    btNeu = button("btNeu", QStringLiteral(" Neue Notiz"));
    btSave = button("btSave", QStringLiteral(" Speichern"));
    btDelete = button("btDelete", QStringLiteral(" Löschen"), QStringLiteral("Aktuellen Eintrag löschen"));
    btPrint = button("btPrint", QStringLiteral("Notiz drucken"));
    btHilfe = button("btHilfe", QStringLiteral("Hilfe"));
    btClose = button("btClose", QStringLiteral("Schließen"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(btHilfe);
    auto *lbFilter = new QLabel(QStringLiteral("Kategorie:"), this);
    lbFilter->setObjectName(QStringLiteral("lbFilter"));
    bar->addWidget(lbFilter);
    bar->addWidget(cbKategorie);
    auto *lbSort = new QLabel(QStringLiteral("Sortieren nach"), this);
    lbSort->setObjectName(QStringLiteral("lbSort"));
    bar->addWidget(lbSort);
    bar->addWidget(rbDatum);
    bar->addWidget(rbKategorie);
    bar->addStretch(1);
    bar->addWidget(btNeu);
    bar->addWidget(btSave);
    bar->addWidget(btDelete);
    bar->addWidget(btPrint);

    sgNotizen = new ui::StringGrid(this);
    sgNotizen->setObjectName(QStringLiteral("sgNotizen"));
    sgNotizen->setWordWrap(true);
    ui::StringGridModel *g = sgNotizen->grid();
    g->setGridSize(1, 4);
    // One heading row and two fixed columns, number and date. Fixed cells are not edited in place,
    // which is why the date has its own input in DatumAendern.
    g->setFixed(1, 2);
    g->setRowCells(0, {QStringLiteral("Nr."), QStringLiteral("Datum"), QStringLiteral("Notiz"), QStringLiteral("Kategorie")});
    g->setColumnEditor(ColNotiz, ui::StringGridModel::Editor::Line);
    sgNotizen->setGridColumnHidden(ColNr, true);
    sgNotizen->horizontalHeader()->setStretchLastSection(false);
    // The normal way into a cell. NeueNotiz widens the triggers for quick typing, and DataWrite
    // sets them back to these two.
    sgNotizen->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    sgNotizen->setContextMenuPolicy(Qt::CustomContextMenu);

    lbDatum = new QLabel(this);
    lbDatum->setObjectName(QStringLiteral("lbDatum"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The clock shows minutes, so with ten seconds between two ticks it lags by no more than that.
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, &TfrmNotizenPID::UhrzeitZeigen);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lbDatum);
    bottom->addStretch(1);
    bottom->addWidget(btClose);
    auto *body = new QHBoxLayout;
    body->addWidget(lbPersonal);
    body->addWidget(sgNotizen, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlTop);
    layout->addLayout(bar);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    resize(900, 600);

    // The print button's menu; the notes' menu ends with the same two entries.
    const auto druckEintraege = [this](QMenu *menu) {
        menu->addAction(QStringLiteral("Drucken einzelne Notiz"), this, &TfrmNotizenPID::PrintEinzeln);
        menu->addAction(QStringLiteral("Drucken Liste mit allen Notizen"), this, &TfrmNotizenPID::PrintListe);
    };
    pmnuDruck = new QMenu(this);
    pmnuDruck->setObjectName(QStringLiteral("pmnuDruck"));
    druckEintraege(pmnuDruck);

    pmnuNotizen = new QMenu(this);
    pmnuNotizen->setObjectName(QStringLiteral("pmnuNotizen"));
    pmnuNotizen->addAction(QStringLiteral("Neue Notiz einfügen"), this, &TfrmNotizenPID::NeueNotiz);
    pmnuNotizen->addAction(QStringLiteral("Datum der aktuellen Notiz ändern..."), this, &TfrmNotizenPID::DatumAendern);
    pmnuNotizen->addAction(QStringLiteral("Ausgewählte Notiz löschen"), this, &TfrmNotizenPID::NotizLoeschen);
    pmnuNotizen->addAction(QStringLiteral("Alle Notizen des Schülers löschen"), this,
                           &TfrmNotizenPID::AlleNotizenLoeschen);
    pmnuNotizen->addSeparator();
    druckEintraege(pmnuNotizen);
    pmnuNotizen->addSeparator();
    pmnuNotizen->addAction(QStringLiteral("Kopieren"), this, [this] { sgNotizen->copyToClipboard(); });
    pmnuNotizen->addAction(QStringLiteral("Einfügen"), this, [this] {
        // Without a current row, or with the heading as current row, pasting starts at row 1. In a
        // grid that has only its heading, no cell is selected first.
        const int row = qMax(1, sgNotizen->currentGridRow());
        if (row < sgNotizen->grid()->gridRows())
            sgNotizen->setCurrentCell(row, ColNotiz);
        sgNotizen->pasteFromClipboard();
        Layout();
    });
    pmnuNotizen->addAction(QStringLiteral("Alle Notizen als Excel-Tabelle (*.xlsx) speichern..."), this,
                           &TfrmNotizenPID::ExcelExport);
    pmnuNotizen->addAction(QStringLiteral("Alle Notizen in Windows-Zwischenablage kopieren"), this,
                           &TfrmNotizenPID::AlleInZwischenablage);
    pmnuNotizen->addSeparator();
    pmnuNotizen->addAction(QStringLiteral("Schrift vergrößern"), this, [this] {
        setFont(FFontSize + 2);
        Layout();
    });
    pmnuNotizen->addAction(QStringLiteral("Schrift verkleinern"), this, [this] {
        setFont(FFontSize - 2);
        Layout();
    });
    pmnuNotizen->addAction(QStringLiteral("Tabellenzeile vergrößern"), this, [this] {
        // The view does not count the heading, so grid row 1 is row 0 for setRowHeight and
        // rowHeight.
        const int row = sgNotizen->currentGridRow();
        if (istDatenzeile(sgNotizen->grid(), row))
            sgNotizen->setRowHeight(row - 1, sgNotizen->rowHeight(row - 1) + 200);
    });
    pmnuNotizen->addAction(QStringLiteral("Zeilenhöhen anpassen"), this, &TfrmNotizenPID::Layout);
    pmnuNotizen->addAction(QStringLiteral("Schülerdaten ein-/ausblenden"), this,
                           [this] { lbPersonal->setVisible(!lbPersonal->isVisible()); });

    connect(sgNotizen, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmnuNotizen->popup(sgNotizen->viewport()->mapToGlobal(p)); });
    connect(g, &ui::StringGridModel::cellEdited, this, [this](int row, int) { markChanged(row); });
    // A click is enough to enable the button, even without a change; DataWrite then returns 0
    // because FChanged is not set.
    connect(sgNotizen, &QAbstractItemView::clicked, this, [this] { btSave->setEnabled(true); });
    // The number and the date are fixed columns, drawn by the row header: a double
    // click on a row's date there changes it.
    connect(sgNotizen->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        // Header sections count from 0 without the heading: section 0 is grid row 1. The row is
        // made current first because DatumAendern works on the current row.
        sgNotizen->setCurrentCell(section + sgNotizen->grid()->fixedRows(), ColNotiz);
        DatumAendern();
    });
    connect(btNeu, &QPushButton::clicked, this, &TfrmNotizenPID::NeueNotiz);
    connect(btSave, &QPushButton::clicked, this, &TfrmNotizenPID::DataWrite);
    connect(btDelete, &QPushButton::clicked, this, &TfrmNotizenPID::NotizLoeschen);
    // Writing before the menu opens gives new notes their number, without which PrintEinzeln
    // refuses them, and brings the latest typing into the table that PrintListe queries.
    connect(btPrint, &QPushButton::clicked, this, [this] {
        DataWrite();
        pmnuDruck->popup(btPrint->mapToGlobal(QPoint(0, btPrint->height())));
    });
    connect(btHilfe, &QPushButton::clicked, this,
            [] { ShowRTFMessage(QStringLiteral("RFT_InfoNotizen"), QStringLiteral(" Hilfe")); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    // Shared by the filter box and the two sort buttons. The order matters: DataLoad clears the
    // rows, so typing has to be written before it.
    auto neuLaden = [this] {
        if (FLoading)
            return;
        DataWrite();
        DataLoad();
    };
    connect(cbKategorie, &QComboBox::currentIndexChanged, this, neuLaden);
    // Switching the order toggles both radio buttons. Reacting only to the one that goes on gives
    // one reload instead of two.
    connect(rbDatum, &QRadioButton::toggled, this, [neuLaden](bool on) {
        if (on)
            neuLaden();
    });
    connect(rbKategorie, &QRadioButton::toggled, this, [neuLaden](bool on) {
        if (on)
            neuLaden();
    });
}

// Sets the grid's font. A size outside 6 to 60 falls back to 11, which also covers a setting
// without a usable value; shrinking from 6 asks for 4 and therefore ends at 11.
void TfrmNotizenPID::setFont(int pointSize)
{
    FFontSize = pointSize < 6 || pointSize > 60 ? 11 : pointSize;
    QFont f = sgNotizen->font();
    f.setPointSize(FFontSize);
    sgNotizen->setFont(f);
}

// Fills the filter box and selects the category the service still holds from before. If that
// category is no longer in the list, the choice falls back to index 0, which DataLoad reads as no
// filter.
void TfrmNotizenPID::fillKategorien()
{
    QStringList kategorien;
    FService.DatenfeldToStrings(QStringLiteral("Kategorie"), kategorien, QStringLiteral("<Alle Kategorien>"));
    const QSignalBlocker block(cbKategorie);
    cbKategorie->clear();
    cbKategorie->addItems(kategorien);
    const int i = FService.AKategorie.isEmpty() ? -1 : kategorien.indexOf(FService.AKategorie);
    cbKategorie->setCurrentIndex(i > 0 ? i : (kategorien.isEmpty() ? -1 : 0));
}

// Prepares the window for a pupil without showing it. FLoading is raised while the controls are
// filled, so their signals start no load of their own. The one DataLoad comes last because it
// takes the filter from the filled category box.
void TfrmNotizenPID::Open(int aSID)
{
    FSID = aSID;
    FDID = -1;
    UhrzeitZeigen();
    Timer1->start();
    FLoading = true;
    fillKategorien();
    setFont(UserSettings.SGNotizenFontSize);
    lbPersonal->setVisible(personalSichtbar());
    FLoading = false;
    DataLoad();
    HideNavigation = true;
    btVorher->hide();
    btNaechster->hide();
    btSuchen->hide();
}

void TfrmNotizenPID::UhrzeitZeigen()
{
    const QDateTime jetzt = os::Clock::now();
    // The German locale is named outright, so the weekday appears in German whatever the system is
    // set to.
    const QLocale de(QLocale::German, QLocale::Germany);
    lbDatum->setText(de.toString(jetzt.date(), QStringLiteral("dddd  d.M.yyyy")) + QStringLiteral("     ") +
                     jetzt.time().toString(QStringLiteral("hh:mm")) + QStringLiteral(" Uhr"));
}

// Shows the window for a pupil. The font size and the state of the data panel are remembered only
// when the window is closed by its button; Escape and the close box leave them as they were.
bool TfrmNotizenPID::Execute(int aSID)
{
    Open(aSID);
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    if (ok) {
        UserSettings.SGNotizenFontSize = FFontSize;
        // isHidden is asked, not isVisible: once the dialog has closed its children are no longer
        // visible, though the panel itself was not hidden.
        personalSichtbar() = !lbPersonal->isHidden();
    }
    return ok;
}

// Reads the pupil's head data and notes anew. The rows in the grid are dropped, so callers that
// want to keep unsaved typing run DataWrite first. FLoading is up during the filling, which makes
// markChanged ignore the new cells.
void TfrmNotizenPID::DataLoad()
{
    FLoading = true;
    ui::StringGridModel *g = sgNotizen->grid();
    // If the pupil can't be loaded, title and data panel keep their previous content, and the
    // notes are still read by FSID.
    if (LoadSchueler(FSID, FService.DB()) && gSchueler) {
        const TZLSchueler &s = *gSchueler;
        lbName->setText(QStringLiteral("Notizen zu ") + s.Vorname + QLatin1Char(' ') + s.Name + QStringLiteral("   ") +
                        s.Klasse);
        auto f = [&s](const char *name, const QString &cr = QString()) {
            return s.GetFieldText(QLatin1String(name), QString(), cr);
        };
        lbPersonal->setText(f("Anschrift", QStringLiteral("\r\n")) + QStringLiteral("\r\nTel. ") + s.Telefon +
                            QStringLiteral("\r\n\r\nGeburtstag ") + f("Geburtsdatum") + QStringLiteral("  (") +
                            f("Alter") + QStringLiteral(")   Zugang ") + f("Zugangdatum") + QStringLiteral("\r\n\r\n") +
                            f("EB1", QStringLiteral("\r\n")) + QStringLiteral("\r\n") + f("EB2", QStringLiteral("\r\n")));
        QPalette p = pnlTop->palette();
        // "M" gives a blue bar; other values, an empty one included, give a red one.
        p.setColor(QPalette::Window, s.Geschlecht == QLatin1String("M") ? QColor(0, 128, 192) : QColor(255, 0, 0));
        pnlTop->setPalette(p);
    }
    // The choice is kept in the service, where PrintListe and NeueNotiz pick it up, and
    // fillKategorien when the window is opened again.
    FService.AKategorie = cbKategorie->currentIndex() > 0 ? cbKategorie->currentText() : QString();

    g->clearDataRows();
    g->setGridSize(1, 4);
    QString sql = QStringLiteral("SELECT ID, DatumE, Bemerkung, Daten, Kategorie FROM Dokumente "
                                 "WHERE PID=:PID AND Typ=:TypNTZ");
    // The values are bound as parameters, so a category containing an apostrophe needs no
    // escaping.
    db::Params p{{QStringLiteral("PID"), FSID}, {QStringLiteral("TypNTZ"), QStringLiteral("NOTIZ")}};
    if (!FService.AKategorie.isEmpty()) {
        sql += QStringLiteral(" AND (Kategorie=:Kategorie)");
        p.insert(QStringLiteral("Kategorie"), FService.AKategorie);
    }
    // The number as last sort key gives notes of the same day a fixed order, the higher number
    // first.
    sql += rbKategorie->isChecked() ? QStringLiteral(" ORDER BY Kategorie, DatumE DESC, ID DESC")
                                    : QStringLiteral(" ORDER BY DatumE DESC, ID DESC");
    FGelesen.clear();
    try {
        db::Rows q = FService.DB().query(sql, p);
        while (q.next()) {
            // Remembers the columns as they stand in the table; DataWrite hands this record to
            // UpdateNotiz as the state the user started from.
            TZLDokument gelesen;
            gelesen.ID = q.value(0).toInt();
            gelesen.PID = FSID;
            gelesen.Typ = QStringLiteral("NOTIZ");
            gelesen.DatumE = q.value(1).toDate();
            gelesen.Bemerkung = q.value(2).toString();
            gelesen.Kategorie = q.value(4).toString();
            FGelesen.insert(gelesen.ID, gelesen);
            // A note with an empty remark shows the text taken from Daten instead. FGelesen keeps
            // the empty remark, since it has to match the table and not the display.
            QString text = q.value(2).toString();
            if (text.isEmpty())
                text = DokumentText(q.value(3).toByteArray());
            const int row = g->gridRows();
            g->insertGridRow(row);
            g->setRowCells(row, {q.value(0).toString(), DokumentDatumText(q.value(1).toDate()), text, q.value(4).toString()});
        }
    } catch (const db::Error &e) {
        // The general error message appears only when the failure was not already reported as a
        // lost connection.
        if (!VerbindungVerlorenMelden(this, e, QStringLiteral("Die Notizen werden nicht angezeigt.")))
            ShowMessageDialog(this, QStringLiteral("Fehler 301"),
                              QStringLiteral("Fehler 301: Dokumente konnte nicht gelesen werden.<br>Bitte führen Sie die "
                                             "Reparaturfunktion aus (Datei>Datensicherung>Reparieren)."),
                              QStringLiteral("I"), QStringLiteral("signal"));
        // Rows read before the error are removed too, so a partly read list is not mistaken for
        // the whole one.
        g->clearDataRows();
    }
    // A freshly read list has nothing to save, so marks, flag and button are all reset.
    g->clearMarks();
    FChanged = false;
    FLoading = false;
    Layout();
    btSave->setEnabled(false);
}

// Fits column widths and row heights to the content. It runs after loading, saving, pasting and a
// change of font, and undoes row heights enlarged by hand.
void TfrmNotizenPID::Layout()
{
    // An open editor is closed first, so that its text is in the cell when the sizes are measured.
    sgNotizen->commitEdit();
    // The choices of the category column are rebuilt from the filter box on each run, so
    // categories that DataWrite has just added there are offered here as well.
    sgNotizen->grid()->setColumnEditor(ColKategorie, ui::StringGridModel::Editor::EditableCombo, [this] {
        QStringList items;
        for (int i = 0; i < cbKategorie->count(); ++i)
            items << cbKategorie->itemText(i);
        return items;
    }());
    sgNotizen->resizeColumnsToContents();
    for (int c : {ColDatum, ColKategorie})
        sgNotizen->setGridColumnWidth(c, sgNotizen->gridColumnWidth(c) + 20);
    // The horizontal header counts without the two fixed columns: grid column 2, the note, is
    // section 0. It takes the width the others leave.
    sgNotizen->horizontalHeader()->setSectionResizeMode(ColNotiz - 2, QHeaderView::Stretch);
    sgNotizen->setGridColumnHidden(ColNr, true);
    sgNotizen->setGridColumnWidth(ColNr, 0);
    sgNotizen->setFixedRowHeight(0, 22);
    sgNotizen->resizeRowsToContents();
    // No row becomes higher than the window allows: at a height of 600 the limit is 568. The lower
    // bound of 40 keeps rows readable in a very small window.
    const int highest = qMax(40, height() - 22 - 10);
    for (int r = 0; r < sgNotizen->model()->rowCount(); ++r)
        if (sgNotizen->rowHeight(r) > highest)
            sgNotizen->setRowHeight(r, highest);
}

// Notes that a row has to be written. The grid calls it after an edit in a cell; code that sets
// cells itself, such as DatumAendern and NeueNotiz, sets mark and flag on its own.
void TfrmNotizenPID::markChanged(int row)
{
    if (FLoading || !istDatenzeile(sgNotizen->grid(), row))
        return;
    sgNotizen->grid()->setMarkValue(row, ColNr, 1);
    FChanged = true;
    btSave->setEnabled(true);
}

// Stores the marked rows and returns how many were written, 0 if nothing was changed or the
// database failed. Rows the service refuses stay marked and are reported together at the end.
int TfrmNotizenPID::DataWrite()
{
    // Has to come before the test of FChanged: text still in an open editor sets the flag only
    // when it is committed.
    sgNotizen->commitEdit();
    ui::StringGridModel *g = sgNotizen->grid();
    if (!FChanged || g->gridRows() < 2)
        return 0;
    int handled = 0;
    QStringList neueKategorien;
    QList<int> abgelehnt; // rows another machine changed or deleted meanwhile
    QList<int> geschrieben;
    TSatzErgebnis nicht;
    try {
        db::Transaction tx(FService.DB());
        for (int row = 1; row < g->gridRows(); ++row) {
            if (g->markValue(row, ColNr) == 0)
                continue;
            bool number = false;
            int id = g->cell(row, ColNr).toInt(&number);
            // A failed toInt gives 0, which would pass for an existing note below; a row without a
            // number needs -1 to be inserted.
            if (!number)
                id = -1;
            const QDate datum = StrToDateDef(g->cell(row, ColDatum));
            const QString text = g->cell(row, ColNotiz).trimmed();
            // The category is stored in the form DokumentKategorie returns, and the cell is
            // corrected to match, so that grid and table agree.
            QString kategorie = DokumentKategorie(g->cell(row, ColKategorie));
            if (kategorie != g->cell(row, ColKategorie))
                g->setCell(row, ColKategorie, kategorie);
            // A row without text is passed over: it is neither inserted nor updated, and it does
            // not count in the result.
            if (!text.isEmpty()) {
                // An existing note keeps its due date, editor and designation; only what
                // was changed here is written, over the note as read.
                TSatzErgebnis grund;
                // Without a number a note is inserted with a designation made from its category,
                // "Notiz Eltern" for "Eltern", and no due date. With a number it is updated
                // against the state in FGelesen, or against a fresh load if that number isn't kept
                // there.
                const int stored = id < 0 ? FService.SaveNotiz(-1, FSID, QStringLiteral("Notiz ") + kategorie, text,
                                                               kategorie, datum, QDate(), 0, &grund)
                                          : FService.UpdateNotiz(id, FGelesen.value(id, FService.ADokument_Load(id)),
                                                                 datum, text, kategorie, grund);
                if (stored >= 0) {
                    // The new number goes into the row at once, so the next save updates this note
                    // instead of inserting it a second time.
                    g->setCell(row, ColNr, QString::number(stored));
                    geschrieben << row;
                    ++handled;
                } else {
                    abgelehnt << row;
                    // One message serves all refused rows: status and reason are those of the last
                    // one, while the column names are gathered from all of them without repeats.
                    nicht.status = grund.status;
                    nicht.Grund = grund.Grund;
                    for (const QString &spalte : std::as_const(grund.Spalten))
                        if (!nicht.Spalten.contains(DokumentSpaltenName(spalte)))
                            nicht.Spalten << DokumentSpaltenName(spalte);
                }
            }
            // Collected here and added to the box after the commit; the second test keeps a
            // category used in several rows from being added twice.
            if (!kategorie.isEmpty() && cbKategorie->findText(kategorie) < 0 && !neueKategorien.contains(kategorie))
                neueKategorien << kategorie;
        }
        tx.commit();
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Notizen nicht gespeichert"),
                          QStringLiteral("Die Notizen konnten nicht gespeichert werden:<br>") + MsgText(e.message()),
                          QStringLiteral("W"));
        // Marks and FChanged are left as they were, so the rows stay in the grid, still due for
        // saving.
        return 0;
    }
    {
        // If the box was empty, the first added entry would become current and its signal would
        // start another write and load in the middle of this one.
        const QSignalBlocker block(cbKategorie);
        cbKategorie->addItems(neueKategorien);
    }
    g->clearMarks();
    // What is stored now is what the next save goes over: a refused row was said
    // once, and saved again its typing goes over the note as it stands now.
    for (int row : std::as_const(abgelehnt)) {
        g->setMarkValue(row, ColNr, 1);
        const TZLDokument jetzt = FService.ADokument_Load(g->cell(row, ColNr).toInt());
        if (jetzt.ID >= 0)
            FGelesen.insert(jetzt.ID, jetzt);
    }
    // Stored rows become the new base for comparison. With the old state kept, the next save of
    // such a row would take this window's own change for one made elsewhere.
    for (int row : std::as_const(geschrieben)) {
        TZLDokument d;
        d.ID = g->cell(row, ColNr).toInt();
        d.PID = FSID;
        d.Typ = QStringLiteral("NOTIZ");
        d.DatumE = StrToDateDef(g->cell(row, ColDatum));
        d.Bemerkung = g->cell(row, ColNotiz).trimmed();
        d.Kategorie = g->cell(row, ColKategorie);
        FGelesen.insert(d.ID, d);
    }
    FChanged = !abgelehnt.isEmpty();
    Layout();
    // Ends the quick typing mode that NeueNotiz switched on.
    sgNotizen->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    btSave->setEnabled(FChanged);
    if (!abgelehnt.isEmpty()) {
        // For a vanished note the service may give no reason; the message then gets a text of its
        // own.
        if (nicht.status == TSatzSchreiben::Fehlt && nicht.Grund.isEmpty())
            nicht.Grund = QStringLiteral("Eine Notiz wurde inzwischen an einem anderen Arbeitsplatz gel\u00F6scht.");
        SatzKonfliktMelden(this, nicht);
    }
    return handled;
}

// Puts an empty row at the top, dated today and carrying the category being filtered, so the note
// still belongs to the list after a reload. It gets its number when DataWrite stores it.
void TfrmNotizenPID::NeueNotiz()
{
    // Text in an open editor is committed to its row before the insertion moves the rows down by
    // one.
    sgNotizen->commitEdit();
    // With all triggers on, merely moving to a cell opens its editor.
    sgNotizen->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ui::StringGridModel *g = sgNotizen->grid();
    g->insertGridRow(1);
    g->setRowCells(1, {QString(), DokumentDatumText(os::Clock::today()), QString(), FService.AKategorie});
    // Marked by hand, because filling cells from code is not an edit by the user.
    g->setMarkValue(1, ColNr, 1);
    FChanged = true;
    // Row 0 of the view is the new grid row 1; the extra height leaves room for typing a longer
    // text.
    sgNotizen->setRowHeight(0, 250);
    sgNotizen->setGridColumnHidden(ColNr, true);
    sgNotizen->setCurrentCell(1, ColNotiz);
    btSave->setEnabled(true);
    sgNotizen->setFocus();
    // Callers may use Open without showing the window; the editor is opened only when the window
    // is on screen.
    if (isVisible())
        sgNotizen->edit(g->cellIndex(1, ColNotiz));
}

// Deletes the current note after a question. Without a selected data row nothing happens.
void TfrmNotizenPID::NotizLoeschen()
{
    ui::StringGridModel *g = sgNotizen->grid();
    const int row = sgNotizen->currentGridRow();
    if (!istDatenzeile(g, row))
        return;
    bool number = false;
    int id = g->cell(row, ColNr).toInt(&number);
    if (!number)
        id = -1;
    // Answer 1 is the first button; with another answer the note stays.
    if (ShowQuestionDialog(this, QStringLiteral("Notiz löschen"),
                           QStringLiteral("Möchten Sie die ausgewählte Notiz \"") + g->cell(row, ColNr) +
                               QStringLiteral("\" löschen?"),
                           QStringLiteral("Notiz löschen"), QStringLiteral("Abbrechen")) != 1)
        return;
    // The question was asked here: the service deletes without a second one.
    FService.DeleteID(id, id >= 0);
    // Only this row leaves the grid. There is no reload, so unsaved typing in other rows is kept.
    g->removeGridRow(row);
}

// Deletes the pupil's notes after one question. The helper gets the ways to fetch the numbers, to
// ask and to delete, and the numbers it passes to the last step are the ones it asked about.
void TfrmNotizenPID::AlleNotizenLoeschen()
{
    const QString name = gSchueler ? gSchueler->Vorname + QLatin1Char(' ') + gSchueler->Name : QString();
    // What the question counts is what is deleted: a note saved meanwhile elsewhere is not.
    const int n = GezaehltLoeschen(
        this,
        {"Notiz", "Notizen", QStringLiteral("Fehler beim Löschen der Notizen"), QStringLiteral("Notizen gelöscht")},
        [&] { return FService.NotizenIDs(FSID); },
        [&](const QString &anzahl) {
            return ShowQuestionDialog(this, QStringLiteral("Alle Notizen löschen"),
                                      QStringLiteral("Möchten Sie alle Notizen zu ") + MsgText(name) +
                                          QStringLiteral(" löschen?<br><br>") + anzahl,
                                      QStringLiteral("Alle Notizen löschen"), QStringLiteral("Abbrechen")) == 1;
        },
        [&](const QList<int> &gefragt) { return FService.DeleteNotizen(FSID, gefragt); });
    // A negative result leaves the grid as it is. Otherwise the reload shows what the table still
    // holds, and rows typed but not yet saved disappear.
    if (n >= 0)
        DataLoad();
}

// Prints the current note by its number. No selection and a row not stored yet both leave number
// false, so both end in the same message.
void TfrmNotizenPID::PrintEinzeln()
{
    ui::StringGridModel *g = sgNotizen->grid();
    const int row = sgNotizen->currentGridRow();
    bool number = false;
    const int id = istDatenzeile(g, row) ? g->cell(row, ColNr).toInt(&number) : -1;
    if (!number) {
        ShowPlainMessage(QStringLiteral("Keine zur Auswahl passenden Daten vorhanden."));
        return;
    }
    FService.PrintNotiz(id);
}

// Prints from the table, not from the grid, so typing that isn't saved is missing from the list.
// The category filter applies, but the order is by date even when the grid is sorted by category.
void TfrmNotizenPID::PrintListe()
{
    PrintSelection.Titel = QStringLiteral("Notizen");
    TListQuery q;
    q << QStringLiteral("SELECT d.*") << QStringLiteral(", s.ID AS SID, s.Name, s.Vorname, s.Klasse, s.Stufe, s.Schulform")
      << QStringLiteral("FROM Dokumente d") << QStringLiteral("JOIN Schueler s ON (s.ID=d.PID)")
      << QStringLiteral("WHERE d.PID=:PID AND d.Typ=:DocTyp");
    q.values.insert(QStringLiteral("PID"), FSID);
    q.values.insert(QStringLiteral("DocTyp"), QStringLiteral("NOTIZ"));
    if (!FService.AKategorie.isEmpty()) {
        q << QStringLiteral("AND d.Kategorie=:Kategorie");
        q.values.insert(QStringLiteral("Kategorie"), FService.AKategorie);
    }
    q << QStringLiteral("ORDER BY d.DatumE DESC");
    PrintListPreview(q, QStringLiteral("Formular "), QString(), QStringLiteral("FR3_Liste_AkteneintraegeSchueler"));
}

// Saves the grid as a workbook. Changes are written first, so new rows carry their number. False
// means the file choice was cancelled or the file could not be saved.
bool TfrmNotizenPID::ExcelExport()
{
    DataWrite();
    QString folder = exportOrdner();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = gSchueler ? gSchueler->Name + QLatin1Char(' ') + gSchueler->Vorname : QString();
    // The pupil's name becomes part of the suggestion, so it is passed through MakeValidFileName
    // before it is joined to the folder.
    const QString file = ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("Notizen speichern unter..."),
               QDir(folder).filePath(MakeValidFileName(QStringLiteral("Notizen ") + name + QStringLiteral(".xlsx"), false)),
               QStringLiteral("Excel-Tabelle (*.xlsx)")});
    if (file.isEmpty())
        return false;
    // The ending is added if it was left out: "Liste" becomes "Liste.xlsx", while "Liste.XLSX"
    // stays as it is.
    const QString target = file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? file : file + QStringLiteral(".xlsx");
    exportOrdner() = QFileInfo(target).absolutePath();
    formats::SheetWriter sheet(QStringLiteral("Notizen"));
    const ui::StringGridModel *g = sgNotizen->grid();
    // Row 0 is included, so the sheet begins with the column titles. The number column, hidden on
    // screen, is exported too.
    for (int r = 0; r < g->gridRows(); ++r)
        sheet.setRow(r, g->rowCells(r));
    sheet.setDateColumns({ColDatum});
    QString error;
    if (!sheet.save(target, &error)) {
        ShowMessageDialog(this, QStringLiteral("Notizen speichern unter..."), MsgText(error), QStringLiteral("W"));
        return false;
    }
    return true;
}

void TfrmNotizenPID::AlleInZwischenablage()
{
    const ui::StringGridModel *g = sgNotizen->grid();
    QStringList lines;
    for (int r = 0; r < g->gridRows(); ++r) {
        QStringList cells = g->rowCells(r);
        // Tabs part the cells and line feeds part the rows, so both become spaces inside a cell; a
        // note of two lines would otherwise be pasted as two rows.
        for (QString &c : cells)
            c.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    ShowMessageDialog(this, QStringLiteral("Daten in Zwischenablage kopiert"),
                      QStringLiteral("Die Liste der Notizen wurden in die Windows-Zwischenablage kopiert.<br><br>Sie "
                                     "können die Daten jetzt in anderen Programmen über STRG+V einfügen."),
                      QStringLiteral("I"));
}

// Asks for a new date for the current row and stores it at once. The DataWrite at the end also
// writes other rows that are still marked.
void TfrmNotizenPID::DatumAendern()
{
    ui::StringGridModel *g = sgNotizen->grid();
    const int row = sgNotizen->currentGridRow();
    if (!istDatenzeile(g, row))
        return;
    QInputDialog input(this);
    input.setObjectName(QStringLiteral("InputBox"));
    input.setWindowTitle(QStringLiteral("Datum der aktuellen Notiz ändern"));
    input.setLabelText(QStringLiteral("Datum (TT.MM.JJJJ)"));
    input.setTextValue(g->cell(row, ColDatum));
    if (ui::Presenter::instance().execDialog(&input) != QDialog::Accepted)
        return;
    const QDate d = StrToDateInput(input.textValue());
    // Input that is no date, or lies at or before this limit, leaves the note unchanged without a
    // message.
    if (!d.isValid() || d <= QDate(1899, 12, 31))
        return;
    g->setCell(row, ColDatum, DokumentDatumText(d));
    g->setMarkValue(row, ColNr, 1);
    FChanged = true;
    DataWrite();
}

bool TfrmNotizenPID::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbBild && event->type() == QEvent::MouseButtonRelease) {
        // isHidden tells the panel's own state, independent of whether the window is on screen.
        // Returning true ends the handling of the click here.
        lbPersonal->setVisible(lbPersonal->isHidden());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmNotizenPID::keyPressEvent(QKeyEvent *event)
{
    // F9 enlarges the current row like the menu entry does. The key is consumed even when no data
    // row is selected.
    if (event->key() == Qt::Key_F9) {
        const int row = sgNotizen->currentGridRow();
        if (istDatenzeile(sgNotizen->grid(), row))
            sgNotizen->setRowHeight(row - 1, sgNotizen->rowHeight(row - 1) + 200);
        return;
    }
    QDialog::keyPressEvent(event);
}

// The ways of closing the window end here. Text in an open editor is committed first, since only
// then does FChanged tell of it. "Abbrechen" in this question means closing without saving, not
// staying in the window.
void TfrmNotizenPID::done(int r)
{
    sgNotizen->commitEdit();
    if (FChanged &&
        ShowQuestionDialog(this, QStringLiteral("Änderungen speichern"),
                           QStringLiteral("Möchten Sie die geänderten Notizen speichern?"), QStringLiteral("Speichern"),
                           QStringLiteral("Abbrechen")) == 1)
        DataWrite();
    FChanged = false;
    QDialog::done(r);
}
