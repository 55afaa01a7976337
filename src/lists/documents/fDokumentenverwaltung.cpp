/*
 * Shows the stored documents in a filterable grid and opens, deletes, exports, prints or saves
 * them as PDF. Open fills the filter boxes under the FLoading flag and then calls DataLoad, which
 * turns the widgets into FFilter, has SqlDokumentenverwaltung build the query from it and writes
 * one grid row per document. The later actions work from that result: currentNumber, currentTyp
 * and alleTexte read the grid cells, while ListeDrucken builds its query from the same FFilter.
 * The free functions at the top work out date ranges, headings, SQL and page backgrounds without
 * touching the dialog.
 */
#include "lists/documents/fDokumentenverwaltung.h"

#include "core/DataRecords.h"
#include "core/PrintSelection.h"
#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "lists/documents/ZLDokument.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/ScrollRow.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Document.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Output.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchule.h"
#include "records/ZLRecordsRes.h"
#include "records/ZLWPT.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace {

// The values are the grid's column indexes, so their order must match the header cells set in the
// constructor and the cells DataLoad writes for each row. The ID and type columns are hidden but
// still needed, because currentNumber and currentTyp read the selected document from them.
enum Spalte { ColID, ColTyp, ColDatum, ColEintrag, ColSchueler, ColSNR, ColKlasse, ColKategorie, ColStatus, ColTermin, ColS };


// Decides which documents have their content fetched and shown in the list. The match is exact and
// case-sensitive.
bool istTextTyp(const QString &typ)
{
    return typ == QLatin1String("TXT");
}

// Cells holding a little rich text (bold designation, line breaks).
class RichTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the cell in two layers. The style paints background, selection and focus from an
    // option whose text was emptied, as it would otherwise print the HTML source, and then a text
    // document lays the formatted text on top.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString html = opt.text;
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        QTextDocument doc;
        doc.setDefaultFont(opt.font);
        doc.setHtml(html);
        // The 4 pixels are a margin of 2 on either side, matching the shift by 2 in the translate
        // below. sizeHint takes off the same 4, so the measured line breaks agree with the painted
        // ones.
        doc.setTextWidth(opt.rect.width() - 4);
        painter->save();
        painter->translate(opt.rect.topLeft() + QPoint(2, 2));
        // The painter has already been moved to the cell's corner, so the clip starts at 0,0. It
        // keeps text that is taller than the row from running into the next one.
        painter->setClipRect(QRect(QPoint(0, 0), opt.rect.size() - QSize(4, 4)));
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette = opt.palette;
        // The document draws with its own palette and knows nothing of the selection, so the
        // highlighted text colour has to be put in by hand.
        if (opt.state & QStyle::State_Selected)
            ctx.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
        doc.documentLayout()->draw(painter, ctx);
        painter->restore();
    }
    // Gives resizeRowsToContents the height of the wrapped text at the current column width. The
    // lower bound of 100 covers an option whose rectangle has no useful width yet, where the text
    // would wrap into a very tall column.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QTextDocument doc;
        doc.setDefaultFont(opt.font);
        doc.setHtml(opt.text);
        doc.setTextWidth(qMax(100, opt.rect.width() - 4));
        return QSize(int(doc.idealWidth()) + 4, int(doc.size().height()) + 4);
    }
};

} // namespace

// Turns the chosen period into its first and last day, both inclusive. A text that matches no
// branch, such as the "alle" entry, leaves both dates invalid, and the query then sets no date
// limit.
void DokumentZeitraum(const QString &aZeitraum, const QDate &aHeute, QDate &aVon, QDate &aBis)
{
    const int y = aHeute.year();
    const int m = aHeute.month();
    aVon = QDate();
    aBis = QDate();
    if (aZeitraum == QLatin1String("Jahr")) {
        aVon = QDate(y, 1, 1);
        aBis = QDate(y, 12, 31);
    } else if (aZeitraum == QLatin1String("Monat")) {
        aVon = QDate(y, m, 1);
        aBis = QDate(y, m, aVon.daysInMonth());
    } else if (aZeitraum == QLatin1String("Woche")) {
        // dayOfWeek counts Monday as 1, so this steps back to Monday: on a Wednesday (3) it adds 1
        // - 3 = -2 days. The end six days later is the Sunday.
        aVon = aHeute.addDays(1 - aHeute.dayOfWeek());
        aBis = aVon.addDays(6);
    } else if (aZeitraum == QLatin1String("Heute")) {
        aVon = aBis = aHeute;
    } else if (aZeitraum == QLatin1String("Schuljahr")) {
        // The school year runs from 1 August to 31 July. In March 2024 the start is 2023, giving
        // 01.08.2023 to 31.07.2024; from August 2024 on it is 2024.
        const int start = m >= 8 ? y : y - 1;
        aVon = QDate(start, 8, 1);
        aBis = QDate(start + 1, 7, 31);
    } else if (aZeitraum == QLatin1String("Schulhalbjahr")) {
        // The first half runs from August to January and so crosses the new year. January needs
        // its own branch because its half began in the previous year: 15.01.2024 gives 01.08.2023
        // to 31.01.2024, while February to July stay within one year.
        if (m >= 8) {
            aVon = QDate(y, 8, 1);
            aBis = QDate(y + 1, 1, 31);
        } else if (m == 1) {
            aVon = QDate(y - 1, 8, 1);
            aBis = QDate(y, 1, 31);
        } else {
            aVon = QDate(y, 2, 1);
            aBis = QDate(y, 7, 31);
        }
    }
}

// Builds the heading from the range. The weekday form is chosen whenever the range starts today,
// so it appears for "Heute" but also, for example, for "Monat" on the first of a month, then
// followed by the end date.
QString DokumentUeberschrift(const QDate &aVon, const QDate &aBis, const QDate &aHeute)
{
    QString s;
    if (aVon.isValid() && aVon == aHeute)
        s = QStringLiteral("Dokumente        ") +
            QLocale(QLocale::German, QLocale::Germany).toString(aVon, QStringLiteral("dddd  dd.MM.yyyy"));
    else if (!aVon.isValid())
        s = QStringLiteral("Dokumente  ");
    else
        s = QStringLiteral("Dokumente     ") + DokumentDatumText(aVon);
    // The end is added only when it lies after the start. For a single day both dates are equal
    // and the heading keeps one date.
    if (aBis.isValid() && aVon.isValid() && aBis > aVon)
        s += QStringLiteral(" - ") + DokumentDatumText(aBis);
    return s;
}

// Builds the query for the grid and, with aDruck set, for the printed list; both share the filters
// and the sort order. DataLoad reads the grid's columns by position, so changing their order or
// number here means changing the indexes there too.
TListQuery SqlDokumentenverwaltung(const TDokumentFilter &f, bool aDruck)
{
    TListQuery q;
    // The list loads no contents: only the print templates read them.
    if (aDruck)
        q << QStringLiteral("SELECT d.*") << QStringLiteral(", s.ID AS SID, s.Name, s.Vorname, s.Klasse, s.Stufe, s.Schulform");
    else
        q << QStringLiteral("SELECT d.ID, d.PID, d.DatumE, d.DatumV, d.Status, d.Bezeichnung, d.Bemerkung, d.Typ, "
                            "d.Kategorie, s.Name, s.Vorname, s.Klasse");
    // The inner join drops documents whose PID has no matching student. The condition on d.ID
    // gives the statement its WHERE, so that each filter below can simply append an AND.
    q << QStringLiteral("FROM Dokumente d") << QStringLiteral("JOIN Schueler s ON (d.PID=s.ID)")
      << QStringLiteral("WHERE d.ID IS NOT NULL");
    // A negative SID means no student filter; 0 is passed on as a real number. The other filters
    // count an empty text or an invalid date as not set.
    if (f.SID >= 0) {
        q << QStringLiteral("AND d.PID=:PID");
        q.values.insert(QStringLiteral("PID"), f.SID);
    }
    if (!f.Typ.isEmpty()) {
        q << QStringLiteral("AND d.Typ=:DocTyp");
        q.values.insert(QStringLiteral("DocTyp"), f.Typ);
    }
    if (!f.Klasse.isEmpty()) {
        q << QStringLiteral("AND s.Klasse=:Klasse");
        q.values.insert(QStringLiteral("Klasse"), f.Klasse);
    }
    if (!f.Kategorie.isEmpty()) {
        q << QStringLiteral("AND d.Kategorie=:Kategorie");
        q.values.insert(QStringLiteral("Kategorie"), f.Kategorie);
    }
    if (f.Von.isValid()) {
        q << QStringLiteral("AND d.DatumE>=:DatumA");
        q.values.insert(QStringLiteral("DatumA"), f.Von);
    }
    if (f.Bis.isValid()) {
        q << QStringLiteral("AND d.DatumE<=:DatumE");
        q.values.insert(QStringLiteral("DatumE"), f.Bis);
    }
    // With the due date filter on, the list is sorted by due date instead of document date, latest
    // first. Due dates up to 31.12.1899 are treated like none. Name and then ID settle ties, so
    // equal dates keep a fixed order.
    if (f.MitTermin)
        q << QStringLiteral("AND d.DatumV IS NOT NULL AND d.DatumV>:DatumV")
          << QStringLiteral("ORDER BY d.DatumV DESC, s.Name, d.ID");
    else
        q << QStringLiteral("ORDER BY d.DatumE DESC, s.Name, d.ID");
    q.values.insert(QStringLiteral("DatumV"), QDate(1899, 12, 31));
    return q;
}

// Reads the fields after the first semicolon as left, top, width and height in hundredths of a
// centimetre and converts them to device pixels by way of twips (1440 to the inch). A width of
// 2100 gives 21 * 566.929, rounded to 11906 twips, and at 300 dpi 2480 pixels. A missing or
// non-numeric field counts as 0.
QRect DokumentHintergrundRect(const QString &aHG, int xRes, int yRes)
{
    const QStringList p = aHG.split(QLatin1Char(';'));
    auto measure = [&p](int i, int res) {
        const int n = i < p.size() ? p.at(i).trimmed().toInt() : 0;
        const double twips = std::round(n / 100.0 * 566.929);
        return int(std::lround(twips * res / 1440.0));
    };
    return QRect(measure(1, xRes), measure(2, yRes), measure(3, xRes), measure(4, yRes));
}

// Takes the first field as the picture's file name and returns its full path, or an empty string
// when the name is refused. With "logo.png;0;0;2100;2970" and the folder /bilder the result is
// /bilder/logo.png. Whether the file exists is left to the caller.
QString DokumentHintergrundDatei(const QString &aHG, const QString &aBildOrdner)
{
    const QString name = aHG.section(QLatin1Char(';'), 0, 0).trimmed();
    if (name.isEmpty() || aBildOrdner.isEmpty())
        return QString();
    // The suffix is compared in upper case, so .png and .PNG both pass. Only these three endings
    // do; a name ending in .jpeg is refused.
    const QString ext = QFileInfo(name).suffix().toUpper();
    if (ext != QLatin1String("BMP") && ext != QLatin1String("JPG") && ext != QLatin1String("PNG"))
        return QString();
    // The name comes with the document: it must stay inside the picture folder.
    const QString folder = QDir::cleanPath(QFileInfo(aBildOrdner).absoluteFilePath());
    if (QDir::isAbsolutePath(name) || name.contains(QLatin1String("..")))
        return QString();
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    // The slash belongs to the comparison: without it a path in /bilder2 would also count as
    // starting with /bilder.
    return path.startsWith(folder + QLatin1Char('/')) ? path : QString();
}

// Builds the widgets and connects them but reads no data; the filter lists and the grid are filled
// in Open. Widgets get this dialog as parent, which deletes them with it.
TfrmDokumentenverwaltung::TfrmDokumentenverwaltung(TZLDokumente &service, QWidget *parent)
    : QDialog(parent), FService(service)
{
    setObjectName(QStringLiteral("frmDokumentenverwaltung"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setMinimumContentsLength(10);
        return c;
    };
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto button = [this](const char *name, const QString &text, const QString &hint = QString()) {
        return ZLButtonOhneEnter(text, QLatin1String(name), this, hint);
    };
    lbProgName = label("lbProgName", QString());
    QFont big = lbProgName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    lbProgName->setFont(big);
    cbZeitraum = combo("cbZeitraum");
    cbZeitraum->addItems({QStringLiteral("<alle>"), QStringLiteral("Jahr"), QStringLiteral("Monat"),
                          QStringLiteral("Woche"), QStringLiteral("Heute"), QStringLiteral("Schuljahr"),
                          QStringLiteral("Schulhalbjahr")});
    // Index 6 is "Schulhalbjahr", the last of the seven entries. It is set before the signals are
    // connected further down, so it starts no query.
    cbZeitraum->setCurrentIndex(6);
    cbKlasse = combo("cbKlasse");
    cbKategorie = combo("cbKategorie");
    cbDateityp = combo("cbDateityp");
    cbTermin = new QCheckBox(QStringLiteral(" Mit Termin"), this);
    cbTermin->setObjectName(QStringLiteral("cbTermin"));
    cbTermin->setToolTip(QStringLiteral("Nur Dokumente anzeigen, für die ein Termin angegeben ist"));
    eSNR = new QLineEdit(this);
    eSNR->setObjectName(QStringLiteral("eSNR"));
    eSNR->setMaximumWidth(70);
    btAlle = button("btAlle", QStringLiteral("Alle"), QStringLiteral("Alle Dokumente anzeigen"));
    lbKlasse = label("lbKlasse", QStringLiteral("Klasse"));
    // The filters scroll sideways where the window is narrow.
    auto *filterZeile = new ui::ScrollRow(this);
    filterZeile->setObjectName(QStringLiteral("pnFilter"));
    QHBoxLayout *filter = filterZeile->row();
    filter->addWidget(label("lbZeitraum", QStringLiteral("Zeitraum")));
    filter->addWidget(cbZeitraum);
    filter->addWidget(lbKlasse);
    filter->addWidget(cbKlasse);
    filter->addWidget(label("lbKategorie", QStringLiteral("Kategorie")));
    filter->addWidget(cbKategorie);
    filter->addWidget(label("lbDateityp", QStringLiteral("Dateityp")));
    filter->addWidget(cbDateityp);
    filter->addWidget(label("lbSNR", QStringLiteral("Schüler (SNR)")));
    filter->addWidget(eSNR);
    filter->addWidget(cbTermin);
    filter->addWidget(btAlle);
    filter->addStretch(1);

    sgDokumente = new ui::StringGrid(this);
    sgDokumente->setObjectName(QStringLiteral("sgDokumente"));
    sgDokumente->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgDokumente->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgDokumente->setWordWrap(true);
    ui::StringGridModel *g = sgDokumente->grid();
    g->setGridSize(1, 11);
    g->setFixed(1, 0);
    g->setRowCells(0, {QStringLiteral("ID"), QStringLiteral("Typ"), QStringLiteral("Datum"), QStringLiteral("Eintrag"),
                       QStringLiteral("Schüler"), QStringLiteral("SNR"), QStringLiteral("Klasse"),
                       QStringLiteral("Kategorie"), QStringLiteral("Status"), QStringLiteral("Termin"),
                       QStringLiteral("S")});
    // Hidden columns keep their cells, so the code can go on reading ID and type from them.
    for (int c : {ColID, ColTyp, ColKategorie, ColStatus})
        sgDokumente->setGridColumnHidden(c, true);
    // These two columns hold HTML, which is why DataLoad must escape the database texts it puts
    // there. The delegates belong to the grid.
    sgDokumente->setItemDelegateForColumn(ColEintrag, new RichTextDelegate(sgDokumente));
    sgDokumente->setItemDelegateForColumn(ColSchueler, new RichTextDelegate(sgDokumente));
    sgDokumente->setItemDelegateForColumn(ColDatum, DokumentTypDelegate(g, ColTyp, sgDokumente));
    sgDokumente->setContextMenuPolicy(Qt::CustomContextMenu);

    lbAnzahl = label("lbAnzahl", QString());
    ProgressBar = ZLHiddenProgress(nullptr, QStringLiteral("ProgressBar"), this);
    btDokumentAnzeigen = button("btDokumentAnzeigen", QStringLiteral(" Anzeigen"));
    btDelete = button("btDelete", QStringLiteral(" Löschen"), QStringLiteral("ausgewähltes Dokument aus Schülerakte löschen"));
    btPrint = button("btPrint", QStringLiteral(" Drucken"));
    btClose = button("btClose", QStringLiteral("Schließen"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lbAnzahl);
    bottom->addWidget(ProgressBar, 1);
    bottom->addStretch(1);
    bottom->addWidget(btDokumentAnzeigen);
    bottom->addWidget(btDelete);
    bottom->addWidget(btPrint);
    bottom->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbProgName);
    layout->addWidget(filterZeile);
    layout->addWidget(sgDokumente, 1);
    layout->addLayout(bottom);
    resize(1100, 700);

    pmnuDocPrint = new QMenu(this);
    pmnuDocPrint->setObjectName(QStringLiteral("pmnuDocPrint"));
    pmnuDocPrint->addAction(QStringLiteral("Liste drucken..."), this, &TfrmDokumentenverwaltung::ListeDrucken);
    // Printing a single document takes the same path as showing it, so the user prints from the
    // window that opens.
    pmnuDocPrint->addAction(QStringLiteral("Einzeldokument drucken..."), this, &TfrmDokumentenverwaltung::anzeigen);
    pmnuDocPrint->addAction(QStringLiteral("Alle Dokumente hintereinander drucken"), this,
                            &TfrmDokumentenverwaltung::AlleDrucken);
    pmnuDocPrint->addAction(QStringLiteral("Alle Dokumente in eine PDF-Datei speichern..."), this,
                            &TfrmDokumentenverwaltung::AllePDF);

    pmnuDokumente = new QMenu(this);
    pmnuDokumente->setObjectName(QStringLiteral("pmnuDokumente"));
    QAction *acAktualisieren = pmnuDokumente->addAction(QStringLiteral("Dokument nach Änderung aktualisieren"), this, [this] {
        FService.UpdateDoc(currentNumber(), QString(), false);
    });
    QAction *acEigenschaften = pmnuDokumente->addAction(QStringLiteral("Dokumenteigenschaften ändern..."), this, [this] {
        const int r = sgDokumente->currentGridRow();
        // The student cell holds last name and first name separated by an HTML line break.
        // Converting it to plain text and replacing the newline turns it into one line, such as
        // "Muster Anna". Without a selected data row the name stays empty.
        const QString name = r > 0 ? QTextDocumentFragment::fromHtml(sgDokumente->grid()->cell(r, ColSchueler))
                                         .toPlainText()
                                         .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                   : QString();
        FService.SaveDocDLG(this, currentNumber(), -1, QString(), QString(), QString(), QString(), name);
        // The list is read again whatever the dialog returned, as its result is not looked at
        // here.
        DataLoad();
    });
    QAction *acSpeichern = pmnuDokumente->addAction(QStringLiteral("Dokument speichern unter..."), this,
                                                    [this] { FService.ExportDoc(this, currentNumber()); });
    QAction *acLoeschen = pmnuDokumente->addAction(QStringLiteral("Dokument löschen"), this, [this] {
        if (FService.DeleteID(currentNumber(), false))
            DataLoad();
    });
    // The menu entries are switched each time the menu opens, because the selection may have
    // changed since. Updating makes sense only while a temporary copy of this document exists on
    // disk; the other three need just a selected document.
    connect(pmnuDokumente, &QMenu::aboutToShow, this, [=, this] {
        const int n = currentNumber();
        const QString copy = n >= 0 ? DocumentTempFileName(n, currentTyp()) : QString();
        acAktualisieren->setEnabled(!copy.isEmpty() && QFileInfo::exists(copy));
        for (QAction *a : {acEigenschaften, acSpeichern, acLoeschen})
            a->setEnabled(n >= 0);
    });
    connect(sgDokumente, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmnuDokumente->popup(sgDokumente->viewport()->mapToGlobal(p)); });
    connect(sgDokumente, &QAbstractItemView::doubleClicked, this, &TfrmDokumentenverwaltung::anzeigen);
    connect(btDokumentAnzeigen, &QPushButton::clicked, this, &TfrmDokumentenverwaltung::anzeigen);
    connect(btDelete, &QPushButton::clicked, this, [this] {
        if (FService.DeleteID(currentNumber(), false))
            DataLoad();
    });
    // The popup position is its top left corner, so moving it up by the menu's own height makes
    // the menu open above the button.
    connect(btPrint, &QPushButton::clicked, this,
            [this] { pmnuDocPrint->popup(btPrint->mapToGlobal(QPoint(-15, -pmnuDocPrint->sizeHint().height()))); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    // FLoading holds back the reload while code, not the user, changes the filters. Without it,
    // refilling or resetting the boxes would start a query for every box that changes.
    auto laden = [this] {
        if (!FLoading)
            DataLoad();
    };
    for (QComboBox *c : {cbZeitraum, cbKategorie})
        connect(c, &QComboBox::currentIndexChanged, this, laden);
    for (QComboBox *c : {cbKlasse, cbDateityp})
        connect(c, &QComboBox::currentIndexChanged, this, [this, laden] {
            // Tested before the field is cleared, so that Open can refill the boxes without wiping
            // a student number that is already entered.
            if (FLoading)
                return;
            // Choosing a class or file type ends the search for one student. Clearing by code does
            // not emit textEdited, so the handler below stays quiet and the chosen class is kept.
            eSNR->clear();
            laden();
        });
    connect(cbTermin, &QCheckBox::toggled, this, laden);
    // Typing a student number resets the class, since the two would narrow each other. The blocker
    // keeps that reset from clearing the field being typed in and from reloading; the query runs
    // only on Enter.
    connect(eSNR, &QLineEdit::textEdited, this, [this] {
        const QSignalBlocker block(cbKlasse);
        cbKlasse->setCurrentIndex(0);
    });
    connect(eSNR, &QLineEdit::returnPressed, this, laden);
    connect(btAlle, &QPushButton::clicked, this, [this] {
        // All filters change under the flag and then one DataLoad runs. Index 0 is the "alle"
        // entry in each of these boxes, which Open makes sure of for the three lists read from the
        // database.
        FLoading = true;
        for (QComboBox *c : {cbZeitraum, cbKlasse, cbKategorie, cbDateityp})
            c->setCurrentIndex(0);
        eSNR->clear();
        cbTermin->setChecked(false);
        FLoading = false;
        DataLoad();
    });
}

// Sets the captions, fills the three pick lists from the values found in the database and loads
// the grid once at the end. It can be called again, as each box is emptied first.
void TfrmDokumentenverwaltung::Open()
{
    FLoading = true;
    setWindowTitle(QStringLiteral(" Dokumentensammlung - ") + (gProg ? gProg->FAFileName : QString()));
    if (gSchule && !gSchule->Gruppenbezeichnung.isEmpty())
        lbKlasse->setText(gSchule->Gruppenbezeichnung);
    const std::pair<QComboBox *, std::pair<const char *, const char *>> lists[] = {
        {cbKlasse, {"Schueler", "Klasse"}}, {cbKategorie, {"Dokumente", "Kategorie"}}, {cbDateityp, {"Dokumente", "Typ"}}};
    for (const auto &[box, source] : lists) {
        QStringList values;
        // The error is caught for each box separately, so one failed read still leaves the others
        // filled and this one usable with its "alle" entry.
        try {
            DistinctFieldValues(QLatin1String(source.first), QLatin1String(source.second), values,
                                QStringLiteral("<alle>"), false);
        } catch (const db::Error &e) {
            VerbindungVerlorenMelden(this, e, QStringLiteral("Die Auswahllisten werden nicht angezeigt."));
            values = {QStringLiteral("<alle>")};
        }
        // DataLoad treats index 0 as "no filter" and anything above as a value. A list without
        // this entry in front would make its first real value impossible to filter by.
        if (values.isEmpty() || values.first() != QLatin1String("<alle>"))
            values.prepend(QStringLiteral("<alle>"));
        box->clear();
        box->addItems(values);
        box->setCurrentIndex(0);
    }
    FLoading = false;
    DataLoad();
}

// The close button is connected to accept, so it yields true, while closing the window by its
// frame or with Escape rejects and yields false.
bool TfrmDokumentenverwaltung::execute()
{
    Open();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Rebuilds filter, heading, grid and count from the widgets. The date is taken once and used
// throughout, so range, heading and due marks refer to the same day even when the load runs past
// midnight.
void TfrmDokumentenverwaltung::DataLoad()
{
    const QDate heute = os::Clock::today();
    bool number = false;
    const int sid = eSNR->text().trimmed().toInt(&number);
    // An empty or non-numeric entry becomes -1, which the query reads as "no student". A negative
    // entry has the same effect.
    FFilter.SID = number ? sid : -1;
    // The print selection receives the text as displayed, including the "alle" entry, whereas
    // FFilter below gets an empty string for it.
    PrintSelection.Klasse = cbKlasse->currentText();
    PrintSelection.Kategorie = cbKategorie->currentText();
    FListenTitel = FFilter.SID < 0 ? QStringLiteral("Kategorie: ") + cbKategorie->currentText() +
                                         QStringLiteral("    Klasse: ") + cbKlasse->currentText() +
                                         QStringLiteral("    Stand: ") + DokumentDatumText(heute)
                                   : QStringLiteral("Kategorie: ") + cbKategorie->currentText() +
                                         QStringLiteral("    Schüler: ") + QString::number(FFilter.SID) +
                                         QStringLiteral("    Stand: ") + DokumentDatumText(heute);
    // Removes the angle brackets around "alle" so that the title shows the bare word. Brackets
    // inside a category or class name go as well.
    FListenTitel.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    FFilter.Kategorie = cbKategorie->currentIndex() > 0 ? cbKategorie->currentText() : QString();
    FFilter.Klasse = cbKlasse->currentIndex() > 0 ? cbKlasse->currentText() : QString();
    DokumentZeitraum(cbZeitraum->currentText(), heute, FFilter.Von, FFilter.Bis);
    lbProgName->setText(DokumentUeberschrift(FFilter.Von, FFilter.Bis, heute));
    FFilter.Typ = cbDateityp->currentIndex() > 0 ? cbDateityp->currentText() : QString();
    FFilter.MitTermin = cbTermin->isChecked();
    const bool notizen = FFilter.Typ == QLatin1String("NOTIZ");

    ui::StringGridModel *g = sgDokumente->grid();
    g->clearDataRows();
    g->setGridSize(1, 11);
    FAnzahl = 0;
    bool gelesen = true;
    try {
        const TListQuery q = SqlDokumentenverwaltung(FFilter, false);
        // Read whole before the texts are looked up: the server allows one open result at a time.
        QList<QVariantList> rows;
        {
            // The block around this ends the life of the result set before GetDocAsString starts
            // its own query below.
            db::Rows r = FService.DB().query(q.sql(), q.params());
            while (r.next()) {
                QVariantList v;
                // The 12 must equal the number of columns selected for the grid, in this order:
                // ID, PID, DatumE, DatumV, Status, Bezeichnung, Bemerkung, Typ, Kategorie, Name,
                // Vorname, Klasse.
                for (int i = 0; i < 12; ++i)
                    v << r.value(i);
                rows << v;
            }
        }
        for (const QVariantList &v : std::as_const(rows)) {
            const QString typ = v.at(7).toString();
            QString eintrag = QStringLiteral("<b>") + v.at(5).toString().toHtmlEscaped() + QStringLiteral("</b>");
            const QString bemerkung = v.at(6).toString();
            // With the filter on notes the rows show just the designation, which fits the low
            // fixed row height set below.
            if (!notizen) {
                // Only text documents show their content; files stay unread here.
                if (istTextTyp(typ)) {
                    // This is a further query for each text document in the list. The text is cut
                    // to 2000 characters before it is escaped, so the cut cannot fall inside an
                    // escape sequence.
                    const QString text = FService.GetDocAsString(v.at(0).toInt());
                    if (!text.isEmpty())
                        eintrag += QStringLiteral("<br>") + text.left(2000).toHtmlEscaped();
                }
                if (!bemerkung.isEmpty())
                    eintrag += QStringLiteral("<br>") + bemerkung.toHtmlEscaped();
            }
            // HTML treats a newline as a mere space, so line breaks from the database must become
            // tags. This has to come after the escaping, which would otherwise turn the tags into
            // visible text.
            eintrag.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            const QDate termin = v.at(3).toDate();
            QString s;
            if (v.at(4).toInt() > 0)
                s += QStringLiteral("\u2605");
            // A due date after today gets the first sign, one that is today or past gets the
            // warning sign. On 10 May a date of 11 May is still ahead while 10 May already warns.
            // Documents without a due date get neither.
            if (termin.isValid())
                s += termin > heute ? QStringLiteral("\u25F7") : QStringLiteral("\u26A0");
            // The row count is also the index just past the last row, so each document is
            // appended. The grid starts with only the header, which puts the first document in row
            // 1.
            const int row = g->gridRows();
            g->insertGridRow(row);
            // The cells follow the order of the Spalte enum. Only entry and student are escaped,
            // because the other columns are not drawn by the rich text delegate and would show the
            // escapes.
            g->setRowCells(row, {v.at(0).toString(), typ, DokumentDatumText(v.at(2).toDate()), eintrag,
                                 v.at(9).toString().toHtmlEscaped() + QStringLiteral("<BR>") +
                                     v.at(10).toString().toHtmlEscaped(),
                                 v.at(1).toString(), v.at(11).toString(), v.at(8).toString(),
                                 v.at(4).toString(), DokumentDatumText(termin), s});
            ++FAnzahl;
        }
    } catch (const db::Error &e) {
        // Nothing read is not "0 Dokumente": the grid and the count stay empty.
        gelesen = false;
        // An error can strike halfway, for instance while a text is fetched, so rows already added
        // are dropped along with their count.
        g->clearDataRows();
        FAnzahl = 0;
        // The general message appears only when VerbindungVerlorenMelden returns false, so the
        // user does not get two messages for one error.
        if (!VerbindungVerlorenMelden(this, e, QStringLiteral("Die Dokumente werden nicht angezeigt.")))
            ShowPlainMessage(QStringLiteral("Fehler 301: Dokumentensammlung konnte nicht gelesen werden.\r\nBitte führen "
                                            "Sie die Reparaturfunktion aus (Datei>Datensicherung>Reparieren)."));
    }
    // Keeps one data row under the header when there are no documents. Its ID cell is not a
    // number, so currentNumber returns -1 for it, and FAnzahl stays 0, which hides the buttons.
    if (g->gridRows() < 2)
        g->insertGridRow(1);
    for (int c = 0; c < 11; ++c)
        sgDokumente->setGridColumnWidth(c, 60);
    sgDokumente->setGridColumnWidth(ColDatum, 100);
    sgDokumente->setGridColumnWidth(ColSchueler, 150);
    sgDokumente->setGridColumnWidth(ColTermin, 85);
    sgDokumente->setGridColumnWidth(ColS, 30);
    sgDokumente->setDefaultRowHeight(notizen ? 35 : 80);
    sgDokumente->setFixedRowHeight(0, 22);
    // Must be set before spaltenBreiten runs, which uses it to decide whether the rows are fitted
    // to their content.
    FNotizen = notizen;
    spaltenBreiten();
    lbAnzahl->setText(gelesen ? QString::number(FAnzahl) + QStringLiteral(" Dokumente") : QString());
    for (QPushButton *b : {btPrint, btDokumentAnzeigen, btDelete})
        b->setVisible(FAnzahl > 0);
    sgDokumente->setFocus();
}

// Gives the entry column whatever the other visible columns leave over, but at least 420. With
// 100, 150, 60, 60, 85 and 30 for the others (485), a viewport of 1060 leaves 573; one of 800
// would leave 313, so 420 applies and the grid becomes wider than its view.
void TfrmDokumentenverwaltung::spaltenBreiten()
{
    int andere = 0;
    for (int c = 0; c < 11; ++c)
        if (c != ColEintrag && !sgDokumente->isGridColumnHidden(c))
            andere += sgDokumente->gridColumnWidth(c);
    sgDokumente->setGridColumnWidth(ColEintrag, qMax(420, sgDokumente->viewport()->width() - andere - 2));
    // Row heights come last because the text wraps at the new column width. Lists of notes keep
    // their fixed low rows.
    if (!FNotizen)
        sgDokumente->resizeRowsToContents();
}

void TfrmDokumentenverwaltung::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    spaltenBreiten();
}

// Returns the ID of the selected document, or -1 without a selection, on the header row or on the
// empty placeholder row. ok starts as false, so the cases that never reach toInt also end in -1.
int TfrmDokumentenverwaltung::currentNumber() const
{
    const int r = sgDokumente->currentGridRow();
    bool ok = false;
    const int n = r > 0 ? sgDokumente->grid()->cell(r, ColID).toInt(&ok) : -1;
    return ok ? n : -1;
}

QString TfrmDokumentenverwaltung::currentTyp() const
{
    const int r = sgDokumente->currentGridRow();
    return r > 0 ? sgDokumente->grid()->cell(r, ColTyp) : QString();
}

// Notes open in their own editing dialog, which needs the student number from the row, and the
// list is reloaded when that dialog returns true. Other types go to OpenDoc, and the list is left
// as it is.
void TfrmDokumentenverwaltung::anzeigen()
{
    const int n = currentNumber();
    if (n < 0)
        return;
    const QString typ = currentTyp();
    if (typ == QLatin1String("NOTIZ")) {
        const int pid = sgDokumente->grid()->cell(sgDokumente->currentGridRow(), ColSNR).toInt();
        if (FService.DLGNotiz(this, n, pid, typ))
            DataLoad();
        return;
    }
    FService.OpenDoc(this, n, typ);
}

// Prints from FFilter as the last DataLoad left it, so a student number typed without Enter has no
// effect. One student takes precedence in choosing the template; otherwise the general list is
// used when there is neither a category nor the note filter, and the text variant in the remaining
// cases.
void TfrmDokumentenverwaltung::ListeDrucken()
{
    QString datei, resource;
    if (FFilter.SID >= 0) {
        datei = QStringLiteral("Programm/Liste_AkteneintraegeSchueler.fr3");
        resource = QStringLiteral("FR3_Liste_AkteneintraegeSchueler");
    } else if (FFilter.Kategorie.isEmpty() && FFilter.Typ != QLatin1String("NOTIZ")) {
        datei = QStringLiteral("Programm/Liste_Akteneintraege.fr3");
        resource = QStringLiteral("FR3_Liste_Akteneintraege");
    } else {
        datei = QStringLiteral("Programm/Liste_AkteneintraegeText.fr3");
        resource = QStringLiteral("FR3_Liste_AkteneintraegeText");
    }
    // A template file in the template folder is used when it exists. If not, an empty file name is
    // passed and the resource name has to identify the template.
    const QString file = gProg ? QDir(gProg->TemplateDir()).filePath(datei) : QString();
    PrintSelection.Titel = FListenTitel;
    PrintListPreview(SqlDokumentenverwaltung(FFilter, true), QStringLiteral("Formular "),
                     QFileInfo::exists(file) ? file : QString(), resource);
}

// Runs for every page rendered by alleTexte and draws the picture named in the document's HG
// variable. A missing variable, a refused name or an unreadable picture just leaves the page
// without a background.
void TfrmDokumentenverwaltung::hintergrund(const wp::PagePaintInfo &info)
{
    if (!info.document)
        return;
    const QString hg = GetRTFVariable(*info.document, QStringLiteral("HG"));
    if (hg.isEmpty() || !gProg)
        return;
    const QString file = DokumentHintergrundDatei(hg, gProg->TemplateImageDir());
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    const QImage picture(file);
    if (picture.isNull())
        return;
    const QRect r = DokumentHintergrundRect(hg, info.xRes, info.yRes);
    // The rectangle is measured from the page corner, so it is moved to where the page lies on the
    // device. The picture is stretched to the rectangle, whatever its own proportions.
    info.painter->drawImage(r.translated(info.pageRect.topLeft()), picture);
}

// Writes the listed documents with a built-in text type to one PDF file or one print job, in grid
// order. Returns the number written, or 0 when there is nothing to take, the user cancels, or the
// output cannot be started or finished.
int TfrmDokumentenverwaltung::alleTexte(bool pdf)
{
    // The types the question names.
    const QStringList typen = pdf ? QStringList{QStringLiteral("WDV"), QStringLiteral("WDT"), QStringLiteral("TXT"),
                                                QStringLiteral("RTF")}
                                  : QStringList{QStringLiteral("WDV"), QStringLiteral("WDT"), QStringLiteral("TXT"),
                                                QStringLiteral("RTF"), QStringLiteral("NOTIZ")};
    const ui::StringGridModel *g = sgDokumente->grid();
    QList<int> rows;
    // Row 0 is the header. The test on the ID leaves out the placeholder row of an empty list.
    for (int r = 1; r < g->gridRows(); ++r) {
        bool ok = false;
        g->cell(r, ColID).toInt(&ok);
        if (ok && typen.contains(g->cell(r, ColTyp)))
            rows << r;
    }
    if (rows.isEmpty()) {
        // Nothing to take: said at once, before any question, and no file is written.
        ShowMessageDialog(this, pdf ? QStringLiteral("PDF speichern") : QStringLiteral("Dokument drucken"),
                          QStringLiteral("Unter den angezeigten Dokumenten ist keines der eingebauten Textverarbeitung "
                                         "(Typ %1).<br><br>%2")
                              .arg(typen.join(QStringLiteral(", ")),
                                   pdf ? QStringLiteral("Es wurde keine PDF-Datei geschrieben.")
                                       : QStringLiteral("Es wurde nichts gedruckt.")),
                          QStringLiteral("I"));
        return 0;
    }
    QString target;
    QPrinter printer(QPrinter::HighResolution);
    if (pdf) {
        if (ShowQuestionDialog(this, QStringLiteral("Alle Dokumente als PDF speichern?"),
                               QStringLiteral("<b>Möchten Sie alle in der Gesamtübersicht ausgewählten Dokumente in eine "
                                              "PDF-Datei speichern?</b><br><br>Berücksichtigt werden alle Dokumente, die "
                                              "mit der eingebauten Textverarbeitung erstellt wurden (Typ WDV, WDT, TXT, "
                                              "RTF).<br><br>Andere Dateitypen können mit der zugehörigen Anwendung "
                                              "verarbeitet werden."),
                               QStringLiteral("PDF speichern"), QStringLiteral("Abbrechen")) != 1)
            return 0;
        target = ui::Presenter::instance().saveFileName(
            this, {QStringLiteral("Dokument speichern unter..."), QStringLiteral("*.pdf"), QStringLiteral("PDF-Datei (*.pdf)")});
        if (target.isEmpty())
            return 0;
        if (!target.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            target += QStringLiteral(".pdf");
    } else {
        if (ShowQuestionDialog(this, QStringLiteral("Alle Dokumente drucken?"),
                               QStringLiteral("<b>Möchten Sie alle in der Gesamtübersicht ausgewählten Dokumente "
                                              "hintereinander ausdrucken?</b><br><br>Gedruckt werden alle Dokumente, die "
                                              "mit der eingebauten Textverarbeitung erstellt wurden (Typ WDV, WDT, TXT, "
                                              "RTF, NOTIZ).<br><br>Andere Dateitypen können mit der zugehörigen "
                                              "Anwendung ausgedruckt werden."),
                               QStringLiteral("Dokument drucken"), QStringLiteral("Abbrechen")) != 1)
            return 0;
        if (!ui::Presenter::instance().choosePrinter(this, &printer))
            return 0;
    }

    btPrint->setEnabled(false);
    ProgressBar->setRange(0, int(rows.size()));
    ProgressBar->setValue(0);
    ProgressBar->show();
    // The guard restores button and progress bar on every way out, including the early returns
    // below, so a new return needs no cleanup of its own.
    const auto fertig = qScopeGuard([this] {
        ProgressBar->hide();
        btPrint->setEnabled(true);
    });
    wp::PdfWriter writer;
    std::unique_ptr<wp::PrintJob> job;
    QString error;
    if (pdf) {
        wp::PdfOptions options;
        options.creator = ZLProgName();
        if (!writer.begin(target, options, &error)) {
            ShowMessageDialog(this, QStringLiteral("PDF speichern"), MsgText(error), QStringLiteral("W"));
            return 0;
        }
    } else {
        // The job exists only when printing; with pdf set the pointer stays null, so each use
        // below must stay in the print branch.
        job = std::make_unique<wp::PrintJob>(printer, QStringLiteral("ZLS Text - Dokumentensammlung"));
    }
    int written = 0;
    // Keeps the message already shown for a failed document, so that finishing the job does not
    // report the same one again.
    QString gesagt;
    for (int r : rows) {
        const int id = g->cell(r, ColID).toInt();
        const QString typ = g->cell(r, ColTyp);
        const QString text = FService.GetDocAsString(id);
        // Advances before the test for empty text, so skipped documents count too and the bar
        // reaches its end.
        ProgressBar->setValue(ProgressBar->value() + 1);
        ProgressBar->setFormat(QStringLiteral("Dokument ") + QString::number(id));
        if (text.isEmpty())
            continue;
        wp::Document doc;
        const bool plain = typ == QLatin1String("NOTIZ") || typ == QLatin1String("TXT");
        // Notes and plain texts are loaded as UTF-8 at once, so their content is not tested for a
        // format. For the other types the format is detected, and if that load fails the same text
        // is loaded again as plain UTF-8.
        if (!wp::load(doc, text.toUtf8(), plain ? wp::Format::Utf8 : wp::Format::Auto, &error))
            wp::load(doc, text.toUtf8(), wp::Format::Utf8, &error);
        wp::PageRenderer pages(doc);
        pages.setPageHook([this](const wp::PagePaintInfo &info) { hintergrund(info); });
        // Supplies the display for the two kinds of check box fields. For every other object it
        // returns no value and so provides no display of its own.
        pages.setObjectText([](const wp::Document &, const wp::TextObject &object,
                               const wp::PageContext &) -> std::optional<wp::ObjectDisplay> {
            if (object.name == QLatin1String("FORMCHECKBOX"))
                return wp::ObjectDisplay{PaintCheckBox(object), QColor()};
            if (object.name == QLatin1String("ANKREUZFELD"))
                return wp::ObjectDisplay{PaintAnkreuzfeld(object), QColor()};
            return std::nullopt;
        });
        if (pdf) {
            writer.addDocument(pages);
        } else if (!job->addDocument(pages, wp::PrintOptions(), &error)) {
            ShowMessageDialog(this, QStringLiteral("Dokument drucken"), MsgText(error), QStringLiteral("W"));
            gesagt = error;
            // Stops at the first document that cannot be printed; the later ones are not tried,
            // but the job is still finished below.
            break;
        }
        ++written;
    }
    if (pdf) {
        // If the file cannot be completed the result is 0, however many documents had been added.
        if (!writer.finish(&error)) {
            ShowMessageDialog(this, QStringLiteral("PDF speichern"), MsgText(error), QStringLiteral("W"));
            return 0;
        }
    } else if (!job->finish(&error)) {
        // A job that broke off on a document has said why already.
        if (error != gesagt)
            ShowMessageDialog(this, QStringLiteral("Dokument drucken"), MsgText(error), QStringLiteral("W"));
        return 0;
    }
    return written;
}

int TfrmDokumentenverwaltung::AlleDrucken()
{
    return alleTexte(false);
}

// Unlike the print run, this one leaves out notes of type NOTIZ, as the type list in alleTexte
// depends on the flag.
int TfrmDokumentenverwaltung::AllePDF()
{
    return alleTexte(true);
}
