/*
 * Lets the user tick text modules in a modal list and hands their codes back in aTBCode. The
 * constructor builds the window and fills the filter boxes, while execute() fills the grid through
 * TBTableFill() and waits for the dialog to end. The OK button, a double click and the Enter key
 * all go through confirm(), which collects the codes, records the texts as recently used and
 * accepts. The filters and the list of recent modules live in the shared gTextbausteine store, and
 * the window position is kept for the next picker.
 */
#include "reportcards/fTBSelect.h"

#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTBSelect::TfrmTBSelect(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTBSelect"));
    setWindowTitle(QString::fromUtf8("Textbausteine auswählen"));
    setWindowFlag(Qt::Tool);
    setMinimumSize(460, 250);
    TZLTextbausteine &tb = *gTextbausteine;

    auto *layout = new QVBoxLayout(this);
    auto *filters = new QGridLayout;
    auto *lbSammlung = new QLabel(QStringLiteral("Bausteinsammlung "), this);
    const tbgrid::Filters filter = tbgrid::makeFilters(this);
    cbSammlung = filter.sammlung;
    lbBereich = filter.bereichLabel;
    cbBereich = filter.bereich;
    cbTBWertung = filter.wertung;
    auto *lbWertung = new QLabel(QStringLiteral("Wertung"), this);
    filters->addWidget(lbSammlung, 0, 0);
    filters->addWidget(cbSammlung, 1, 0);
    filters->addWidget(lbBereich, 0, 1);
    filters->addWidget(cbBereich, 1, 1);
    filters->addWidget(lbWertung, 0, 2);
    filters->addWidget(cbTBWertung, 1, 2);
    layout->addLayout(filters);

    sgTB = tbgrid::makeGrid(this);
    // Routes the grid's key presses through eventFilter(), which needs to see Enter before the
    // grid does.
    sgTB->installEventFilter(this);
    layout->addWidget(sgTB, 1);

    auto *buttons = new QHBoxLayout;
    btHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    buttons->addWidget(btHelp);
    buttons->addStretch();
    btOK = new QPushButton(QString::fromUtf8("Übernehmen"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(QString::fromUtf8("Schließen"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    // The button takes the ticks as they are; unlike a double click or Enter, it does not add the
    // current row.
    connect(btOK, &QPushButton::clicked, this, [this] { confirm(false); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(this, QString::fromUtf8("Textbausteine aus Liste auswählen"),
                          QString::fromUtf8(
                              "<b>Einzelnen Baustein einfügen</b><br>Doppelklick auf die Zeile des Bausteins.<br><br>"
                              "<b>Mehrere Bausteine einfügen</b><br>Die Bausteine in der Spalte \"M\" ankreuzen und "
                              "\"Übernehmen\" wählen.<br><br><b>Filter</b><br>Über die Auswahl oben lassen sich die "
                              "Bausteine nach Fachbereich und Wertungsstufe eingrenzen; die Zifferntasten 0 bis 9 "
                              "wählen die Wertungsstufe.<br><br>Das Fenster kann mit der Maus vergrößert und "
                              "verschoben werden."),
                          QStringLiteral("I"));
    });
    // Double clicks in columns to the right of ColBereich are ignored, so they neither tick the
    // row nor close the dialog.
    connect(sgTB, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (sgTB->grid()->gridCol(index) <= tbgrid::ColBereich)
            confirm(true);
    });
    tbgrid::connectFilters(this, cbSammlung, cbBereich, cbTBWertung, [this] { TBTableFill(); });

    tbgrid::placeWindow(this);
    tbgrid::fillSammlungen(cbSammlung);
    tbgrid::fillWertungen(cbTBWertung);
    // The grid stays empty here; execute() fills it just before the window is shown.
    tb.SetFachbereiche();
}

// Serves as the refresh callback for the filter boxes and the rating keys too. With no modules in
// the list, the OK button is disabled.
void TfrmTBSelect::TBTableFill()
{
    const int n = tbgrid::fill(sgTB, cbBereich, lbBereich, cbTBWertung, QStringLiteral(" "));
    btOK->setEnabled(n > 0);
    setWindowTitle(QString::fromUtf8("Textbausteine auswählen  [Bausteinsammlung Nr. ") +
                   QString::number(gTextbausteine->ASammlungID) + QLatin1Char(']'));
}

bool TfrmTBSelect::execute()
{
    TBTableFill();
    // Being accepted is not enough: pressing OK with nothing ticked leaves aTBCode empty and gives
    // false. The code is tested after the dialog has ended, because confirm() sets it while the
    // dialog runs.
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted && !aTBCode.isEmpty();
}

// Row 0 is the header, so a current row counts only from 1 upwards. The current row is ticked
// before the codes are collected; otherwise a double click on an unticked row would return nothing
// for it.
void TfrmTBSelect::confirm(bool tickCurrent)
{
    const int row = sgTB->currentGridRow();
    if (tickCurrent && row >= 1)
        tbgrid::setTicked(sgTB, row, true);
    aTBCode = tbgrid::codesOfTicked(sgTB);
    for (int r : tbgrid::tickedRows(sgTB))
        gTextbausteine->ListeLetzteBausteineAdd(sgTB->grid()->cell(r, tbgrid::ColText));
    accept();
}

// Enter in the grid confirms with the current row included. Returning true consumes the key, so
// neither the grid nor a default button handles it again.
bool TfrmTBSelect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sgTB && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            confirm(true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Keys that the rating shortcut does not use go on to the base class.
void TfrmTBSelect::keyReleaseEvent(QKeyEvent *event)
{
    if (!tbgrid::ratingKeyReleased(this, event, [this] { TBTableFill(); }))
        QDialog::keyReleaseEvent(event);
}

// QDialog passes both accepting and rejecting through done(), so the position is remembered
// however the dialog ends. It is read before the base class hides the window.
void TfrmTBSelect::done(int result)
{
    tbgrid::rememberedBounds() = geometry();
    QDialog::done(result);
}
