/*
 * Shows a small frameless window with a text while a job runs, in a plain form or in a stoppable
 * form with progress bar and cancel button. SetAbbrechbar switches between the forms and changes
 * size and modality with them. Button and Esc both end in the signal abbrechen; the window itself
 * neither stops the job nor closes on it, so whoever runs the job must react.
 */
#include "core/fZLWaitInfo.h"

#include "core/ZLDialogParts.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmZLWaitInfo::TfrmZLWaitInfo(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("frmZLWaitInfo"));
    // Closing deletes the object, so it has to be created with new, and pointers to it are invalid
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(360, 110);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnInfo"));
    panel->setFrameShape(QFrame::Box);
    panel->setLineWidth(2);
    // The selector names the panel because QLabel is a QFrame too; a plain QFrame rule would draw
    // the border around the labels as well.
    panel->setStyleSheet(QStringLiteral("QFrame#pnInfo { background: #ffffe1; border: 2px solid #000080; }"));
    outer->addWidget(panel);

    auto *layout = new QVBoxLayout(panel);
    auto *caption = ZLTitleLabel(tr("Bitte warten!"), QStringLiteral("lbCaption"), 1.3, panel);
    caption->setAlignment(Qt::AlignCenter);
    lbText = new QLabel(QStringLiteral("***"), panel);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setAlignment(Qt::AlignCenter);
    // Plain text keeps characters such as "<" in a message from being taken as markup.
    lbText->setTextFormat(Qt::PlainText);
    lbText->setFixedWidth(330);
    pbFortschritt = new QProgressBar(panel);
    pbFortschritt->setObjectName(QStringLiteral("pbFortschritt"));
    pbFortschritt->setTextVisible(false);
    pbFortschritt->hide();
    btAbbrechen = new QPushButton(tr("Abbrechen"), panel);
    btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    btAbbrechen->hide();
    connect(btAbbrechen, &QPushButton::clicked, this, &TfrmZLWaitInfo::abbrechen);
    layout->addWidget(caption);
    layout->addWidget(lbText);
    layout->addWidget(pbFortschritt);
    layout->addWidget(btAbbrechen, 0, Qt::AlignHCenter);
}

void TfrmZLWaitInfo::SetAbbrechbar(bool an)
{
    pbFortschritt->setVisible(an);
    btAbbrechen->setVisible(an);
    setFixedSize(360, an ? 170 : 110);
    // While a job can be stopped, only this window takes clicks and keys: nothing
    // else may start while the job still runs.
    const Qt::WindowModality art = an ? Qt::ApplicationModal : Qt::NonModal;
    // Qt applies a changed modality to a visible window only after it has been hidden and shown
    // again. An unchanged value skips this, so repeated calls do not flicker.
    if (windowModality() != art) {
        const bool sichtbar = isVisible();
        if (sichtbar)
            hide();
        setWindowModality(art);
        if (sichtbar)
            show();
    }
    if (an)
        btAbbrechen->setFocus();
}

bool TfrmZLWaitInfo::Abbrechbar() const
{
    // isHidden looks at the button's own state; isVisible would give false as long as the window
    // itself is not shown.
    return !btAbbrechen->isHidden();
}

void TfrmZLWaitInfo::SetFortschritt(qint64 erledigt, qint64 gesamt)
{
    if (gesamt <= 0) {
        pbFortschritt->setRange(0, 0);
        return;
    }
    // The bar counts in thousandths: row counts may exceed what it holds.
    pbFortschritt->setRange(0, 1000);
    // 50000 of 200000 gives 250. The bounds keep the bar at 1000 when more is done than announced,
    // and at 0 for negative counts.
    pbFortschritt->setValue(int(qBound(qint64(0), erledigt * 1000 / gesamt, qint64(1000))));
}

void TfrmZLWaitInfo::keyPressEvent(QKeyEvent *event)
{
    // Returning here keeps QDialog from closing the window on Esc while the job is still running.
    if (event->key() == Qt::Key_Escape && Abbrechbar()) {
        emit abbrechen();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmZLWaitInfo::SetText(const QString &text)
{
    lbText->setText(text);
}

QString TfrmZLWaitInfo::Text() const
{
    return lbText->text();
}
