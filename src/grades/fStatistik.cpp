/*
 * Builds a dialog that counts pupils by a chosen category and shows the result as a table, with a
 * bar chart for one category. A change of category goes through Bereich, a change of grouping
 * straight to aufbauen, which empties the view, fetches a TStatistikTabelle, copies it into FModel
 * and has spaltenLayout set widths and alignment. FModel then serves both the view and the
 * clipboard text, so copying does not read the database. Vorbereiten has to run before the window
 * is shown, because the constructor leaves table and title empty.
 */
#include "grades/fStatistik.h"

#include "grades/ZLStatistik.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLAenderung.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <QValueAxis>

TfrmStatistik::TfrmStatistik(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmStatistik"));
    setWindowTitle(QStringLiteral(" Statistik"));
    auto *haupt = new QHBoxLayout(this);
    auto *links = new QVBoxLayout;
    tvFormu = new QTreeWidget(this);
    tvFormu->setObjectName(QStringLiteral("tvFormu"));
    tvFormu->setHeaderHidden(true);
    tvFormu->setRootIsDecorated(false);
    // The item text doubles as the key: it goes unchanged to Bereich and on to StatistikTabelle,
    // and spaltenLayout compares it with fixed strings.
    for (const QString &b : StatistikBereiche())
        tvFormu->addTopLevelItem(new QTreeWidgetItem(QStringList{b}));
    tvFormu->setFixedWidth(200);
    links->addWidget(tvFormu, 1);
    // Both radio buttons have the dialog as parent and so exclude each other; aufbauen therefore
    // reads rbSchule alone.
    rbSchule = new QRadioButton(QStringLiteral(" ganze Schule"), this);
    rbSchule->setObjectName(QStringLiteral("rbSchule"));
    rbSortGruppen = new QRadioButton(this);
    rbSortGruppen->setObjectName(QStringLiteral("rbSortGruppen"));
    rbSortGruppen->setChecked(true);
    links->addWidget(rbSchule);
    links->addWidget(rbSortGruppen);
    auto *btOK = ZLButton(QStringLiteral("Schließen"), QStringLiteral("btOK"), this);
    links->addWidget(btOK);
    haupt->addLayout(links);

    auto *rechts = new QVBoxLayout;
    lbTitel = ZLTitleLabel(QString(), QStringLiteral("lbTitel"), 1.3, this);
    rechts->addWidget(lbTitel);
    dbg = new QTableView(this);
    dbg->setObjectName(QStringLiteral("dbg"));
    FModel = new QStandardItemModel(this);
    dbg->setModel(FModel);
    dbg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbg->verticalHeader()->hide();
    dbg->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *kopieren = new QAction(QStringLiteral("Daten in Zwischenablage kopieren"), dbg);
    kopieren->setObjectName(QStringLiteral("mnuKopieren"));
    dbg->addAction(kopieren);
    rechts->addWidget(dbg, 1);

    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    Chart = new QChartView(chart, this);
    Chart->setObjectName(QStringLiteral("Chart"));
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->setMinimumHeight(260);
    Chart->hide();
    rechts->addWidget(Chart, 1);
    haupt->addLayout(rechts, 1);

    connect(tvFormu, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            Bereich(item->text(0));
    });
    // clicked comes once per click, whereas toggled would come from both buttons at one change and
    // read the database twice.
    connect(rbSchule, &QRadioButton::clicked, this, &TfrmStatistik::aufbauen);
    connect(rbSortGruppen, &QRadioButton::clicked, this, &TfrmStatistik::aufbauen);
    connect(kopieren, &QAction::triggered, this, &TfrmStatistik::KopierenInZwischenablage);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    resize(980, 720);
}

bool TfrmStatistik::execute()
{
    Vorbereiten();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmStatistik::Vorbereiten()
{
    if (gProg)
        setWindowTitle(ZLProgName() + QStringLiteral("- [") + gProg->FDataBase + QLatin1Char(']'));
    rbSortGruppen->setText(QStringLiteral(" getrennt nach ") + ZLGruppenwort());
    // Selecting the entry would already call Bereich through the signal. With the tree blocked,
    // the call below is the only build, and it runs even when the first entry was current before.
    const QSignalBlocker block(tvFormu);
    tvFormu->setCurrentItem(tvFormu->topLevelItem(0));
    Bereich(StatistikBereiche().constFirst());
}

void TfrmStatistik::Bereich(const QString &bereich)
{
    FBereich = bereich;
    aufbauen();
}

void TfrmStatistik::aufbauen()
{
    lbTitel->setText(QStringLiteral("Statistik  -  ") + FBereich);
    Chart->hide();
    Chart->chart()->removeAllSeries(); // the sets go with their series
    Series1 = Series2 = nullptr;
    // Clearing drops headings and columns too; when the read fails, the title of the new category
    // stands over an empty table.
    FModel->clear();
    const bool ganzeSchule = rbSchule->isChecked();
    TStatistikTabelle t;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        t = StatistikTabelle(FDB, FBereich, ganzeSchule);
        QApplication::restoreOverrideCursor();
    } catch (const db::Error &e) {
        // The cursor goes back before the message opens, or the box would stand under the wait
        // cursor; the override needs exactly one restore on either path.
        QApplication::restoreOverrideCursor();
        // An empty table must not pass for "no pupils".
        ShowMessageDialog(this, QStringLiteral("Statistik"), QStringLiteral("Fehler: ") + MsgText(e.message()),
                          QStringLiteral("W"));
        return;
    }
    FModel->setColumnCount(int(t.Spalten.size()));
    FModel->setHorizontalHeaderLabels(t.Spalten);
    // Each row must bring a cell for every heading: spaltenLayout and TabellenText use
    // FModel->item(r, c) for the columns by number, and it returns null for a gap.
    for (const QVariantList &zeile : std::as_const(t.Zeilen)) {
        QList<QStandardItem *> items;
        for (const QVariant &v : zeile) {
            auto *item = new QStandardItem(v.toString());
            item->setData(v, Qt::UserRole);
            items << item;
        }
        FModel->appendRow(items);
    }
    spaltenLayout();

    if (FBereich == QStringLiteral("Übersicht") && !ganzeSchule) {
        auto *series = new QStackedBarSeries;
        Series1 = new QBarSet(QStringLiteral("Jungen"));
        Series1->setObjectName(QStringLiteral("Series1"));
        Series2 = new QBarSet(QStringLiteral("Mädchen"));
        Series2->setObjectName(QStringLiteral("Series2"));
        QStringList klassen;
        const int k = int(t.Spalten.indexOf(QStringLiteral("Klasse")));
        const int m = int(t.Spalten.indexOf(QStringLiteral("M"))), w = int(t.Spalten.indexOf(QStringLiteral("W")));
        for (const QVariantList &zeile : std::as_const(t.Zeilen)) {
            // A pupil without class keeps a bar of its own.
            const QString klasse = zeile.value(k).toString();
            // Bars and labels are matched by position, and the axis refuses a null category, so a
            // dropped label would shift every later class by one bar.
            klassen << (klasse.isEmpty() ? QStringLiteral(" ") : klasse);
            Series1->append(zeile.value(m).toDouble());
            Series2->append(zeile.value(w).toDouble());
        }
        series->append(Series1);
        series->append(Series2);
        QChart *chart = Chart->chart();
        for (QAbstractAxis *a : chart->axes())
            chart->removeAxis(a);
        // attachAxis works only once series and axis both belong to the chart, hence adding comes
        // first.
        chart->addSeries(series);
        auto *x = new QBarCategoryAxis;
        x->append(klassen);
        chart->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        auto *y = new QValueAxis;
        y->setTitleText(QStringLiteral("Schülerzahl"));
        // Whole pupils only: ticks at whole steps from 0.
        int hoechste = 1;
        // A stacked bar is as high as both sets together. hoechste starts at 1 so that the axis
        // keeps a length when there are no pupils.
        for (int i = 0; i < Series1->count(); ++i)
            hoechste = std::max(hoechste, int(Series1->at(i) + Series2->at(i)));
        // Rounds up a tenth of the highest bar, which gives at most ten steps. With 23 pupils the
        // step is (23 + 9) / 10 = 3 and the axis ends at (23 + 2) / 3 * 3 = 24.
        const int schritt = std::max(1, (hoechste + 9) / 10);
        y->setLabelFormat(QStringLiteral("%d"));
        // Anchor and interval count only with dynamic ticks; the default type spreads a fixed
        // number of ticks over the range.
        y->setTickType(QValueAxis::TicksDynamic);
        y->setTickAnchor(0);
        y->setTickInterval(schritt);
        y->setRange(0, ((hoechste + schritt - 1) / schritt) * schritt);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(y);
        Chart->show();
    }
}

void TfrmStatistik::spaltenLayout()
{
    const int n = FModel->columnCount();
    QHeaderView *kopf = dbg->horizontalHeader();
    kopf->setDefaultAlignment(Qt::AlignCenter);
    for (int c = 0; c < n; ++c) {
        dbg->setColumnHidden(c, false);
        dbg->setColumnWidth(c, 60);
    }
    // The early return keeps column 1 visible for the whole school too and leaves the cells
    // uncentred.
    if (FBereich == QLatin1String("Vornamen")) {
        dbg->setColumnWidth(0, 200);
        dbg->setColumnWidth(1, 80);
        return;
    }
    // Value columns: "Orte" and the trainee categories have text columns of 140, schools 200.
    static const QStringList breitC{QStringLiteral("Orte"), QStringLiteral("Fahrschüler"),
                                    QStringLiteral("Schwerpunkt / Profil"), QStringLiteral("Ausbildungsberuf"),
                                    QStringLiteral("Ausbildungsbetrieb")};
    static const QStringList breitD{QStringLiteral("Abgangschulen"), QStringLiteral("Zugangschulen")};
    // The table is two leading columns, then the value columns, then the counts at the right end:
    // eight in the overview, otherwise three. With n = 6 outside the overview, 6 - 2 - 3 = 1 value
    // column at index 2 and the counts at 3 to 5.
    const int werte = n - 2 - (FBereich == QStringLiteral("Übersicht") ? 8 : 3);
    for (int c = 2; c < 2 + werte; ++c)
        dbg->setColumnWidth(c, breitD.contains(FBereich) ? 200
                               : breitC.contains(FBereich)  ? 140
                               : FBereich == QLatin1String("Geburtsjahr") ? 100
                                                                          : 120);
    // The class column is empty for the whole school.
    dbg->setColumnHidden(1, rbSchule->isChecked());
    // Counts are centred, and the single value column of the narrow layouts.
    const bool werteMittig = !breitC.contains(FBereich) && !breitD.contains(FBereich);
    for (int r = 0; r < FModel->rowCount(); ++r)
        for (int c = 2; c < n; ++c)
            if (c >= 2 + werte || werteMittig)
                FModel->item(r, c)->setTextAlignment(Qt::AlignCenter);
}

// Reads the model and not the view, so column 1 is included even while spaltenLayout hides it.
// After a failed read the model has no columns, and only an empty heading row is passed on.
QString TfrmStatistik::TabellenText() const
{
    QList<QStringList> zeilen;
    QStringList kopf;
    for (int c = 0; c < FModel->columnCount(); ++c)
        kopf << FModel->headerData(c, Qt::Horizontal).toString();
    zeilen << kopf;
    for (int r = 0; r < FModel->rowCount(); ++r) {
        QStringList z;
        for (int c = 0; c < FModel->columnCount(); ++c)
            z << FModel->item(r, c)->text();
        zeilen << z;
    }
    return ui::toTabText(zeilen);
}

void TfrmStatistik::KopierenInZwischenablage()
{
    QGuiApplication::clipboard()->setText(TabellenText());
    ShowMessageDialog(this, QStringLiteral("Daten in Zwischenablage kopiert"),
                      QStringLiteral("Die komplette Tabelle wurde in die Windows-Zwischenablage kopiert.<br><br>Sie "
                                     "können die Daten jetzt in Tabellenkalkulationsprogrammen über STRG+V einfügen."),
                      QStringLiteral("I"));
}
