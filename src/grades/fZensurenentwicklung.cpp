/*
 * Shows how one pupil's entries for a column key ran over the stored report cards, as a list, a
 * coloured bar chart and an average, beside a count of the same column's entries in the class
 * grade table. Vorbereiten notes the grid and the pupil, fills the subject box from the header row
 * and calls FachLesen; later changes of the box run FachLesen again. The history comes from the
 * database, the class spread from the cells of the caller's grid, so unsaved cells count in the
 * spread but not in the history. The grid is held as a plain pointer and must outlive its use
 * here.
 */
#include "grades/fZensurenentwicklung.h"

#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "grades/ZLNotenSpalten.h"
#include "grades/ZLZensurentabelle.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedBarSeries>
#include <QValueAxis>

namespace {
// FachLesen finds a bar's colour by comparing with these four values. A colour returned by
// EntwicklungsFarbe but absent from its list would give index -1, and the bar would have no
// height.
const QColor kGruen(0x00, 0x80, 0x00);
const QColor kGelb(0xFF, 0xFF, 0x00);
const QColor kRot(0xFF, 0x00, 0x00);
const QColor kBlau(0x00, 0x00, 0xFF);

// The whole text has to be a number: "5" gives true and 5, while "2-" or an empty text gives false
// and sets *wert to 0.
bool ganzzahl(const QString &text, int *wert)
{
    bool ok = false;
    *wert = text.toInt(&ok);
    return ok;
}
} // namespace

QString TZensurenentwicklung::Durchschnitt() const
{
    // Besides avoiding a division by zero, the empty text is the sign by which FachLesen hides the
    // chart and the label.
    if (Anzahl == 0)
        return {};
    // Grades 2, 2 and 3 make Summe 7 and Anzahl 3, so 2.333 is shown as "2,3".
    return QString::asprintf("%.1f", double(Summe) / Anzahl).replace(QLatin1Char('.'), QLatin1Char(','));
}

int EntwicklungsNote(const QString &eintrag)
{
    const QString t = eintrag.trimmed();
    // " 2- " gives 2 and "NE" gives 0. The range check comes before digitValue because that would
    // also accept digits of other scripts; a leading "0" ends up the same as no digit.
    return !t.isEmpty() && t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9') ? t.at(0).digitValue() : 0;
}

QColor EntwicklungsFarbe(int note)
{
    if (note == 1 || note == 2)
        return kGruen;
    if (note == 3 || note == 4)
        return kGelb;
    if (note == 5 || note == 6)
        return kRot;
    return kBlau;
}

// Database errors are not caught here; FachLesen wraps the call and reports them.
TZensurenentwicklung ZensurenentwicklungLesen(db::Connection &c, int sid, const QString &key)
{
    TZensurenentwicklung e;
    const QString feld = SpaltenFeldVorzensur(key);
    db::Rows q = c.query(QStringLiteral("SELECT ID, Schuljahr, Halbjahr, Zeugnisdaten FROM Zeugnisse "
                                         "WHERE (SchuelerID=:SID) AND Formulartyp=:ZFormulartyp "
                                         "ORDER BY Schuljahr, Halbjahr"),
                          {{QStringLiteral("SID"), sid}, {QStringLiteral("ZFormulartyp"), QStringLiteral("KVZ")}});
    while (q.next()) {
        wp::Document doc;
        // A card whose document cannot be loaded stays in the list with an empty entry, so the
        // half-year is still visible, but it does not enter the average.
        if (!ZeugnisDokumentLaden(doc, q.value(3).toByteArray()))
            doc.clear();
        TEntwicklungsEintrag eintrag;
        eintrag.Zeugnis = q.value(1).toString() + QLatin1Char('-') + q.value(2).toString();
        eintrag.Eintrag = wp::fieldText(doc, feld).value_or(QString());
        eintrag.Note = EntwicklungsNote(eintrag.Eintrag);
        // Entries without a grade are left out of both numbers: cards with 2, "NE" and 3 give
        // Summe 5 and Anzahl 2, hence "2,5".
        if (eintrag.Note > 0) {
            e.Summe += eintrag.Note;
            ++e.Anzahl;
        }
        e.Eintraege << eintrag;
    }
    return e;
}

QList<QPair<QString, int>> KlassenVerteilung(const ui::StringGridModel &grid, const QString &key)
{
    int spalte = -1;
    // The loop runs on after a match, so with equal headers the last column counts. An empty key
    // must not match, since header cells can be empty.
    for (int col = 0; col < grid.gridCols(); ++col)
        if (!key.isEmpty() && grid.cell(0, col) == key)
            spalte = col;
    QList<QPair<QString, int>> verteilung;
    if (spalte < 0)
        return verteilung;
    QMap<QString, int> index; // folded text -> entry
    for (int row = 1; row < grid.gridRows(); ++row) {
        // Rows of the previous half-year carry another mark in column 0; counting them would mix
        // old grades into the class's present spread.
        if (grid.markValue(row, 0) != TZensurentabelle::AktuelleZeile)
            continue;
        const QString text = grid.cell(row, spalte);
        if (text.isEmpty())
            continue;
        const QString schluessel = text.toCaseFolded();
        // The map holds positions in the list, not counts. "ne" followed by "NE" finds position 0
        // again and raises its count to 2 under the text "ne".
        const auto it = index.constFind(schluessel);
        if (it == index.cend()) {
            index.insert(schluessel, int(verteilung.size()));
            verteilung.append({text, 1});
        } else {
            ++verteilung[*it].second;
        }
    }
    // Sorting has to wait until the counting is done, because it moves the entries away from the
    // positions in the map. The order is that of text, so "10" comes before "2".
    std::sort(verteilung.begin(), verteilung.end(),
              [](const QPair<QString, int> &a, const QPair<QString, int> &b) { return a.first < b.first; });
    return verteilung;
}

QString &TfrmZensurenentwicklung::LetztesFach()
{
    // One value shared by all windows of this type until the program ends; execute writes it
    // through the returned reference.
    static QString fach;
    return fach;
}

TfrmZensurenentwicklung::TfrmZensurenentwicklung(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmZensurenentwicklung"));
    setWindowTitle(QStringLiteral(" Statistik"));
    auto *lay = new QVBoxLayout(this);
    auto *kopf = new QHBoxLayout;
    lbName = new QLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    QFont gross = lbName->font();
    gross.setBold(true);
    gross.setPointSizeF(gross.pointSizeF() * 1.3);
    lbName->setFont(gross);
    cbFach = new QComboBox(this);
    cbFach->setObjectName(QStringLiteral("cbFach"));
    cbFach->setToolTip(QStringLiteral("Fach auswählen"));
    cbFach->setMinimumWidth(120);
    kopf->addWidget(lbName, 1);
    kopf->addWidget(cbFach);
    lay->addLayout(kopf);

    auto *mitte = new QHBoxLayout;
    sg = new ui::StringGrid(this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setFixedWidth(200);
    mitte->addWidget(sg);
    chartZG = new QChartView(this);
    chartZG->setObjectName(QStringLiteral("chartZG"));
    chartZG->setRenderHint(QPainter::Antialiasing);
    chartZG->setMinimumSize(360, 260);
    mitte->addWidget(chartZG, 1);
    pnFach = new QWidget(this);
    pnFach->setObjectName(QStringLiteral("pnFach"));
    auto *fach = new QVBoxLayout(pnFach);
    fach->setContentsMargins(0, 0, 0, 0);
    lbFach = new QLabel(pnFach);
    lbFach->setObjectName(QStringLiteral("lbFach"));
    sgFach = new ui::StringGrid(pnFach);
    sgFach->setObjectName(QStringLiteral("sgFach"));
    sgFach->setFixedWidth(170);
    fach->addWidget(lbFach);
    fach->addWidget(sgFach, 1);
    mitte->addWidget(pnFach);
    lay->addLayout(mitte, 1);

    auto *unten = new QHBoxLayout;
    lbD = new QLabel(this);
    lbD->setObjectName(QStringLiteral("lbD"));
    lbDurchschnittsnote = new QLabel(this);
    lbDurchschnittsnote->setObjectName(QStringLiteral("lbDurchschnittsnote"));
    lbDurchschnittsnote->setToolTip(QStringLiteral("Durchschnittsnote"));
    lbDurchschnittsnote->setFont(gross);
    pbFortschritt = ZLHiddenProgress(nullptr, QStringLiteral("pbFortschritt"), this);
    btClose = new QPushButton(QStringLiteral(" Schließen"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    unten->addWidget(lbD);
    unten->addWidget(lbDurchschnittsnote);
    unten->addStretch();
    unten->addWidget(pbFortschritt);
    unten->addWidget(btClose);
    lay->addLayout(unten);

    for (ui::StringGrid *grid : {sg, sgFach}) {
        grid->grid()->setFixed(1, 0);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->grid()->setColorCallback([](int, int col, bool, ui::StringGridModel::Colors &colors) {
            if (col > 0)
                colors.alignment = Qt::AlignCenter;
        });
    }
    sg->grid()->setColorCallback([this](int row, int col, bool, ui::StringGridModel::Colors &colors) {
        if (col > 0)
            colors.alignment = Qt::AlignCenter;
        if (row == 0 || col != 1)
            return;
        const ui::StringGridModel *m = sg->grid();
        int wert = 0, vorher = 0;
        // Red is for plain whole numbers above 4: "5" turns red, "5-" does not, as it fails the
        // conversion.
        if (ganzzahl(m->cell(row, col), &wert) && wert > 4)
            colors.text = kRot;
        // The row above is the card before. From 2 to 4 the cell turns yellow, from 2 to 3 it does
        // not; row 1 is left out because the header is above it, and a text that is no whole
        // number on either side prevents the mark.
        if (row > 1 && ganzzahl(m->cell(row, col), &wert) && ganzzahl(m->cell(row - 1, col), &vorher) && wert >= 0 &&
            vorher >= 0 && qAbs(wert - vorher) > 1)
            colors.background = kGelb;
    });
    connect(cbFach, &QComboBox::currentTextChanged, this, &TfrmZensurenentwicklung::FachLesen);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 480);
}

void TfrmZensurenentwicklung::Vorbereiten(const ui::StringGridModel *grid, int SchuelerID, const QString &Fach)
{
    FSGTabelle = grid;
    FSchuelerID = SchuelerID;
    // The name line is taken from gSchueler after this call; if that is null, the label keeps its
    // former text.
    LoadSchueler(FSchuelerID, FDB);
    if (gSchueler)
        lbName->setText(gSchueler->Name + QStringLiteral(", ") + gSchueler->Vorname + QStringLiteral("  ") +
                        gSchueler->Klasse);
    // Clearing and refilling the box would change its text and start a database read through the
    // connected signal. The signals stay blocked to the end of the method, so FachLesen is called
    // directly below.
    const QSignalBlocker block(cbFach);
    cbFach->clear();
    if (grid)
        for (int col = 0; col < grid->gridCols(); ++col)
            if (!grid->cell(0, col).isEmpty())
                cbFach->addItem(grid->cell(0, col));
    // An unknown subject gives -1, which leaves the box without a choice; FachLesen then gets an
    // empty key and shows empty lists.
    cbFach->setCurrentIndex(cbFach->findText(Fach));
    FachLesen();
}

bool TfrmZensurenentwicklung::execute(const ui::StringGridModel *grid, int SchuelerID, const QString &Fach)
{
    Vorbereiten(grid, SchuelerID, Fach);
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    // Stored whichever way the window was closed. The grade table falls back on it when its
    // current column has no header.
    LetztesFach() = cbFach->currentText();
    return ok;
}

QString TfrmZensurenentwicklung::Fach() const
{
    return cbFach->currentText();
}

void TfrmZensurenentwicklung::FachLesen()
{
    const QString key = cbFach->currentText();
    ui::StringGridModel *m = sg->grid();
    // Cut down to the header before reading, so that the former subject's rows are not on view
    // while an error message is open.
    m->setGridSize(1, 2);
    m->setRowCells(0, {QStringLiteral("Zeugnis"), QStringLiteral("Eintrag")});
    TZensurenentwicklung e;
    if (!key.isEmpty() && FSchuelerID > 0) {
        try {
            e = ZensurenentwicklungLesen(FDB, FSchuelerID, key);
        } catch (const db::Error &fehler) {
            VerbindungVerlorenMelden(this, fehler, QStringLiteral("Die Entwicklung der Noten wird nicht angezeigt."));
            // The rest of the method runs on with this empty result and so clears the average and
            // hides the chart.
            e = TZensurenentwicklung();
        }
    }
    m->setGridSize(1 + int(e.Eintraege.size()), 2);
    auto *chart = new QChart;
    chart->legend()->hide();
    auto *reihe = new QStackedBarSeries(chart);
    // One set per colour, zero elsewhere: each bar keeps the colour of its grade.
    const QList<QColor> farben{kGruen, kGelb, kRot, kBlau};
    QList<QBarSet *> saetze;
    for (const QColor &farbe : farben) {
        auto *satz = new QBarSet(farbe.name(), reihe);
        satz->setColor(farbe);
        satz->setBorderColor(farbe.darker(130));
        saetze << satz;
    }
    QStringList kategorien;
    for (int i = 0; i < e.Eintraege.size(); ++i) {
        const TEntwicklungsEintrag &z = e.Eintraege.at(i);
        m->setRowCells(1 + i, {z.Zeugnis, z.Eintrag});
        kategorien << z.Zeugnis;
        // Grade 3 is yellow, index 1, so the four sets receive 0, 3, 0 and 0. An entry without a
        // grade is blue with value 0 and keeps its place on the axis with no visible bar.
        const int farbe = int(farben.indexOf(EntwicklungsFarbe(z.Note)));
        for (int s = 0; s < saetze.size(); ++s)
            saetze.at(s)->append(s == farbe ? z.Note : 0);
    }
    for (QBarSet *satz : std::as_const(saetze))
        reihe->append(satz);
    // The series and an axis must both belong to the chart before attachAxis can join them.
    chart->addSeries(reihe);
    auto *achseX = new QBarCategoryAxis(chart);
    achseX->append(kategorien);
    chart->addAxis(achseX, Qt::AlignBottom);
    reihe->attachAxis(achseX);
    auto *achseY = new QValueAxis(chart);
    achseY->setRange(0, 6);
    // Seven ticks over 0 to 6 put one on each whole grade.
    achseY->setTickCount(7);
    achseY->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(achseY, Qt::AlignLeft);
    reihe->attachAxis(achseY);
    // setChart does not delete the chart it replaces, so the old one is deleted here, after the
    // view has let go of it. Series and axes are children of their chart and go with it.
    QChart *alt = chartZG->chart();
    chartZG->setChart(chart);
    delete alt;
    sg->setGridColumnWidth(0, 100);
    sg->setGridColumnWidth(1, 70);

    const QString schnitt = e.Durchschnitt();
    lbDurchschnittsnote->setText(schnitt);
    lbD->setText(schnitt.isEmpty() ? QString() : QStringLiteral("Durchschnitt"));
    chartZG->setVisible(!schnitt.isEmpty());

    // The spread over the class.
    bool spalteDa = false;
    // Checked before KlassenVerteilung because that takes a reference: without a grid, or with a
    // key missing from its header, the class panel is hidden and its list emptied.
    if (FSGTabelle)
        for (int col = 0; col < FSGTabelle->gridCols(); ++col)
            spalteDa = spalteDa || (!key.isEmpty() && FSGTabelle->cell(0, col) == key);
    pnFach->setVisible(spalteDa);
    lbFach->setText(spalteDa ? QStringLiteral("Fach:  ") + key : QString());
    ui::StringGridModel *f = sgFach->grid();
    const QList<QPair<QString, int>> verteilung =
        spalteDa ? KlassenVerteilung(*FSGTabelle, key) : QList<QPair<QString, int>>();
    f->setGridSize(1 + int(verteilung.size()), 2);
    f->setRowCells(0, {QStringLiteral("Eintrag"), QStringLiteral("Anzahl")});
    for (int i = 0; i < verteilung.size(); ++i)
        f->setRowCells(1 + i, {verteilung.at(i).first, QString::number(verteilung.at(i).second) + QStringLiteral(" x")});
    sgFach->setGridColumnWidth(0, 80);
    sgFach->setGridColumnWidth(1, 70);
}

void TfrmZensurenentwicklung::keyPressEvent(QKeyEvent *event)
{
    // QDialog would treat Esc as a rejection; accepting here makes execute return true for both
    // keys, as for the close button.
    if (event->key() == Qt::Key_F8 || event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
