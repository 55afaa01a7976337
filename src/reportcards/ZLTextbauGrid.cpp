#include "reportcards/ZLTextbauGrid.h"

#include "platform/db/Connection.h"
#include "platform/ui/StringGrid.h"
#include "core/Data.h"
#include "reportcards/ZLTextbau.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QSqlQuery>

namespace tbgrid {

void setupGrid(ui::StringGrid *grid)
{
    ui::StringGridModel *m = grid->grid();
    m->setGridSize(1, ColCount);
    m->setFixed(1, 0);
    m->setColumnEditor(ColM, ui::StringGridModel::Editor::Check);
    grid->setGridColumnHidden(ColID, true);
}

void fillSammlungen(QComboBox *cbSammlung)
{
    QStringList items = gTextbausteine->Sammlungen;
    if (!items.contains(QStringLiteral("1")))
        items.prepend(QStringLiteral("1"));
    const QSignalBlocker block(cbSammlung);
    cbSammlung->clear();
    cbSammlung->addItems(items);
    const int i = items.indexOf(QString::number(gTextbausteine->ASammlungID));
    cbSammlung->setCurrentIndex(i < 0 ? 0 : i);
}

void fillWertungen(QComboBox *cbTBWertung)
{
    const QSignalBlocker block(cbTBWertung);
    cbTBWertung->clear();
    cbTBWertung->addItem(QStringLiteral("<alle>"));
    for (int i = 1; i <= 9; ++i)
        cbTBWertung->addItem(QString::number(i));
}

void takeSammlung(QComboBox *cbSammlung)
{
    bool ok = false;
    const int n = cbSammlung->currentText().trimmed().toInt(&ok);
    gTextbausteine->ASammlungID = ok ? n : 1;
}

void takeBereich(QComboBox *cbBereich)
{
    const QString t = cbBereich->currentText();
    gTextbausteine->ABereich = t == QLatin1String("<alle>") ? QString() : t;
}

int fill(ui::StringGrid *grid, QComboBox *cbBereich, QLabel *lbBereich, QComboBox *cbTBWertung,
         const QString &richSeparator)
{
    TZLTextbausteine &tb = *gTextbausteine;
    ui::StringGridModel *m = grid->grid();
    m->setGridSize(1, ColCount);
    m->setRowCells(0, {QStringLiteral("M"), QString::fromUtf8("Kürzel"), QStringLiteral("Text"), tb.Gruppenbezeichnung,
                       QStringLiteral("ID")});
    if (tb.ASammlungID < 0)
        tb.ASammlungID = 1;
    {
        const QSignalBlocker b1(cbBereich);
        const QSignalBlocker b2(cbTBWertung);
        cbBereich->clear();
        cbBereich->addItem(QStringLiteral("<alle>"));
        cbBereich->addItems(tb.Bereiche);
        if (!tb.ABereich.isEmpty()) {
            if (cbBereich->findText(tb.ABereich) < 0)
                cbBereich->addItem(tb.ABereich);
            cbBereich->setCurrentIndex(cbBereich->findText(tb.ABereich));
        } else {
            cbBereich->setCurrentIndex(0);
        }
        if (lbBereich)
            lbBereich->setStyleSheet(tb.ABereich.isEmpty() ? QString() : QStringLiteral("color: red;"));
        cbTBWertung->setCurrentIndex(qBound(0, tb.AWertung, cbTBWertung->count() - 1));
        tb.AWertung = cbTBWertung->currentIndex();
        takeBereich(cbBereich);
    }
    QString sql = QStringLiteral("SELECT ID, KZ, Text, Format, Fachbereich, Wertung FROM Textbausteine WHERE SammlungID=:SammlungID");
    db::Params p{{QStringLiteral("SammlungID"), tb.ASammlungID}};
    if (!tb.ABereich.isEmpty()) {
        sql += QStringLiteral(" AND Fachbereich = :Fachbereich");
        p.insert(QStringLiteral("Fachbereich"), tb.ABereich);
    }
    if (tb.AWertung > 0) {
        sql += QStringLiteral(" AND Wertung = :Wertung");
        p.insert(QStringLiteral("Wertung"), tb.AWertung);
    }
    QSqlQuery q = dmData->DB().query(sql + TZLTextbausteine::OrderBy(), p);
    QList<QStringList> rows;
    while (q.next()) {
        const QString code = q.value(1).toString();
        const QString text = q.value(2).toString();
        const int wertung = q.value(5).toInt();
        QString bereich = q.value(4).toString();
        if (wertung != 0)
            bereich += QLatin1Char('.') + QString::number(wertung);
        rows << QStringList{QStringLiteral("0"), code,
                            IsRichTBText(text, q.value(3).toString()) ? TextblockLabel(code, richSeparator) : text,
                            bereich, QString::number(q.value(0).toInt())};
    }
    m->setGridSize(1 + int(rows.size()), ColCount);
    for (int i = 0; i < rows.size(); ++i)
        m->setRowCells(i + 1, rows.at(i));
    grid->resizeRowsToContents();
    grid->setVisible(!rows.isEmpty());
    return int(rows.size());
}

QList<int> tickedRows(ui::StringGrid *grid)
{
    QList<int> rows;
    for (int r = 1; r < grid->grid()->gridRows(); ++r)
        if (isTicked(grid, r))
            rows << r;
    return rows;
}

QString codesOfTicked(ui::StringGrid *grid)
{
    QStringList codes;
    for (int r : tickedRows(grid))
        codes << grid->grid()->cell(r, ColKZ);
    return codes.join(QLatin1Char('+'));
}

void untickAll(ui::StringGrid *grid)
{
    for (int r = 1; r < grid->grid()->gridRows(); ++r)
        setTicked(grid, r, false);
}

bool isTicked(ui::StringGrid *grid, int row)
{
    return grid->grid()->cell(row, ColM) == QLatin1String("1");
}

void setTicked(ui::StringGrid *grid, int row, bool ticked)
{
    grid->grid()->setCell(row, ColM, ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

int moduleId(ui::StringGrid *grid, int row)
{
    bool ok = false;
    const int id = grid->grid()->cell(row, ColID).toInt(&ok);
    return ok ? id : -1;
}

QRect &rememberedBounds()
{
    static QRect bounds;
    return bounds;
}

void placeWindow(QWidget *window)
{
    if (!rememberedBounds().isNull()) {
        window->setGeometry(rememberedBounds());
        return;
    }
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const int w = qMax(window->minimumWidth(), window->sizeHint().width());
    window->setGeometry(avail.right() - 5 - w, avail.top(), w, qMax(window->minimumHeight(), avail.height() - 100));
}

int ratingKey(const QKeyEvent *event)
{
    const int k = event->key();
    return k >= Qt::Key_0 && k <= Qt::Key_9 ? k - Qt::Key_0 : -1;
}

}  // namespace tbgrid
