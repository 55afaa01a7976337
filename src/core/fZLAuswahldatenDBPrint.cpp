/*
 * Builds and shows the print preview of the Einstellungen table. AuswahldatenPrint reads the rows
 * into a memory data source and hands it to the dialog, whose report engine lays them out by the
 * built-in template. For each placeholder in the template the engine calls the resolver, which
 * asks Variable, and Variable reads the current row of the same data source. Printing, PDF export
 * and the status line work on the prepared report, so Prepare has to run before them. The data
 * source is not owned by the dialog and must outlive its use there.
 */
#include "core/fZLAuswahldatenDBPrint.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLDatum.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/os/Clock.h"
#include "platform/report/DataSource.h"
#include "platform/report/Output.h"
#include "platform/report/PreviewControls.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Report.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The layout of the printed list: page header with title and database, a group
// per category with its heading bar, one line per entry, page footer.
const char ListLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page name="Seite1" orientation="portrait" left="15" top="10" right="10" bottom="10">
    <band kind="pageHeader" name="Seitenkopf" height="10">
      <text name="MemoTitel" x="0" y="0" width="120" height="7" size="12" bold="true">[Titel]</text>
      <text name="MemoDatenbank" x="120" y="0" width="65" height="7" size="10" align="right|top">[Datenbank]</text>
    </band>
    <band kind="groupHeader" name="Kategoriekopf" height="14" condition="Einstellungen.Kategorie" repeatHeader="true" keepTogether="true">
      <text name="MemoKategorie" x="0" y="1" width="185" height="6" size="11" bold="true">[Einstellungen.Kategorie]</text>
      <text name="MemoKopfKuerzel" x="0" y="8" width="40" height="5.5" size="9" bold="true" color="#ffffff" background="#000000" align="center|vcenter">Nr. / Kürzel</text>
      <text name="MemoKopfBezeichnung" x="40" y="8" width="145" height="5.5" size="9" bold="true" color="#ffffff" background="#000000" align="left|vcenter">Bezeichnung</text>
    </band>
    <band kind="masterData" name="Einstellungen" height="5.5" dataSource="Einstellungen" stretch="true">
      <text name="MemoName" x="0" y="0" width="40" height="5.5" size="9" stretch="max" frame="lrb" frameWidth="0.1" align="center|vcenter">[Einstellungen.Name]</text>
      <text name="MemoBezeichnung" x="40" y="0" width="145" height="5.5" size="9" stretch="max" frame="rb" frameWidth="0.1" align="left|vcenter">[Einstellungen.Bezeichnung]</text>
    </band>
    <band kind="groupFooter" name="Kategoriefuss" height="4" parent="Kategoriekopf" hideForSingleRow="true">
      <line name="LinieFuss" x="0" y="0.5" width="185" height="0" lineWidth="0.3"/>
    </band>
    <band kind="pageFooter" name="Seitenfuss" height="6">
      <line name="LinieSeitenfuss" x="0" y="0" width="185" height="0" lineWidth="0.2"/>
      <text name="MemoProgramm" x="0" y="1" width="120" height="5" size="8">[PName] [PVersion]    ([Datum])</text>
      <text name="MemoSeite" x="120" y="1" width="65" height="5" size="8" align="right|top">Seite [PAGE#] von [TOTALPAGES#]</text>
    </band>
  </page>
</report>
)";

// Gives an empty text for an invalid moment and leaves out the time at midnight, so a stored pure
// date prints without 00:00:00. A moment with the time 14:07:30 gets " 14:07:30" appended to its
// date.
QString dateTimeText(const QDateTime &moment)
{
    if (!moment.isValid())
        return QString();
    QString text = DateToStrDef(moment.date(), QStringLiteral("dd.mm.yyyy"));
    if (moment.time() != QTime(0, 0))
        text += QLatin1Char(' ') + moment.time().toString(QStringLiteral("HH:mm:ss"));
    return text;
}

} // namespace

TfrmZLAuswahldatenDBPrint::TfrmZLAuswahldatenDBPrint(QWidget *parent)
    : QDialog(parent), FReport(std::make_unique<report::Report>())
{
    // The wait notice goes up here, before the slow part, and comes down in Prepare. The
    // destructor takes it down as well, for a window that is destroyed without Prepare having run.
    gProg->ShowWaitInfo(QStringLiteral("Druckvorschau wird erstellt"));
    setObjectName(QStringLiteral("frmZLAuswahldatenDBPrint"));
    setWindowTitle(QStringLiteral(" Druckvorschau"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    // In a QDialog push buttons are auto-default, so Return could press one of them, such as the
    // closing button. Switching that off leaves these buttons to a click or to a key press while
    // they have the focus.
    auto button = [this](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *btSchliessen = button(QStringLiteral(" Schließen"), QStringLiteral("btSchliessen"));
    QPushButton *btDrucken = button(QStringLiteral("Drucken"), QStringLiteral("btDrucken"));
    QPushButton *btPDF = button(QStringLiteral("PDF"), QStringLiteral("btPDF"));
    QPushButton *btZoom100 = button(QStringLiteral("Zoom 100%"), QStringLiteral("btZoom100"));
    QPushButton *btZoomBreite =
        button(QStringLiteral("Zoom Seitenbreite"), QStringLiteral("btZoomSeitenbreite"));
    QPushButton *btZoomSeite = button(QStringLiteral("Zoom ganze Seite"), QStringLiteral("btZoomGanzeSeite"));

    FPreview = new report::PreviewWidget(this);
    FPreview->setObjectName(QStringLiteral("frxPreview"));
    // With the custom policy the preview only emits a signal on a right click; the menu is opened
    // by the connection below. The position arrives in widget coordinates and has to be mapped to
    // the screen before popup.
    FPreview->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    acSeiteLoeschen = menu->addAction(QStringLiteral("aktuelle Seite löschen"));
    acSeiteLoeschen->setObjectName(QStringLiteral("acSeiteLoeschen"));
    connect(acSeiteLoeschen, &QAction::triggered, this, &TfrmZLAuswahldatenDBPrint::DeleteCurrentPage);
    connect(FPreview, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &pos) { menu->popup(FPreview->viewport()->mapToGlobal(pos)); });

    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::reject);
    // The window closes only after a successful print or export. When the user cancels or an error
    // occurs, the function returns false and the preview stays open for another try.
    connect(btDrucken, &QPushButton::clicked, this, [this] {
        if (Print())
            reject();
    });
    connect(btPDF, &QPushButton::clicked, this, [this] {
        if (ExportPDF())
            reject();
    });
    report::connectZoomButtons(FPreview, btZoom100, btZoomBreite, btZoomSeite);

    auto *top = new QHBoxLayout;
    top->addWidget(btSchliessen);
    top->addWidget(btDrucken);
    top->addWidget(btPDF);
    top->addStretch();
    top->addWidget(btZoom100);
    top->addWidget(btZoomBreite);
    top->addWidget(btZoomSeite);

    const report::PreviewStatusBar status = report::makePreviewStatusBar(
        this, QStringLiteral("StatusBar"), QStringLiteral("lbSeiten"), QStringLiteral("lbEintraege"));
    lbSeiten = status.pages;
    lbSeiten->setMinimumWidth(120);
    lbEintraege = status.note;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addLayout(top);
    layout->addWidget(FPreview, 1);
    layout->addWidget(status.bar);
    resize(900, 700);

    // The template refers to its rows as "Einstellungen", the name AuswahldatenPrint also gives
    // its data source and Variable expects in front of the dot. The three have to be changed
    // together.
    FReport->loadTemplateData(QByteArray(ListLayout), QStringLiteral("Einstellungen"));
    // Returning false leaves the expression to the engine, as for PAGE# and TOTALPAGES#. Every
    // other expression counts as resolved, even an unknown one, for which Variable gives an empty
    // text.
    FReport->setResolver([this](const QString &expression, QVariant &value) {
        if (expression.endsWith(QLatin1Char('#')))
            return false; // page number and page count belong to the engine
        value = Variable(expression);
        return true;
    });
}

TfrmZLAuswahldatenDBPrint::~TfrmZLAuswahldatenDBPrint()
{
    gProg->HideWaitInfo();
}

// Splits the name at its first dot: "Einstellungen.Name" becomes the group "Einstellungen" and the
// key "Name", while "Titel" has no group and is answered from program data. Keys are compared
// without regard to case, the group exactly. Row values come from the current row of FTable, so
// the answer changes as the engine steps through the data. Unknown names give an empty text.
QString TfrmZLAuswahldatenDBPrint::Variable(const QString &name) const
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString group = dot < 0 ? QString() : name.left(dot);
    const QString key = dot < 0 ? name : name.mid(dot + 1);
    auto is = [&key](const char *n) { return key.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    const QDate today = os::Clock::today();
    if (dot < 0) {
        if (is("Datum"))
            return DateToStrDef(today, QStringLiteral("dd.mm.yyyy"));
        if (is("Jahr"))
            return today.toString(QStringLiteral("yyyy"));
        if (is("Monat"))
            return today.toString(QStringLiteral("MM"));
        if (is("PName"))
            return gProg->PName;
        if (is("PVersion"))
            return gProg->PVersion;
        if (is("Datenbank") || is("Datei"))
            return QFileInfo(QString(gProg->FDataBase).replace(QLatin1Char('\\'), QLatin1Char('/')))
                .fileName();
        if (is("Titel"))
            return QStringLiteral("Einstellungen ") + gProg->PName;
        return QString();
    }
    // Without a data source or a current row there is nothing to read, and the placeholder stays
    // empty.
    if (group != QLatin1String("Einstellungen") || !FTable || FTable->currentRow() < 0)
        return QString();
    if (is("Kategorie"))
        return FTable->value(QStringLiteral("Kategorie")).toString();
    if (is("Name"))
        return FTable->value(QStringLiteral("Name")).toString();
    if (!is("Bezeichnung"))
        return QString();
    // TYP tells which column holds the value of the entry. With TYP 1 and VI 12 the list shows
    // "12"; with TYP 2 it shows "X" for true and nothing for false. A NULL in TYP reads as 0 and
    // so takes the text column VS. Types without a case of their own, 5 among them, print the
    // column Bezeichnung.
    switch (FTable->value(QStringLiteral("TYP")).toInt()) {
    case 0:
        return FTable->value(QStringLiteral("VS")).toString();
    case 1:
        return QString::number(FTable->value(QStringLiteral("VI")).toInt());
    case 2:
        return FTable->value(QStringLiteral("VB")).toBool() ? QStringLiteral("X") : QString();
    case 3:
        return QString::number(FTable->value(QStringLiteral("VF")).toDouble());
    case 4:
        return dateTimeText(FTable->value(QStringLiteral("VDT")).toDateTime());
    case 6:
        return QStringLiteral("X");
    default:
        return FTable->value(QStringLiteral("Bezeichnung")).toString();
    }
}

// FTable has to be set before the engine runs, because the resolver reads it during prepare().
// Earlier data sources are removed first, so a second call works only with the new rows.
bool TfrmZLAuswahldatenDBPrint::Prepare(report::MemoryDataSource *ADataSet)
{
    FTable = ADataSet;
    FReport->removeDataSources();
    FReport->addDataSource(ADataSet);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = FReport->prepare();
    QGuiApplication::restoreOverrideCursor();
    // The notice is taken down before the error message can appear, so the two are not on the
    // screen together.
    gProg->HideWaitInfo();
    // The preview and the status line are set even after a failure, so they show what the engine
    // has and not the state of an earlier call.
    FPreview->setReport(&FReport->prepared());
    updateStatus();
    if (!ok)
        ShowMessageDialog(this, QStringLiteral("Die Druckvorschau konnte nicht erstellt werden."),
                          MsgText(FReport->errorString()), QStringLiteral("E"));
    return ok;
}

// Page count and entry count have different sources: the pages come from the prepared report, the
// entries from the data rows. After a page is deleted the number of entries therefore stays the
// same.
void TfrmZLAuswahldatenDBPrint::updateStatus()
{
    const int pages = FReport->prepared().pageCount();
    lbSeiten->setText(QString::number(pages) +
                      (pages == 1 ? QStringLiteral(" Seite") : QStringLiteral(" Seiten")));
    lbEintraege->setText(QString::number(FTable ? FTable->rowCount() : 0) + QStringLiteral(" Einträge"));
    report::showPageState(FPreview, pages, acSeiteLoeschen);
}

bool TfrmZLAuswahldatenDBPrint::execute(report::MemoryDataSource *ADataSet)
{
    // When preparing fails, Prepare has already told the user and the window is not shown at all.
    if (Prepare(ADataSet)) {
        FPreview->setFocus();
        setWindowState(windowState() | Qt::WindowMaximized);
        ui::Presenter::instance().execDialog(this);
    }
    return false;
}

// Gives back whether printing went through, which the button uses to decide about closing. The
// document name is set here on the printer that is passed to the report.
bool TfrmZLAuswahldatenDBPrint::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Einstellungen"));
    return report::print(FReport->prepared(), this, &printer);
}

bool TfrmZLAuswahldatenDBPrint::ExportPDF()
{
    const QString file = ui::Presenter::instance().saveFileName(
        this,
        {QStringLiteral("PDF-Datei speichern"), JoinPath(gProg->ADir(), QStringLiteral("Einstellungen.pdf")),
         QStringLiteral("PDF-Datei (*.pdf)")});
    // An empty name means that the file dialog was cancelled; that is no error and brings no
    // message.
    if (file.isEmpty())
        return false;
    report::PdfOptions options;
    options.title = QStringLiteral("Einstellungen");
    options.creator = gProg->PName;
    options.author = QStringLiteral("ZLS");
    QString error;
    if (!report::exportPdf(FReport->prepared(), file, options, &error)) {
        ShowMessageDialog(this, QStringLiteral("Die PDF-Datei konnte nicht geschrieben werden."),
                          MsgText(error), QStringLiteral("E"));
        return false;
    }
    // The document is opened only after it was written completely; the true that follows lets the
    // button close the preview.
    OpenDocument(file);
    return true;
}

// Goes through a helper that can refuse the deletion. The status line is refreshed only when a
// page was really removed.
bool TfrmZLAuswahldatenDBPrint::DeleteCurrentPage()
{
    if (!report::deleteCurrentPageButLast(FPreview))
        return false;
    updateStatus();
    return true;
}

bool AuswahldatenPrint(const QString &AKategorie)
{
    // The order must match the SELECT below, because the values are copied by position: q.value(2)
    // ends up in the column TYP. A new column has to be added at the same place in both.
    const QStringList columns{
        QStringLiteral("Kategorie"), QStringLiteral("Name"), QStringLiteral("TYP"),
        QStringLiteral("VS"),        QStringLiteral("VI"),   QStringLiteral("VB"),
        QStringLiteral("VF"),        QStringLiteral("VDT"),  QStringLiteral("Bezeichnung")};
    report::MemoryDataSource rows(QStringLiteral("Einstellungen"), columns);
    try {
        // VS is selected twice, the second time as Bezeichnung, the column Variable uses for types
        // without a case of their own. The DATEI filter stays in force when a category is given,
        // so asking for DATEI itself finds no rows.
        QString sql = QStringLiteral("SELECT Kategorie, Name, TYP, VS, VI, VB, VF, VDT, VS AS Bezeichnung "
                                     "FROM Einstellungen WHERE UPPER(Kategorie) <> :KatDatei");
        db::Params params{{QStringLiteral(":KatDatei"), QStringLiteral("DATEI")}};
        if (!AKategorie.isEmpty()) {
            sql += QStringLiteral(" AND Kategorie = :Kategorie");
            params.insert(QStringLiteral(":Kategorie"), AKategorie);
        }
        // Sorting by Kategorie first is required: the group header starts anew whenever the
        // category changes, and unsorted rows would repeat its heading.
        sql += QStringLiteral(" ORDER BY Kategorie, POS, Name");
        db::Rows q = dmData->DB().query(sql, params);
        while (q.next()) {
            QVariantList values;
            for (int i = 0; i < columns.size(); ++i)
                values.append(q.value(i));
            rows.addRow(values);
        }
    } catch (const db::Error &e) {
        VerbindungVerlorenMelden(nullptr, e, QStringLiteral("Die Liste wird nicht gedruckt."));
        return false;
    }
    // No rows means no window, and the result is still true. The rows are declared before the form
    // and are therefore destroyed after it, as the form keeps only a pointer to them.
    if (rows.rowCount() > 0) {
        TfrmZLAuswahldatenDBPrint form(QApplication::activeWindow());
        form.execute(&rows);
    }
    return true;
}
