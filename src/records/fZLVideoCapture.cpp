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
#include <QVideoSink>
#include <QVideoWidget>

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
    FView = new QVideoWidget(this);
    FView->setObjectName(QStringLiteral("vwLive"));
    FView->setMinimumSize(320, 240);
    FTestView = new QLabel(this);
    FTestView->setObjectName(QStringLiteral("lbLive"));
    FTestView->setMinimumSize(320, 240);
    FTestView->setAlignment(Qt::AlignCenter);
    FTestView->hide();
    v->addWidget(FView, 1);
    v->addWidget(FTestView, 1);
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
    b->addWidget(btStart);
    b->addWidget(btSpeichern);
    b->addStretch();
    b->addWidget(btClose);
    v->addLayout(b);
    resize(520, 460);

    connect(btStart, &QPushButton::toggled, this, &TfrmZLVideoCapture::StartStop);
    connect(btSpeichern, &QPushButton::clicked, this, [this] {
        if (BildSpeichern())
            accept();
    });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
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
        FView->hide();
        FTestView->show();
    } else {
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
    if (FTestView->isVisible() || TestSource)
        FTestView->setPixmap(QPixmap::fromImage(frame.scaled(FTestView->size(), Qt::KeepAspectRatio)));
}

void TfrmZLVideoCapture::StartStop(bool start)
{
    if (start == FRunning)
        return;
    if (start && cbKamera->currentIndex() >= 0) {
        if (TestSource) {
            showFrame(TestSource->frame(cbKamera->currentIndex()));
        } else {
            const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
            const QByteArray id = cbKamera->currentData().toByteArray();
            QCameraDevice device;
            for (const QCameraDevice &d : devices)
                if (d.id() == id)
                    device = d;
            if (device.isNull()) {
                lbInfo->setText(QStringLiteral("Die Kamera ist nicht mehr angeschlossen."));
                btStart->setChecked(false);
                return;
            }
            FCamera = new QCamera(device, this);
            FSession = new QMediaCaptureSession(this);
            FSink = FView->videoSink();
            FSession->setCamera(FCamera);
            FSession->setVideoOutput(FView);
            connect(FSink, &QVideoSink::videoFrameChanged, this,
                    [this](const QVideoFrame &frame) { FFrame = frame.toImage(); });
            connect(FCamera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
                lbInfo->setText(QStringLiteral("Kamerafehler: ") + text);
            });
            FCamera->start();
            const QCameraFormat format = FCamera->cameraFormat();
            if (!format.isNull())
                lbInfo->setText(QStringLiteral("Aufnahme %1 x %2")
                                    .arg(format.resolution().width())
                                    .arg(format.resolution().height()));
        }
        FRunning = true;
        btStart->setText(QStringLiteral("Kamera stoppen"));
        btSpeichern->setEnabled(true);
    } else if (!start) {
        if (FCamera) {
            FCamera->stop();
            FSession->deleteLater();
            FCamera->deleteLater();
            FCamera = nullptr;
            FSession = nullptr;
        }
        FFrame = QImage();
        FTestView->clear();
        lbInfo->clear();
        FRunning = false;
        btStart->setText(QStringLiteral("Kamera starten"));
        btSpeichern->setEnabled(false);
    }
    if (btStart->isChecked() != FRunning)
        btStart->setChecked(FRunning);
}

bool TfrmZLVideoCapture::BildSpeichern()
{
    if (!FRunning || FFrame.isNull())
        return false;
    ABild = FFrame.copy();
    return true;
}

bool TfrmZLVideoCapture::execute()
{
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    ABild = QImage();
    ListCameras();
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted && !ABild.isNull();
    StartStop(false);
    return ok;
}
