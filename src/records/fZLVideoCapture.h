#pragma once
// Photo from a webcam: the live picture of a chosen camera, zoomed on its
// middle with "Zoom +" and "Zoom -"; "Bild speichern" keeps the part of the
// frame the view shows. Without a camera the window says so.

#include <QDialog>
#include <QImage>
#include <functional>

#include "platform/ui/WidgetsFwd.h"

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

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
    // Keeps the part of the current frame the view shows; false when there is none.
    bool BildSpeichern();
    bool running() const { return FRunning; }
    // The view's zoom: 1 shows the whole frame ("Einpassen"); each step shows a
    // smaller middle part.
    void Zoom(int schritte);
    void Einpassen();
    double zoom() const { return FZoom; }
    // The part of a frame of that size the view shows at the current zoom.
    QRect Ausschnitt(const QSize &frame) const;

private:
    void showFrame(const QImage &frame);
    void zeigen();
    QComboBox *cbKamera;
    QLabel *lbInfo;
    QLabel *lbKeineKamera;
    QLabel *FView;
    QPushButton *btStart;
    QPushButton *btSpeichern;
    QPushButton *btZoomPlus, *btZoomMinus, *btEinpassen;
    double FZoom = 1;
    QCamera *FCamera = nullptr;
    QMediaCaptureSession *FSession = nullptr;
    QVideoSink *FSink = nullptr;
    QImage FFrame;
    bool FRunning = false;
};
