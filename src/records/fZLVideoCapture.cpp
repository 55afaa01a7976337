/*
 * Shows a modal webcam window and hands the chosen picture back in ABild. execute() fills the
 * camera list, runs the dialog and stops the camera afterwards, while StartStop() builds and tears
 * down the camera, session and sink. A frame goes through showFrame() into FFrame, and zeigen()
 * paints the part that Ausschnitt() cuts out for the current FZoom. BildSpeichern() makes the same
 * cut from the same FFrame, so the saved picture is the visible part. The buttons follow FRunning,
 * and ListCameras() must run before StartStop(true) can find a camera.
 */
#include "records/fZLVideoCapture.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"

#include <QCamera>
#include <QCameraDevice>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

// Null means real cameras. When set, both the list and the picture come from it; nothing here
// deletes it.
TfrmZLVideoCapture::FrameSource *TfrmZLVideoCapture::TestSource = nullptr;

TfrmZLVideoCapture::TfrmZLVideoCapture(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZLVideoCapture"));
    setWindowTitle(QStringLiteral("ZLS Webcam"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(
        ZLTitleLabel(QStringLiteral("Foto von Webcam aufnehmen"), QStringLiteral("lbTitel"), 1.3, this));
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Kamera auswählen:"), this));
    cbKamera = new QComboBox(this);
    cbKamera->setObjectName(QStringLiteral("cbKamera"));
    h->addWidget(cbKamera, 1);
    v->addLayout(h);
    lbKeineKamera = ZLTextLabel(
        QStringLiteral("Es wurde keine Kamera gefunden. Schließen Sie eine Kamera an und öffnen Sie "
                       "dieses Fenster erneut."),
        QStringLiteral("lbKeineKamera"), this);
    lbKeineKamera->hide();
    v->addWidget(lbKeineKamera);
    // The live view paints the frames itself, so that it shows the zoomed part.
    FView = new QLabel(this);
    FView->setObjectName(QStringLiteral("lbLive"));
    FView->setMinimumSize(320, 240);
    FView->setAlignment(Qt::AlignCenter);
    // With this policy the layout ignores the pixmap's size, so a large frame cannot push the
    // window wider.
    FView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    v->addWidget(FView, 1);
    lbInfo = new QLabel(this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    v->addWidget(lbInfo);
    auto *b = new QHBoxLayout;
    btStart = new QPushButton(QStringLiteral("Kamera starten"), this);
    btStart->setObjectName(QStringLiteral("btKamera"));
    btStart->setCheckable(true);
    btSpeichern = new QPushButton(QStringLiteral("Bild speichern"), this);
    btSpeichern->setObjectName(QStringLiteral("btBildSpeichern"));
    btSpeichern->setEnabled(false);
    auto *btClose = new QPushButton(QStringLiteral("Schließen"), this);
    btClose->setObjectName(QStringLiteral("btSchliessen"));
    auto knopf = [this](const QString &text, const char *name) {
        auto *k = new QPushButton(text, this);
        k->setObjectName(QLatin1String(name));
        k->hide();
        return k;
    };
    btZoomPlus = knopf(QStringLiteral("Zoom +"), "btZoomPlus");
    btZoomMinus = knopf(QStringLiteral("Zoom -"), "btZoomMinus");
    btEinpassen = knopf(QStringLiteral("Einpassen"), "btEinpassen");
    b->addWidget(btStart);
    b->addWidget(btSpeichern);
    b->addWidget(btZoomPlus);
    b->addWidget(btZoomMinus);
    b->addWidget(btEinpassen);
    b->addStretch();
    b->addWidget(btClose);
    v->addLayout(b);
    resize(520, 460);

    // toggled also fires when StartStop() itself sets the button; the check at its start ends that
    // second call.
    connect(btStart, &QPushButton::toggled, this, &TfrmZLVideoCapture::StartStop);
    connect(btSpeichern, &QPushButton::clicked, this, [this] {
        if (BildSpeichern())
            accept();
    });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btZoomPlus, &QPushButton::clicked, this, [this] { Zoom(1); });
    connect(btZoomMinus, &QPushButton::clicked, this, [this] { Zoom(-1); });
    connect(btEinpassen, &QPushButton::clicked, this, &TfrmZLVideoCapture::Einpassen);
    // activated fires only for a choice by the user, so filling the list does not restart a
    // camera.
    connect(cbKamera, &QComboBox::activated, this, [this] {
        if (FRunning) {
            StartStop(false);
            StartStop(true);
        }
    });
}

TfrmZLVideoCapture::~TfrmZLVideoCapture()
{
    if (FCamera)
        FCamera->stop();
}

void TfrmZLVideoCapture::ListCameras()
{
    cbKamera->clear();
    if (TestSource) {
        cbKamera->addItems(TestSource->names);
    } else {
        // The id is kept with the entry because two cameras can share a description; StartStop()
        // finds the device by it.
        for (const QCameraDevice &d : QMediaDevices::videoInputs())
            cbKamera->addItem(d.description(), d.id());
    }
    const bool any = cbKamera->count() > 0;
    lbKeineKamera->setVisible(!any);
    cbKamera->setEnabled(any);
    btStart->setEnabled(any);
    if (any)
        cbKamera->setCurrentIndex(0);
}

void TfrmZLVideoCapture::showFrame(const QImage &frame)
{
    FFrame = frame;
    zeigen();
}

// Scales to the label's size at this moment, so after a resize the picture fits again with the
// next frame or zoom step.
void TfrmZLVideoCapture::zeigen()
{
    if (FFrame.isNull()) {
        FView->clear();
        return;
    }
    FView->setPixmap(QPixmap::fromImage(
        FFrame.copy(Ausschnitt(FFrame.size())).scaled(FView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Centred part of 1/FZoom of each side, at least one pixel. A 640 x 480 frame at zoom 1.25 gives
// 512 x 384 at (64, 48).
QRect TfrmZLVideoCapture::Ausschnitt(const QSize &frame) const
{
    const QSize teil(qMax(1, int(std::lround(frame.width() / FZoom))), qMax(1, int(std::lround(frame.height() / FZoom))));
    return QRect(QPoint((frame.width() - teil.width()) / 2, (frame.height() - teil.height()) / 2), teil);
}

// Nine steps in from 1 reach about 7.45 and the tenth stops at 8. A step out from there gives 6.4,
// so the way back has other values; Einpassen() returns to exactly 1.
void TfrmZLVideoCapture::Zoom(int schritte)
{
    // Steps of a quarter, from the whole frame up to an eighth of its width.
    FZoom = std::clamp(FZoom * std::pow(1.25, schritte), 1.0, 8.0);
    zeigen();
}

void TfrmZLVideoCapture::Einpassen()
{
    FZoom = 1;
    zeigen();
}

void TfrmZLVideoCapture::StartStop(bool start)
{
    if (start == FRunning)
        return;
    // A start without a selected camera enters neither branch; the last lines then release the
    // button again.
    if (start && cbKamera->currentIndex() >= 0) {
        if (TestSource) {
            showFrame(TestSource->frame(cbKamera->currentIndex()));
        } else {
            // Listed afresh, since the camera may have been unplugged after the combo box was
            // filled.
            const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
            const QByteArray id = cbKamera->currentData().toByteArray();
            QCameraDevice device;
            for (const QCameraDevice &d : devices)
                if (d.id() == id)
                    device = d;
            if (device.isNull()) {
                lbInfo->setText(QStringLiteral("Die Kamera ist nicht mehr angeschlossen."));
                // FRunning is still false here, so the call this triggers returns at once and the
                // message stays.
                btStart->setChecked(false);
                return;
            }
            FCamera = new QCamera(device, this);
            FSession = new QMediaCaptureSession(this);
            // The session is the sink's parent and takes it along when it is deleted.
            FSink = new QVideoSink(FSession);
            FSession->setCamera(FCamera);
            FSession->setVideoSink(FSink);
            connect(FSink, &QVideoSink::videoFrameChanged, this,
                    [this](const QVideoFrame &frame) { showFrame(frame.toImage()); });
            connect(FCamera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
                lbInfo->setText(QStringLiteral("Kamerafehler: ") + text);
            });
            FCamera->start();
            const QCameraFormat format = FCamera->cameraFormat();
            if (!format.isNull())
                lbInfo->setText(QStringLiteral("Aufnahme %1 x %2 x %3")
                                    .arg(format.resolution().width())
                                    .arg(format.resolution().height())
                                    .arg(QVideoFrameFormat::pixelFormatToString(format.pixelFormat())));
        }
        FRunning = true;
        btStart->setText(QStringLiteral("Kamera stoppen"));
        btSpeichern->setEnabled(true);
    } else if (!start) {
        if (FCamera) {
            FCamera->stop();
            // Deletion waits for the event loop, but the pointers are cleared now, so a restart
            // builds its own set and the destructor does not touch the old camera.
            FSession->deleteLater();
            FCamera->deleteLater();
            FCamera = nullptr;
            FSession = nullptr;
            FSink = nullptr;
        }
        // Emptied so that after a restart nothing can be saved before the new camera's first
        // frame.
        FFrame = QImage();
        FView->clear();
        lbInfo->clear();
        FRunning = false;
        btStart->setText(QStringLiteral("Kamera starten"));
        btSpeichern->setEnabled(false);
    }
    for (QPushButton *k : {btZoomPlus, btZoomMinus, btEinpassen})
        k->setVisible(FRunning);
    // Needed when the call did not come from the button, as in execute().
    if (btStart->isChecked() != FRunning)
        btStart->setChecked(FRunning);
}

// The copy keeps the camera's resolution, not the view's: 1280 x 720 at zoom 1.25 saves 1024 x
// 576. On false the window stays open.
bool TfrmZLVideoCapture::BildSpeichern()
{
    if (!FRunning || FFrame.isNull())
        return false;
    ABild = FFrame.copy(Ausschnitt(FFrame.size()));
    return true;
}

bool TfrmZLVideoCapture::execute()
{
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    // Cleared so that a picture from an earlier run cannot count as a new one.
    ABild = QImage();
    ListCameras();
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted && !ABild.isNull();
    // Also runs after cancel, so the camera does not stay on while the dialog object lives.
    StartStop(false);
    return ok;
}
