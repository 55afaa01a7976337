/*
 * Queries text modules from the shared gTextbausteine store and runs them through a report
 * template for preview, printing and PDF export. The constructor loads the template and sets the
 * filter boxes from the store but lists nothing; execute() builds the list and then opens the
 * dialog. A new choice in a filter box ends in BuildList(), which writes the filters back to the
 * store, refills the rows and prepares the pages. The preview, Drucken() and Pdf() all take the
 * same prepared report, and updateStatus() enables the two output buttons only while there are
 * pages.
 */
#include "reportcards/fTBPreviewFR.h"

#include "core/Data.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "platform/report/DataSource.h"
#include "platform/report/Output.h"
#include "platform/report/PreviewControls.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Report.h"
#include "platform/ui/Presenter.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauGrid.h"
#include "reportcards/ZLTextbauMuster.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>

// gTextbausteine must exist before this dialog is created, since the constructor already reads
// captions and filters from it.
TfrmTBPreviewFR::TfrmTBPreviewFR(QWidget *owner)
    : QDialog(owner), m_report(std::make_unique<report::Report>())
{
    setObjectName(QStringLiteral("frmTBPreviewFR"));
    setWindowTitle(QStringLiteral(" Textbausteinliste Druckvorschau"));
    resize(900, 700);
    const TZLTextbausteine &tb = *gTextbausteine;
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // Each call appends to the bar at once, so the order of the calls is the order on screen.
    auto button = [this, bar](const char *name, const QString &caption, const QString &hint) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    btClose = button("btClose", QString::fromUtf8(" Schließen"), QString::fromUtf8("Fenster schließen [ESC]"));
    btPrint = button("btPrint", QStringLiteral("Drucken"), QStringLiteral("Formular drucken"));
    btPDF = button("btPDF", QStringLiteral("PDF"), QStringLiteral("Formular als PDF-Datei speichern"));
    bar->addWidget(new QLabel(QStringLiteral("Bausteinsammlung"), this));
    cbSammlung = new QComboBox(this);
    cbSammlung->setObjectName(QStringLiteral("cbSammlung"));
    cbSammlung->setToolTip(QStringLiteral("Auswahl Bausteinsammlung (Nr)"));
    bar->addWidget(cbSammlung);
    cbBereich = new QComboBox(this);
    cbBereich->setObjectName(QStringLiteral("cbBereich"));
    cbBereich->setToolTip(QStringLiteral("Auswahl ") + tb.Gruppenbezeichnung);
    bar->addWidget(cbBereich);
    cbTBWertung = new QComboBox(this);
    cbTBWertung->setObjectName(QStringLiteral("cbTBWertung"));
    cbTBWertung->setToolTip(QStringLiteral("Auswahl Wertung"));
    // The entries run from 0 to 9 in order, so the index of an entry equals its rating.
    // BuildList() and fillFilters() rely on this and use the index as the number.
    for (int i = 0; i <= 9; ++i)
        cbTBWertung->addItem(QString::number(i));
    bar->addWidget(cbTBWertung);
    bar->addStretch();
    btZoom100 = button("btZoom100", QStringLiteral("Zoom 100%"), QStringLiteral("Zoom 100%"));
    btZoomBreite = button("btZoomBreite", QStringLiteral("Zoom Seitenbreite"), QStringLiteral("Zoom Seitenbreite"));
    btZoomSeite = button("btZoomSeite", QStringLiteral("Zoom ganze Seite"), QStringLiteral("Zoom ganze Seite"));
    layout->addLayout(bar);
    frxPreview1 = new report::PreviewWidget(this);
    frxPreview1->setObjectName(QStringLiteral("frxPreview1"));
    layout->addWidget(frxPreview1, 1);
    const report::PreviewStatusBar status = report::makePreviewStatusBar(
        this, QStringLiteral("wpStatus"), QStringLiteral("lbPanel0"), QStringLiteral("lbPanel1"));
    wpStatus = status.bar;
    lbPanel0 = status.pages;
    lbPanel1 = status.note;
    layout->addWidget(wpStatus);

    // With this policy Qt builds the context menu from the actions added to the widget, so no
    // separate menu object is needed.
    frxPreview1->setContextMenuPolicy(Qt::ActionsContextMenu);
    pmnuDeletePage = new QAction(QString::fromUtf8("aktuelle Seite löschen"), this);
    pmnuDeletePage->setObjectName(QStringLiteral("pmnuDeletePage"));
    frxPreview1->addAction(pmnuDeletePage);

    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog closes only after a successful print; otherwise it stays open with the list
    // intact.
    connect(btPrint, &QPushButton::clicked, this, [this] {
        if (Drucken())
            accept();
    });
    connect(btPDF, &QPushButton::clicked, this, [this] {
        if (Pdf())
            accept();
    });
    report::connectZoomButtons(frxPreview1, btZoom100, btZoomBreite, btZoomSeite);
    connect(pmnuDeletePage, &QAction::triggered, this, &TfrmTBPreviewFR::DeleteCurrentPage);
    connect(frxPreview1, &report::PreviewWidget::pagesChanged, this, &TfrmTBPreviewFR::updateStatus);
    // The order matters: the subject areas are reloaded before fillFilters() copies them into the
    // box, and BuildList() comes last because it reads the boxes. Qt emits activated only when the
    // user picks an entry, so setting an index in code starts no rebuild.
    connect(cbSammlung, qOverload<int>(&QComboBox::activated), this, [this] {
        tbgrid::takeSammlung(cbSammlung);
        gTextbausteine->SetFachbereiche();
        fillFilters();
        BuildList();
    });
    connect(cbBereich, qOverload<int>(&QComboBox::activated), this, [this] { BuildList(); });
    connect(cbTBWertung, qOverload<int>(&QComboBox::activated), this, [this] { BuildList(); });

    // The template path starts with ":/", Qt's resource system, so the resources are initialised
    // before it is loaded.
    InitTextbauResources();
    if (!m_report->loadTemplate(QStringLiteral(":/textbau/Textbausteinliste.fr3")))
        ShowMessageDialog(this, QStringLiteral("Fehler"), MsgText(m_report->errorString()), QStringLiteral("W"));
    // The resolver must be in place before the first prepare(), which BuildList() calls.
    m_report->setResolver([this](const QString &name, QVariant &value) { return variableValue(name, value); });
    fillFilters();
}

// Defined here because the header only forward-declares the report types, and unique_ptr needs the
// complete types to delete them.
TfrmTBPreviewFR::~TfrmTBPreviewFR() = default;

// Copies the store's filters into the boxes, the reverse of what BuildList() does. The boxes send
// no signals meanwhile.
void TfrmTBPreviewFR::fillFilters()
{
    const TZLTextbausteine &tb = *gTextbausteine;
    const QSignalBlocker b1(cbSammlung), b2(cbBereich), b3(cbTBWertung);
    tbgrid::fillSammlungen(cbSammlung);
    cbBereich->clear();
    cbBereich->addItem(QStringLiteral("<alle>"));
    cbBereich->addItems(tb.Bereiche);
    const int b = cbBereich->findText(tb.ABereich);
    // Index 0 is "<alle>". An area the current collection does not have gives findText() = -1 and
    // falls back to 0, and the next BuildList() then clears ABereich in the store as well.
    cbBereich->setCurrentIndex(tb.ABereich.isEmpty() || b < 0 ? 0 : b);
    // Keeps the index within the ten entries: a stored 12 selects 9, and -1 selects 0.
    cbTBWertung->setCurrentIndex(qBound(0, tb.AWertung, 9));
}

// Splits the name at the first dot and compares in upper case: "TB.ABereich" becomes group "TB"
// with key "ABEREICH", while "Datum" has an empty key and is looked up among the plain names. When
// it returns false, value is left untouched.
bool TfrmTBPreviewFR::variableValue(const QString &name, QVariant &value) const
{
    const TZLTextbausteine &tb = *gTextbausteine;
    const QString group = name.section(QLatin1Char('.'), 0, 0).toUpper();
    const QString key = name.section(QLatin1Char('.'), 1).toUpper();
    const QDate today = os::Clock::today();
    if (key.isEmpty()) {
        if (group == QLatin1String("DATUM"))
            value = today.toString(QStringLiteral("dd.MM.yyyy"));
        else if (group == QLatin1String("JAHR"))
            value = today.toString(QStringLiteral("yyyy"));
        else if (group == QLatin1String("MONAT"))
            value = today.toString(QStringLiteral("MM"));
        else if (group == QLatin1String("PNAME"))
            value = ZLProgName();
        else if (group == QLatin1String("PVERSION"))
            value = gProg ? gProg->PVersion : QString();
        else if (group == QLatin1String("TBGRUPPENBEZEICHNUNG"))
            value = tb.Gruppenbezeichnung;
        else if (group == QLatin1String("TBBAUSTEINSAMMLUNG"))
            value = QString::number(tb.ASammlungID);
        else
            return false;
        return true;
    }
    // Answered with an empty text and true, so the name counts as resolved.
    if (group == QLatin1String("TB") && key == QLatin1String("DATAFILE")) {
        value = QString();
        return true;
    }
    if (group == QLatin1String("TB") && key == QLatin1String("ABEREICH")) {
        value = tb.ABereich;
        return true;
    }
    return false;
}

// Takes the filters from the boxes, not from the store, so fillFilters() must have run before. The
// return value equals the count shown in the status bar.
int TfrmTBPreviewFR::BuildList()
{
    TZLTextbausteine &tb = *gTextbausteine;
    // Index 0 ("<alle>") and -1 (nothing selected) both become an empty area; the rating likewise
    // never drops below 0.
    tb.ABereich = cbBereich->currentIndex() <= 0 ? QString() : cbBereich->currentText();
    tb.AWertung = qMax(0, cbTBWertung->currentIndex());
    db::Rows q = tb.ModulListe({tb.ASammlungID, tb.ABereich, tb.AWertung, false});
    const tbgrid::Spalten spalten(q);
    // The report was given a bare pointer to the old rows. It has to let go of them before the
    // assignment to m_rows destroys them.
    m_report->removeDataSources();
    m_rows = std::make_unique<report::MemoryDataSource>(
        QStringLiteral("TB"), QStringList{QStringLiteral("KZ"), QStringLiteral("Text"), QStringLiteral("Bereich"),
                                          QStringLiteral("Wertung")});
    m_count = 0;
    while (q.next()) {
        const tbgrid::Zeile z = tbgrid::zeile(q, spalten, QStringLiteral(" "));
        // The values must follow the column order given above: KZ, Text, Bereich, Wertung. A
        // rating of 0 is printed as an empty cell, a rating of 3 as "3".
        m_rows->addRow({z.code, z.text, z.fachbereich, z.wertung > 0 ? QString::number(z.wertung) : QString()});
        ++m_count;
    }
    m_report->addDataSource(m_rows.get());
    if (m_count > 0) {
        if (!m_report->prepare())
            ShowMessageDialog(this, QStringLiteral("Fehler"), MsgText(m_report->errorString()), QStringLiteral("W"));
        // The preview gets the address of the report's own prepared pages, the same object that
        // Drucken() and Pdf() hand on.
        frxPreview1->setReport(&m_report->prepared());
    } else {
        // With no rows, prepare() is skipped and the preview is emptied, which also makes
        // Drucken() and Pdf() return false at their first check.
        frxPreview1->setReport(nullptr);
    }
    updateStatus();
    return m_count;
}

// Runs after a build, after a page is deleted and whenever the preview reports changed pages, so
// the labels and buttons follow the real page count.
void TfrmTBPreviewFR::updateStatus()
{
    const int pages = frxPreview1->pageCount();
    lbPanel0->setText(QStringLiteral(" ") + (pages == 1 ? QStringLiteral("1  Seite")
                                                         : QString::number(pages) + QStringLiteral("  Seiten")));
    lbPanel1->setText(QString::number(m_count) + QStringLiteral(" Textbausteine"));
    report::showPageState(frxPreview1, pages, pmnuDeletePage);
    // Nothing to print on an empty list.
    btPrint->setEnabled(pages > 0);
    btPDF->setEnabled(pages > 0);
}

// Returns false without opening anything when there are no pages. The result decides whether the
// print button closes the dialog.
bool TfrmTBPreviewFR::Drucken()
{
    if (!frxPreview1->report() || frxPreview1->pageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    return report::print(m_report->prepared(), this, &printer);
}

bool TfrmTBPreviewFR::Pdf()
{
    if (!frxPreview1->report() || frxPreview1->pageCount() == 0)
        return false;
    QString file = ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("PDF-Datei speichern"),
               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                   QStringLiteral("/Textbausteine.pdf"),
               QStringLiteral("PDF-Datei (*.pdf)")});
    // An empty name means the user cancelled; the dialog then stays open without a message.
    if (file.isEmpty())
        return false;
    // Adds the extension only where there is none: "Liste" becomes "Liste.pdf", while "Liste.txt"
    // keeps its name.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    report::PdfOptions options;
    options.title = QStringLiteral("Textbausteinsammlung");
    options.author = QStringLiteral("ZLS");
    options.creator = ZLProgName();
    QString error;
    if (!report::exportPdf(m_report->prepared(), file, options, &error)) {
        ShowMessageDialog(this, QStringLiteral("Fehler"),
                          QStringLiteral("Die PDF-Datei konnte nicht geschrieben werden.<br><br>") + MsgText(error),
                          QStringLiteral("W"));
        return false;
    }
    OpenDocument(file);
    return true;
}

// Changes pages, not rows: m_count keeps its value, so the status bar still shows the number of
// modules found.
void TfrmTBPreviewFR::DeleteCurrentPage()
{
    report::deleteCurrentPageButLast(frxPreview1);
    updateStatus();
}

// The list is built before the window opens, so the preview and buttons are already right when it
// appears.
void TfrmTBPreviewFR::execute()
{
    BuildList();
    ui::Presenter::instance().execDialog(this);
}
