#pragma once
// Photo from a webcam: the live picture of a chosen camera; "Bild speichern"
// keeps the shown frame for the caller. Without a camera the window says so.

#include <QDialog>
#include <QImage>
#include <functional>

#include "platform/ui/WidgetsFwd.h"

class QCamera;
class QMediaCaptureSession;
class QVideoSink;
class QVideoWidget;

class TfrmZLVideoCapture : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLVideoCapture(QWidget *parent = nullptr);
    ~TfrmZLVideoCapture() override;

    // Shows the window modally; true when a picture was taken (then in ABild).
    bool execute();
    QImage ABild;

    // Tests replace the cameras by a frame source: the list of names and the frame of one.
    struct FrameSource {
        QStringList names;
        std::function<QImage(int camera)> frame;
    };
    static FrameSource *TestSource;

    void ListCameras();
    void StartStop(bool start);
    // Keeps the current frame; false when there is none.
    bool BildSpeichern();
    bool running() const { return FRunning; }

private:
    void showFrame(const QImage &frame);
    QComboBox *cbKamera;
    QLabel *lbInfo;
    QLabel *lbKeineKamera;
    QVideoWidget *FView;
    QLabel *FTestView;
    QPushButton *btStart;
    QPushButton *btSpeichern;
    QCamera *FCamera = nullptr;
    QMediaCaptureSession *FSession = nullptr;
    QVideoSink *FSink = nullptr;
    QImage FFrame;
    bool FRunning = false;
};
