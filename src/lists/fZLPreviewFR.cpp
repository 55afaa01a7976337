/*
 * Loads a list template, feeds it rows, prepares the pages and shows them in a preview with
 * printing, export and small text changes. The rows are copied into memory and bound to the first
 * known master band of the template; while the pages are prepared, a row hook loads the pupil or
 * report card that belongs to the row. The list kind found through the band decides what the hook
 * loads, which SQL the all-classes run builds and which file name the PDF export proposes. The
 * all-classes run repeats the steps for each class and appends the pages to one report.
 */
#include "lists/fZLPreviewFR.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/PrintSelection.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "core/fZLDBServerLoginDaten.h"
#include "lists/FormularPrint.h"
#include "lists/fFREditTextfeld.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/report/DataSource.h"
#include "platform/report/Designer.h"
#include "platform/report/Output.h"
#include "platform/report/PreviewControls.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Report.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Document.h"
#include "records/Formulardaten.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

// Starts out empty, and calling an empty std::function throws, so it has to be tested before use.
std::function<QString(const QString &, const QString &)> TfrmPreviewFR::SLEStatistikValue;

namespace {

// The master band names in the order they are looked for, with the list kind
// each one makes; the grade-collection lists are looked for only by execute.
struct MasterBand {
    const char *name;
    TFormularArt art;
    bool notenliste;
};
// The order decides, since the search stops at the first match: a template with both "Zeugnisse"
// and "Schueler" as master bands is treated as a grade list.
constexpr MasterBand kMasterBands[] = {
    {"Zeugnisse", faZensurenliste, false}, {"Schueler", faKlassenliste, false},
    {"Fehlzeiten", faFehlzeiten, false},   {"Dokument", faDokumente, false},
    {"Zeugnisliste", faZensurenliste, false}, {"Notenliste", faNotenliste, true},
    {"Faecherliste", faNotenliste, true},  {"Gruppen", faKlassenliste, false},
    {"Kalender", faGebkalender, false},
};

// The rows of a source, read to the end before the pages are prepared: loading
// a pupil or a report card for a row runs statements of its own on the same
// connection, and a database server then drops a result still being read.
std::unique_ptr<report::MemoryDataSource> readAllRows(report::DataSource *source)
{
    // A missing source is passed on as null, and the callers' tests of FTable rely on that; a
    // source without rows gives an object with columns and no rows.
    if (!source)
        return nullptr;
    const QStringList columns = source->columns();
    auto rows = std::make_unique<report::MemoryDataSource>(source->name(), columns);
    // seek is also the end test: it returns false for the first row number past the end.
    for (int row = 0; source->seek(row); ++row) {
        QVariantList values;
        values.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            values << source->valueAt(i);
        rows->addRow(values);
    }
    return rows;
}

QString pageCountText(int pages)
{
    return QLatin1Char(' ') + CountText(pages, QStringLiteral(" Seite"), QStringLiteral(" Seiten"));
}

} // namespace

// Stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one. The
// static variable makes the registration run once, however often a template is looked up.
static void initListTemplateResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(kv_listen);
        return true;
    }();
    Q_UNUSED(registered);
}

// Returns the content of a built-in template, or an empty array if the name is blank or no
// readable resource matches it.
QByteArray ListTemplateResource(const QString &name)
{
    if (name.trimmed().isEmpty())
        return {};
    initListTemplateResources();
    // "Liste" becomes "Liste.fr3", while "Liste.FR3" is kept as it is because the test ignores
    // case.
    const QString wanted = name.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".fr3");
    // The list template file ("<name>.fr3") comes first, whatever order the resources
    // were registered in: another part may keep a resource of the bare name.
    for (const QString &sought : {wanted, name}) {
        // The folder is searched file by file, since a resource path opened directly would have to
        // match in upper and lower case.
        QDirIterator it(QStringLiteral(":/DBDATA"), QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).fileName().compare(sought, Qt::CaseInsensitive) != 0)
                continue;
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                return f.readAll();
        }
    }
    return {};
}

TfrmPreviewFR::TfrmPreviewFR(QWidget *parent)
    : QDialog(parent), FReport(std::make_unique<report::Report>()), wptData(std::make_unique<wp::Document>()),
      FListFormularDaten(std::make_unique<TFormularDaten>())
{
    // This cursor and the wait notice outlast the constructor. They stay while the template is
    // loaded and the pages are prepared, and are taken away before a window opens, at the latest
    // by the destructor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (gProg)
        gProg->ShowWaitInfo(QStringLiteral("Formular wird geladen"));
    setObjectName(QStringLiteral("frmPreviewFR"));
    setWindowTitle(QStringLiteral("Vorschau"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto button = [this](const QString &text, const QString &name, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        // Push buttons in a dialog are auto-default buttons otherwise, and the Enter key could
        // then set off a print or an export.
        b->setAutoDefault(false);
        return b;
    };
    btClose = button(QStringLiteral(" Schließen"), QStringLiteral("btClose"), QStringLiteral("Fenster schließen [ESC]"));
    btClose->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    btPrint = button(QStringLiteral("Drucken"), QStringLiteral("btPrint"), QStringLiteral("Formular drucken"));
    btPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    btPDF = button(QStringLiteral("PDF"), QStringLiteral("btPDF"), QStringLiteral("Formular als PDF-Datei speichern"));
    btPDF->setIcon(QIcon::fromTheme(QStringLiteral("application-pdf")));
    btExport = button(QStringLiteral("Excel"), QStringLiteral("btExport"),
                      QStringLiteral("Datenexport in Exceldatei\r\n\r\n(Excel muss auf dem Rechner installiert sein)"));
    btExport->setIcon(QIcon::fromTheme(QStringLiteral("x-office-spreadsheet")));
    btZeugnisdaten = button(QString(), QStringLiteral("btZeugnisdaten"), QString());
    btZeugnisdaten->hide();
    btTextEdit = new QToolButton(this);
    btTextEdit->setObjectName(QStringLiteral("btTextEdit"));
    btTextEdit->setCheckable(true);
    btTextEdit->setIcon(QIcon::fromTheme(QStringLiteral("document-edit")));
    btTextEdit->setText(QStringLiteral("Texte bearbeiten"));
    btTextEdit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btTextEdit->setToolTip(QStringLiteral(
        "Formular-Texte bearbeiten\r\n\r\nWenn dieser Schalter eingedrückt ist, \r\nkönnen Sie Texte direkt in der "
        "Druckvorschau anklicken und ändern.\r\n\r\nDiese Änderung gilt nur für den nachfolgenden Druck\r\nund "
        "wird nicht gespeichert."));
    btZoom100 = button(QStringLiteral("Zoom 100%"), QStringLiteral("btZoom100"), QString());
    btZoomWidth = button(QStringLiteral("Zoom Seitenbreite"), QStringLiteral("btZoomWidth"), QString());
    btZoomPage = button(QStringLiteral("Zoom ganze Seite"), QStringLiteral("btZoomPage"), QString());

    frxPreview1 = new report::PreviewWidget(this);
    frxPreview1->setObjectName(QStringLiteral("frxPreview1"));
    frxPreview1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *pmnuVorschau = new QMenu(this);
    pmnuVorschau->setObjectName(QStringLiteral("pmnuVorschau"));
    pmnuDeletePage = pmnuVorschau->addAction(QStringLiteral("aktuelle Seite löschen"));
    pmnuDeletePage->setObjectName(QStringLiteral("pmnuDeletePage"));
    connect(pmnuDeletePage, &QAction::triggered, this, &TfrmPreviewFR::DeleteCurrentPage);
    connect(frxPreview1, &QWidget::customContextMenuRequested, this, [this, pmnuVorschau](const QPoint &pos) {
        pmnuVorschau->popup(frxPreview1->viewport()->mapToGlobal(pos));
    });
    connect(frxPreview1, &report::PreviewWidget::objectClicked, this, &TfrmPreviewFR::ObjectClicked);

    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btPrint, &QPushButton::clicked, this, &TfrmPreviewFR::Print);
    // The window closes after a finished export; if the user cancels the file dialog or writing
    // fails, it stays open for another try. The Excel button works the same way.
    connect(btPDF, &QPushButton::clicked, this, [this] {
        if (ExportPDF())
            accept();
    });
    connect(btExport, &QPushButton::clicked, this, [this] {
        if (ExportExcel())
            accept();
    });
    report::connectZoomButtons(frxPreview1, btZoom100, btZoomWidth, btZoomPage);
    connect(btTextEdit, &QToolButton::toggled, this, [this](bool down) {
        if (down)
            ShowMessageDialog(this, QStringLiteral("Ausdruck anpassen"),
                              QStringLiteral("<b>Der Bearbeitungsmodus wurde aktiviert.</b><br><br>Sie können jetzt "
                                             "kleine Änderungen am Ausdruckergebnis vornehmen, indem Sie direkt in "
                                             "der Druckvorschau Texte anklicken und ändern.<br><br>Diese Änderung "
                                             "gilt nur für den nachfolgenden Druck und wird nicht dauerhaft "
                                             "gespeichert."),
                              QStringLiteral("I"));
    });

    auto *pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    auto *top = new QHBoxLayout(pnTop);
    top->setContentsMargins(4, 4, 5, 4);
    top->setSpacing(2);
    for (QPushButton *b : {btClose, btPrint, btPDF, btExport})
        top->addWidget(b);
    top->addStretch();
    top->addWidget(btTextEdit);
    top->addSpacing(3);
    top->addWidget(btZoom100);
    top->addWidget(btZoomWidth);
    top->addWidget(btZoomPage);

    const report::PreviewStatusBar wpStatus = report::makePreviewStatusBar(
        this, QStringLiteral("wpStatus"), QStringLiteral("lbSeiten"), QStringLiteral("lbFormular"));
    lbSeiten = wpStatus.pages;
    lbSeiten->setFixedWidth(110);
    lbFormular = wpStatus.note;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnTop);
    layout->addWidget(frxPreview1, 1);
    layout->addWidget(wpStatus.bar);
    resize(1000, 760);

    // The report calls back into this object while pages are prepared: for the value of an
    // expression and, through the hook below, for a change of row. Both callbacks hold this, which
    // works because the report belongs to the dialog.
    FReport->setResolver(
        [this](const QString &expression, QVariant &value) { return frxReport1GetValue(expression, value); });
    FReport->setRowHook([this](report::DataSource &source, int row) { rowLoaded(source, row); });
}

TfrmPreviewFR::~TfrmPreviewFR()
{
    if (gProg)
        gProg->HideWaitInfo();
    // Override cursors are stacked, so one call to restore would uncover the one below; the loop
    // removes them all.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// An existing file comes before the built-in template. If the file is missing, the resource
// AResName is used instead, and only when that is not found either does the user get the message.
// False means that the report has no usable template and the caller must stop.
bool TfrmPreviewFR::LoadTemplate(const QString &aFileName, const QString &AResName)
{
    const QString shown = aFileName.isEmpty() ? AResName : QFileInfo(aFileName).fileName();
    bool loaded = false;
    if (!aFileName.isEmpty() && QFileInfo(aFileName).isFile()) {
        loaded = FReport->loadTemplate(aFileName);
    } else {
        const QByteArray templateData = ListTemplateResource(AResName);
        if (templateData.isEmpty()) {
            // The wait notice is taken away before the message opens and waits for the user.
            if (gProg)
                gProg->HideWaitInfo();
            // With neither a file nor a resource name there is nothing to name in a message, so
            // the method just returns false.
            if (!shown.isEmpty())
                ShowMessageDialog(this, QStringLiteral("Formular nicht gefunden"), MsgText(shown), QStringLiteral("W"));
            return false;
        }
        loaded = FReport->loadTemplateData(templateData, AResName);
    }
    if (!loaded) {
        if (gProg)
            gProg->HideWaitInfo();
        ShowMessageDialog(this, QStringLiteral("Formular kann nicht geladen werden"), MsgText(FReport->errorString()),
                          QStringLiteral("E"));
    }
    return loaded;
}

// Needs a loaded template, whose bands it searches, and FTable set to the rows. If no known band
// is found, the kind stays faFormular, FMasterBand stays empty and nothing is bound.
void TfrmPreviewFR::BindMasterBand(bool withNotenlisten)
{
    FormularArt = faFormular;
    FMasterBand.clear();
    // Bindings of an earlier run are dropped first, as their rows may no longer exist.
    FReport->removeDataSources();
    for (const MasterBand &m : kMasterBands) {
        if (m.notenliste && !withNotenlisten)
            continue;
        const report::Band *band = FReport->templ().band(QLatin1String(m.name));
        // The name alone is not enough: a band of another kind that bears one of the names is
        // passed over, and the search goes on with the next name.
        if (!band || band->kind != report::BandKind::MasterData)
            continue;
        FormularArt = m.art;
        FMasterBand = band->name;
        break;
    }
    // The band name is kept in the field so that the all-classes run can bind the rows of every
    // class to the same band.
    if (!FMasterBand.isEmpty() && FTable)
        FReport->bindBand(FMasterBand, FTable);
}

// Reads the current row of the source, so the source must have been placed on a row before the
// call.
void TfrmPreviewFR::loadPupilFromRow(report::DataSource &source)
{
    LoadSchuelerFromRow(source.columns(), [&source](int column) { return source.valueAt(column); });
}

// Called by the report for rows of any bound source. It keeps the global pupil and report card in
// step with the main table, so that expressions in the row find the matching data.
void TfrmPreviewFR::rowLoaded(report::DataSource &source, int row)
{
    if (!FTable || &source != FTable)
        return;
    // A repeated call for the row already loaded ends here, which spares the database statements
    // for it.
    if (FLoadedSource == &source && FLoadedRow == row)
        return;
    FLoadedSource = &source;
    FLoadedRow = row;
    // A class-list row is itself a pupil record, whereas a grade row names its pupil by SchuelerID
    // and the pupil has to be fetched first. Other list kinds load nothing here.
    if (FormularArt == faKlassenliste) {
        loadPupilFromRow(source);
    } else if (FormularArt == faZensurenliste) {
        LoadSchueler(source.value(QStringLiteral("SchuelerID")).toInt());
        LoadZeugnisRow();
    }
}

// With append the new pages follow those already prepared; without it the report starts again from
// no pages. An error is shown to the user here, so callers just stop on false.
bool TfrmPreviewFR::PreparePages(bool append)
{
    // Forgets the row loaded last. The rows are replaced from class to class, and a new source may
    // lie at the address of an earlier one, so its row could pass for one that is already loaded.
    FLoadedSource = nullptr;
    FLoadedRow = -1;
    FNameVornameID = -1;
    FNameVornameRow = -1;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (FormularArt == faZensurenliste && gProg)
        gProg->ShowWaitInfo(QString());
    const bool ok = FReport->prepare(append ? report::Report::Append : report::Report::ClearPages);
    if (gProg)
        gProg->HideWaitInfo();
    // Takes back just the cursor set above; one set earlier, such as that of the constructor,
    // stays until the preview opens.
    QGuiApplication::restoreOverrideCursor();
    if (!ok)
        ShowMessageDialog(this, QStringLiteral("Fehler: Druckvorschau"), MsgText(FReport->errorString()),
                          QStringLiteral("E"));
    return ok;
}

// Returns false on both paths, whether or not there were pages. Printing and exporting happen
// inside the window, so the result says nothing about them.
bool TfrmPreviewFR::showModal()
{
    if (FReport->prepared().pageCount() == 0) {
        // No preview of nothing: an empty page would be printed or saved in silence.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        if (gProg)
            gProg->HideWaitInfo();
        ShowMessageDialog(this, QStringLiteral("Keine Daten"),
                          QStringLiteral("Es sind keine zur Auswahl passenden Daten vorhanden. Es wurde nichts gedruckt."),
                          QStringLiteral("W"));
        return false;
    }
    // The preview gets a pointer to the report's own pages, not a separate set, so texts changed
    // or pages deleted in it are what Print and the exports use.
    frxPreview1->setReport(&FReport->prepared());
    frxPreview1->refresh();
    // Must follow setReport, since it passes the preview on to show the page state.
    RefreshStatus();
    setWindowState(windowState() | Qt::WindowMaximized);
    frxPreview1->setFocus();
    // Without this the wait cursor would lie over the open preview, as the dialog call returns
    // only when the window is closed.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (gProg)
        gProg->HideWaitInfo();
    ui::Presenter::instance().execDialog(this);
    return false;
}

bool TfrmPreviewFR::execute(const QString &, const QString &aFileName, report::DataSource *ADataSet,
                            const QString &AResName)
{
    setWindowTitle(QStringLiteral("Druckvorschau"));
    FFormular = aFileName;
    // FRows owns the copied rows and FTable merely points to them, so FRows has to be kept as long
    // as the report is bound to them.
    FRows = readAllRows(ADataSet);
    FTable = FRows.get();
    if (!LoadTemplate(aFileName, AResName))
        return false;
    // Has to follow LoadTemplate, and may also choose the grade-collection bands, which the
    // all-classes run leaves out.
    BindMasterBand(true);
    // Emptied so that no pupil from earlier work appears in a list that loads none itself.
    if (gSchueler)
        gSchueler->Clear();
    // rowLoaded does nothing for faFormular, so this is where such a form gets its pupil. For a
    // class list it makes the first pupil known before the first row is reached.
    if (FTable && FTable->seek(0) && (FormularArt == faFormular || FormularArt == faKlassenliste))
        loadPupilFromRow(*FTable);
    // Variables are cleared before the one below is set; the other way round it would be lost
    // again.
    FReport->clearVariables();
    FReport->setVariable(QStringLiteral("NotenstufenFarbe"), true);
    if (!PreparePages(false))
        return false;
    return showModal();
}

namespace {

// The ORDER BY line of one class's rows.
QString orderLine(int sort, bool zeugnisse, const db::Dialect &d)
{
    // The dialect supplies the German sort order for both name columns. The results below begin
    // with a blank because they are appended directly to a WHERE condition.
    const QString name = d.germanOrder(QStringLiteral("Name")) + QStringLiteral(", ") +
                         d.germanOrder(QStringLiteral("Vorname"));
    // The tables name their columns differently: sort 2 gives "SchuelerNr" for report cards and
    // "SNR" for pupils. Report cards are further sorted with the latest year and half-year first.
    if (zeugnisse) {
        switch (sort) {
        case 1:
            return QStringLiteral(" ORDER BY Geschlecht, ") + name + QStringLiteral(", Schuljahr DESC, Halbjahr DESC");
        case 2:
            return QStringLiteral(" ORDER BY SchuelerNr, Schuljahr DESC, Halbjahr DESC");
        case 3:
            return QStringLiteral(" ORDER BY SchuelerID, Schuljahr DESC, Halbjahr DESC");
        default:
            return QStringLiteral(" ORDER BY ") + name + QStringLiteral(", Schuljahr DESC, Halbjahr DESC");
        }
    }
    switch (sort) {
    case 1:
        return QStringLiteral(" ORDER BY Geschlecht, ") + name;
    case 2:
        return QStringLiteral(" ORDER BY SNR");
    case 3:
        return QStringLiteral(" ORDER BY ID");
    default:
        return QStringLiteral(" ORDER BY ") + name;
    }
}

} // namespace

// Prints the same list for one class after the other into a single report. The template is loaded
// once; for every class the rows are read, bound and prepared as further pages, and the preview
// opens once at the end.
bool TfrmPreviewFR::executeListeAlleKlassen(const QString &, const QString &aFileName, const QString &AResName,
                                            int ASort, const QString &AFormularArt)
{
    setWindowTitle(QStringLiteral("Druckvorschau"));
    FKlassen.clear();
    FFehlerKlassen.clear();
    if (!dmData || !dmData->Connection())
        return false;
    db::Connection &c = *dmData->Connection();
    try {
        if (AFormularArt == QLatin1String("Zensurenliste")) {
            // The classes of the half-year the list is for, not of the school's current one.
            const int hj = PrintSelection.Halbjahr;
            // Half-year 3 stands for both, so the classes of 1 and 2 are merged. With 1a and 1b in
            // the first and 1b and 2a in the second, the contains test leaves 1a, 1b, 2a, and 1b
            // is not printed twice.
            for (int h : hj == 3 ? QList<int>{1, 2} : QList<int>{hj})
                for (const QString &k : SetKlassenMitZeugnis(c, PrintSelection.Schuljahr, h))
                    if (!FKlassen.contains(k))
                        FKlassen << k;
        } else {
            DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), FKlassen,
                                QStringLiteral("<kein Leerstring>"), false);
        }
    } catch (const db::Error &e) {
        // Classes gathered before the error are dropped too, so no incomplete run is printed: the
        // loop below then has no class to prepare.
        VerbindungVerlorenMelden(this, e, QStringLiteral("Die Klassen werden nicht angezeigt."));
        FKlassen.clear();
    }
    FKlassen.removeAll(QStringLiteral("<AB>"));
    FKlassen.removeAll(QString());

    FFormular = aFileName;
    // The table source keeps the address of this object. Later results are therefore assigned into
    // it with *AQY; a new object would leave the source pointing to a deleted one.
    AQY = std::make_unique<db::Rows>();
    FKlassenTable = std::make_unique<report::SqlDataSource>(QStringLiteral("AQY"), AQY.get());
    // Gives BindMasterBand something to bind; inside the loop the rows in memory take its place.
    FTable = FKlassenTable.get();
    if (!LoadTemplate(aFileName, AResName))
        return false;
    BindMasterBand(false);
    bool first = true;
    for (const QString &klasse : std::as_const(FKlassen)) {
        // PrintSelection is shared by the program: it follows the loop and holds the last class
        // afterwards.
        PrintSelection.Klasse = klasse;
        if (gSchueler)
            gSchueler->Klasse = klasse;
        TListQuery q;
        // Each list kind has its own statement. Kinds without a branch, such as faFormular, add no
        // text, and the test for an empty statement further down is meant for them.
        if (FormularArt == faZensurenliste) {
            // For half-year 3 the condition on Halbjahr is left out, so the report cards of the
            // whole school year are read.
            q << (PrintSelection.Halbjahr == 3
                      ? QStringLiteral("SELECT * FROM Zeugnisse WHERE (Schuljahr=:Schuljahr)")
                      : QStringLiteral("SELECT * FROM Zeugnisse WHERE (Schuljahr=:Schuljahr) AND (Halbjahr=:Halbjahr)"))
              << QStringLiteral("AND (Klasse=:Klasse) AND (Klasse<>:KlasseAB)") + orderLine(ASort, true, c.dialect());
        } else if (FormularArt == faKlassenliste) {
            // The class list keeps the group and the sex chosen for every class.
            q = SqlKlassenliste(klasse, AlleKlassenGruppe, AlleKlassenGeschlecht, ASort);
        } else if (FormularArt == faDokumente || FormularArt == faFehlzeiten) {
            q << QStringLiteral("SELECT * FROM Schueler WHERE Name IS NOT NULL AND (Klasse=:Klasse) "
                                "AND (Klasse<>:KlasseAB)") + orderLine(ASort, false, c.dialect());
        }
        // The values are set after the branches, because the class-list branch replaces q as a
        // whole and would discard values entered before it.
        q.values.insert(QStringLiteral("Klasse"), klasse);
        q.values.insert(QStringLiteral("KlasseAB"), QStringLiteral("<AB>"));
        q.values.insert(QStringLiteral("Schuljahr"), PrintSelection.Schuljahr);
        q.values.insert(QStringLiteral("Halbjahr"), PrintSelection.Halbjahr);
        const QString sql = q.sql(c.dialect());
        const db::Params p = q.params();
        bool open = false;
        if (!sql.isEmpty()) {
            // An error is caught for each class separately, so one unreadable class does not end
            // the run for the others.
            try {
                *AQY = c.query(sql, p);
                open = true;
            } catch (const db::Error &) {
                // Named with the other classes that failed once all are read.
                FFehlerKlassen << klasse;
            }
        }
        // AQY still holds the previous class's result at this point; emptying it keeps those
        // pupils from being printed again under this class.
        if (!open) {
            // Without rows the class still gets the template's pages.
            QApplication::beep();
            *AQY = db::Rows();
        }
        // The result behind the source has been exchanged, so the source must start over before it
        // is read.
        FKlassenTable->reset();
        FRows = readAllRows(FKlassenTable.get());
        FTable = FRows.get();
        // The assignment to FRows has deleted the previous class's rows, to which the report was
        // still bound. The binding must be renewed before pages are prepared again.
        if (!FMasterBand.isEmpty()) {
            FReport->removeDataSources();
            FReport->bindBand(FMasterBand, FTable);
        }
        if (gSchueler)
            gSchueler->Clear();
        if (open && FTable->seek(0) && (FormularArt == faFormular || FormularArt == faKlassenliste))
            loadPupilFromRow(*FTable);
        // The first class clears old pages and the following ones append: three classes run as
        // clear, append, append. An error in preparing ends the whole run without a preview.
        if (!PreparePages(!first))
            return false;
        first = false;
    }
    if (!FFehlerKlassen.isEmpty())
        ShowMessageDialog(this, QStringLiteral("Fehler: Druckvorschau"),
                          QStringLiteral("Die Daten dieser Klassen konnten nicht gelesen werden: ") +
                              MsgText(FFehlerKlassen.join(QStringLiteral(", "))),
                          QStringLiteral("W"));
    // PreparePages has hidden the notice after the last class. It is shown once more for grade
    // lists until showModal removes it.
    if (FormularArt == faZensurenliste && gProg)
        gProg->ShowWaitInfo(QString());
    return showModal();
}

// Opens the template in the designer and never shows the preview window itself, which is why the
// parent widget serves as the designer's parent. If the file does not exist, nothing opens.
bool TfrmPreviewFR::executeEdit(const QString &aFileName)
{
    FFormular = aFileName;
    if (QFileInfo(aFileName).isFile()) {
        // The constructor has set the wait cursor and the notice, and both would otherwise stay
        // while the user works in the designer.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        if (gProg)
            gProg->HideWaitInfo();
        report::Designer::editFile(parentWidget(), aFileName, gProg ? gProg->TemplateDir() : QString());
    }
    setResult(QDialog::Accepted);
    return false;
}

void TfrmPreviewFR::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject on Escape; accepting gives the key the same result as the close button.
    // Escape with a modifier key goes on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Has to be called after every change to the number of pages, as the status bar does not follow
// the report by itself.
void TfrmPreviewFR::RefreshStatus()
{
    const int pages = FReport->prepared().pageCount();
    lbSeiten->setText(pageCountText(pages));
    lbFormular->setText(FFormular.isEmpty() ? QString()
                                            : QStringLiteral("Formular:  ") + QFileInfo(FFormular).fileName());
    report::showPageState(frxPreview1, pages, pmnuDeletePage);
}

bool TfrmPreviewFR::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    // Only the last suffix is cut off for the job name: "Liste.5a.fr3" is printed as "Liste.5a".
    printer.setDocName(FFormular.isEmpty() ? QStringLiteral("Formular") : QFileInfo(FFormular).completeBaseName());
    // The preview is not repainted while its pages are being printed; updates are switched on
    // again whatever the result.
    frxPreview1->setUpdatesEnabled(false);
    const bool ok = report::print(FReport->prepared(), this, &printer);
    frxPreview1->setUpdatesEnabled(true);
    return ok;
}

bool TfrmPreviewFR::ExportPDF()
{
    // The proposed name follows the list kind; kinds other than class and grade lists keep
    // "Formular.pdf".
    QString name = QStringLiteral("Formular.pdf");
    if (FormularArt == faKlassenliste)
        name = QStringLiteral("Klassenliste.pdf");
    else if (FormularArt == faZensurenliste)
        name = QStringLiteral("Zensurenliste.pdf");
    const QString file = ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("PDF-Datei speichern"), JoinPath(gProg ? gProg->ADir() : QString(), name),
               QStringLiteral("PDF-Datei (*.pdf)")});
    // An empty name means that the user has cancelled, so there is no message; the false result
    // keeps the window open.
    if (file.isEmpty())
        return false;
    report::PdfOptions options;
    options.creator = gProg ? gProg->PName : QString();
    QString error;
    if (!report::exportPdf(FReport->prepared(), file, options, &error)) {
        ShowMessageDialog(this, QStringLiteral("Die PDF-Datei konnte nicht geschrieben werden."), MsgText(error),
                          QStringLiteral("E"));
        return false;
    }
    ShowPdfWritten(this, file);
    OpenDocument(file);
    return true;
}

bool TfrmPreviewFR::ExportExcel()
{
    QString file = ui::Presenter::instance().saveFileName(this, {QStringLiteral("Exceldatei speichern"),
                                                                 gProg ? gProg->ADir() : QString(),
                                                                 QStringLiteral("Excel-Datei (*.xlsx)")});
    if (file.isEmpty())
        return false;
    // A name typed without a suffix gets one: "Liste" becomes "Liste.xlsx", and a suffix already
    // given is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xlsx");
    QString error;
    if (!report::exportXlsx(FReport->prepared(), file, &error)) {
        ShowMessageDialog(this, QStringLiteral("Die Exceldatei konnte nicht geschrieben werden."), MsgText(error),
                          QStringLiteral("E"));
        return false;
    }
    OpenDocument(file);
    return true;
}

bool TfrmPreviewFR::DeleteCurrentPage()
{
    // If no page was removed, the page count still holds and the status bar is left alone.
    if (!report::deleteCurrentPageButLast(frxPreview1))
        return false;
    RefreshStatus();
    return true;
}

// Handles a click on an object of the preview: a check box changes its state at once, a text opens
// the edit dialog, and other kinds do nothing.
void TfrmPreviewFR::ObjectClicked(int page, int object, Qt::KeyboardModifiers modifiers)
{
    report::PreparedReport &pages = FReport->prepared();
    // The indexes are tested before at() is used, which does not allow one out of range; -1, for
    // instance, ends here.
    if (page < 0 || page >= pages.pageCount() || object < 0 || object >= pages.pages.at(page).objects.size())
        return;
    const report::PreparedObject &o = pages.pages.at(page).objects.at(object);
    if (o.kind == report::ObjectKind::CheckBox) {
        frxPreview1->toggleCheckBox(page, object);
        return;
    }
    if (o.kind != report::ObjectKind::Text)
        return;
    // Without the edit button, Ctrl must be the one modifier held: the comparison is exact, so
    // Ctrl with Shift does not open the dialog.
    if (!btTextEdit->isChecked() && modifiers != Qt::ControlModifier)
        return;
    TfrmFREditTextfeld dialog(this);
    // The title shows a shortened object name, for example "M12" for "Memo12". The replacement
    // works on a copy, so the object keeps its name.
    dialog.lbTitle->setText(QStringLiteral("Textfeld:  ") + QString(o.name).replace(QStringLiteral("Memo"), QStringLiteral("M")));
    QString text = o.text;
    // The pairs are removed first; if the single line feeds went first, the carriage returns would
    // be left in the text.
    text.remove(QStringLiteral("\r\n"));
    text.remove(QLatin1Char('\n'));
    dialog.eMemo->setPlainText(text);
    // The new text goes into the prepared page and not into the template, so it is gone when the
    // pages are prepared again. After a cancel the object keeps its text, including its line
    // breaks.
    if (dialog.execute())
        frxPreview1->setObjectText(page, object, dialog.eMemo->toPlainText());
}
