#include "core/ZLFortschritt.h"

#include "core/ZLProg.h"
#include "core/fZLWaitInfo.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
qint64 gTestAbbruchNach = -1;
// The window is brought up to date this often; a row costs far less.
constexpr qint64 kTaktMs = 80;
} // namespace

void TZLFortschritt::TestAbbruchNach(qint64 schritte)
{
    gTestAbbruchNach = schritte;
}

TZLFortschritt::TZLFortschritt(const QString &text, qint64 gesamt) : FText(text), FGesamt(gesamt)
{
    FAbbruchNach = gTestAbbruchNach;
    gTestAbbruchNach = -1;
    FFenster = gProg && qobject_cast<QApplication *>(QCoreApplication::instance());
    if (FFenster) {
        // A job inside a longer one borrows its wait window and gives it back.
        if (TfrmZLWaitInfo *w = gProg->WaitInfo(); w && !w->Abbrechbar())
            FVorher = w->Text();
        gProg->ShowWaitInfo(text);
        if (TfrmZLWaitInfo *w = gProg->WaitInfo()) {
            w->SetAbbrechbar(true);
            connect(w, &TfrmZLWaitInfo::abbrechen, this, [this] { FAbgebrochen = true; });
        }
        // Escape stops wherever the focus is.
        qApp->installEventFilter(this);
    }
    FUhr.start();
    zeigen(true);
}

TZLFortschritt::~TZLFortschritt()
{
    if (!FFenster)
        return;
    qApp->removeEventFilter(this);
    if (!gProg)
        return;
    TfrmZLWaitInfo *w = gProg->WaitInfo();
    if (w && !FVorher.isNull()) {
        w->SetAbbrechbar(false);
        w->SetText(FVorher);
    } else {
        gProg->HideWaitInfo();
    }
}

bool TZLFortschritt::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        FAbgebrochen = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TZLFortschritt::Stufe(const QString &text, qint64 gesamt)
{
    FText = text;
    FGesamt = gesamt;
    FErledigt = 0;
    zeigen(true);
}

bool TZLFortschritt::Schritt()
{
    return Schritt(FErledigt + 1);
}

bool TZLFortschritt::Schritt(qint64 erledigt)
{
    FErledigt = erledigt;
    ++FSchritte;
    if (FAbbruchNach >= 0 && FSchritte >= FAbbruchNach)
        FAbgebrochen = true;
    if (FUhr.elapsed() >= kTaktMs)
        zeigen(false);
    return !FAbgebrochen;
}

void TZLFortschritt::zeigen(bool sofort)
{
    FUhr.restart();
    if (FFenster && gProg) {
        if (TfrmZLWaitInfo *w = gProg->WaitInfo()) {
            w->SetText(FGesamt > 0 ? FText + QStringLiteral(" (%1 von %2)").arg(FErledigt).arg(FGesamt) : FText);
            w->SetFortschritt(FErledigt, FGesamt);
        }
    }
    // Paints the window and takes the click on "Abbrechen" or Escape; the window
    // holds the program's input meanwhile, so nothing else starts.
    QCoreApplication::processEvents(sofort ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

QString ZLAbgebrochenText()
{
    return QStringLiteral("Das Einlesen wurde abgebrochen. Es wurden keine Daten geändert.");
}

QString ZLNichtGespeichertText()
{
    return QStringLiteral("Die Änderungen konnten nicht gespeichert werden. Es wurden keine Daten übernommen.");
}
