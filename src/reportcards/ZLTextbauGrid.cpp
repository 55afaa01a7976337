#include "reportcards/ZLTextbauGrid.h"

#include "platform/ui/StringGrid.h"
#include "reportcards/ZLTextbau.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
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

Filters makeFilters(QWidget *parent)
{
    Filters f;
    f.sammlung = new QComboBox(parent);
    f.sammlung->setObjectName(QStringLiteral("cbSammlung"));
    f.sammlung->setToolTip(QStringLiteral("Auswahl Bausteinsammlung (Nr)"));
    f.bereichLabel = new QLabel(gTextbausteine->Gruppenbezeichnung, parent);
    f.bereichLabel->setObjectName(QStringLiteral("lbBereich"));
    f.bereich = new QComboBox(parent);
    f.bereich->setObjectName(QStringLiteral("cbBereich"));
    f.bereich->setEditable(true);
    f.bereich->setToolTip(QStringLiteral("Filter: Fachbereich"));
    f.wertung = new QComboBox(parent);
    f.wertung->setObjectName(QStringLiteral("cbTBWertung"));
    return f;
}

void takeBereich(QComboBox *cbBereich)
{
    const QString t = cbBereich->currentText();
    gTextbausteine->ABereich = t == QLatin1String("<alle>") ? QString() : t;
}

Zeile zeile(const db::Rows &q, const QString &richSeparator)
{
    Zeile z;
    z.id = q.value(QStringLiteral("ID")).toInt();
    z.code = q.value(QStringLiteral("KZ")).toString();
    const QString text = q.value(QStringLiteral("Text")).toString();
    z.text = IsRichTBText(text, q.value(QStringLiteral("Format")).toString()) ? TextblockLabel(z.code, richSeparator) : text;
    z.wertung = q.value(QStringLiteral("Wertung")).toInt();
    z.fachbereich = q.value(QStringLiteral("Fachbereich")).toString();
    z.bereich = z.fachbereich;
    if (z.wertung != 0)
        z.bereich += QLatin1Char('.') + QString::number(z.wertung);
    z.marked = q.value(QStringLiteral("M")).toInt() != 0;
    return z;
}

int fill(ui::StringGrid *grid, QComboBox *cbBereich, QLabel *lbBereich, QComboBox *cbTBWertung,
         const QString &richSeparator)
{
    TZLTextbausteine &tb = *gTextbausteine;
    ui::StringGridModel *m = grid->grid();
    m->setGridSize(1, ColCount);
    m->setRowCells(0, {QStringLiteral("M"), QString::fromUtf8("Kürzel"), QStringLiteral("Text"), tb.Gruppenbezeichnung,
                       QStringLiteral("ID")});
    if (tb.ASammlungID <= 0)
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
    db::Rows q = tb.ModulListe({tb.ASammlungID, tb.ABereich, tb.AWertung, false});
    QList<QStringList> rows;
    while (q.next()) {
        const Zeile z = zeile(q, richSeparator);
        rows << QStringList{QStringLiteral("0"), z.code, z.text, z.bereich, QString::number(z.id)};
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

void connectFilters(QWidget *window, QComboBox *cbSammlung, QComboBox *cbBereich, QComboBox *cbTBWertung,
                    const std::function<void()> &refill)
{
    QObject::connect(cbSammlung, qOverload<int>(&QComboBox::activated), window, [cbSammlung, refill] {
        takeSammlung(cbSammlung);
        gTextbausteine->SetFachbereiche();
        refill();
    });
    auto bereich = [cbBereich, refill] {
        takeBereich(cbBereich);
        refill();
    };
    QObject::connect(cbBereich, qOverload<int>(&QComboBox::activated), window, bereich);
    if (cbBereich->lineEdit())
        QObject::connect(cbBereich->lineEdit(), &QLineEdit::returnPressed, window, bereich);
    QObject::connect(cbTBWertung, qOverload<int>(&QComboBox::activated), window, [refill](int index) {
        gTextbausteine->AWertung = index;
        refill();
    });
}

bool ratingKeyReleased(QWidget *window, const QKeyEvent *event, const std::function<void()> &refill)
{
    const int rating = ratingKey(event);
    if (rating < 0 || qobject_cast<QLineEdit *>(window->focusWidget()))
        return false;
    gTextbausteine->AWertung = rating;
    refill();
    return true;
}

int ratingKey(const QKeyEvent *event)
{
    const int k = event->key();
    return k >= Qt::Key_0 && k <= Qt::Key_9 ? k - Qt::Key_0 : -1;
}

}  // namespace tbgrid
