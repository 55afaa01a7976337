/*
 * Draws the program icon in code and shows the frameless start window that carries it. paintEvent
 * lays the white ground, the gold strip and the navy frame, and the child labels sit on top, the
 * icon on the strip and the texts to its right. ShowNow paints at once because its caller goes
 * straight on with the start-up work.
 */
#include "app/ZLSplash.h"

#include "core/ZLProg.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {
// Width of the gold strip in pixels, shared by painting and label positions: the texts start at 96
// + 20 = 116 and, 330 wide, end at 446 of 464.
constexpr int kStrip = 96;
}

QIcon ZLProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = size / 6.0;
        p.setBrush(QColor(0x00, 0x00, 0x80));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, size, size), r, r);
        p.setBrush(QColor(0xff, 0xd7, 0x00));
        p.drawRect(QRectF(size * 0.12, size * 0.78, size * 0.76, size * 0.08));
        QFont font(QStringLiteral("Liberation Sans"));
        font.setBold(true);
        font.setPixelSize(qMax(8, int(size * 0.5)));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, size, size * 0.82), Qt::AlignCenter, QStringLiteral("K7"));
        // Painting must end before the icon takes its copy, or the painter would still be active
        // on the pixmap.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

TZLSplashFRM::TZLSplashFRM(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ZLSplashFRM"));
    setFixedSize(464, 171);
    // Promises Qt that paintEvent covers every pixel, so no background is erased first; the white
    // fill of the whole area keeps that promise.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    icon->setGeometry(2, 2, kStrip - 2, height() - 4);
    icon->setAlignment(Qt::AlignCenter);

    auto *maker = new QLabel(QString::fromLatin1(kvversion::Maker), this);
    maker->setObjectName(QStringLiteral("lbMaker"));
    maker->setGeometry(kStrip + 20, 18, 330, 20);
    maker->setStyleSheet(QStringLiteral("color: #000080;"));

    auto *title = new QLabel(QApplication::applicationDisplayName(), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(20);
    title->setFont(big);
    title->setStyleSheet(QStringLiteral("color: #000080;"));
    title->setGeometry(kStrip + 20, 48, 330, 44);

    auto *status = new QLabel(tr("Programm wird gestartet...."), this);
    status->setObjectName(QStringLiteral("lbStatus"));
    status->setGeometry(kStrip + 20, 120, 330, 24);
}

void TZLSplashFRM::ShowNow()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    repaint();
    // Lets the window system's pending events through, while clicks and keys stay queued until
    // start-up is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TZLSplashFRM::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, 0, kStrip, height()), QColor(0xff, 0xd7, 0x00));
    p.setPen(QPen(QColor(0x00, 0x00, 0x80), 3));
    // The 3 pixel pen is centred on the outline: at width 464 the side lines lie at x 1 and 462
    // and cover 0-2 and 461-463.
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
