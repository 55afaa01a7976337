#pragma once
// The scan window: pages scanned through the scanner settings dialog, one tab
// per page, touched up with the picture operations of the context menu, and
// stored as one multi-page PDF or TIFF file in a pupil's document collection.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QScrollArea>
#include <functional>

#include "platform/os/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TZLDokumente;

// Picture operations on scanned pages. The automatic enhancements approximate
// what scanner software offers: method 1 stretches the brightness range, method 2
// each colour channel on its own, method 3 lifts dark mid-tones.
namespace ScanBild {
QImage Freistellen(const QImage &image, const QRect &area);
// Any angle, smoothly; the corners uncovered become white. Black-and-white pages stay so.
QImage Drehen(const QImage &image, double angle);
QImage Spiegeln(const QImage &image, bool vertikal);
QImage FarbenAendern(const QImage &image, int helligkeit, int kontrast, int saettigung);
QImage Weissabgleich(const QImage &image);
// Contrast stretch of the brightness: the darkest and lightest clip per mille become black and white.
QImage Verbesserung1(const QImage &image, double clipPromille);
// The same for each colour channel on its own, which also removes a colour cast.
QImage Verbesserung2(const QImage &image, double clipPromille);
// Gamma so that the mean brightness moves towards the middle by strength (0..1).
QImage Verbesserung3(const QImage &image, double staerke);
// One bit per pixel with a threshold found from the histogram (Otsu).
QImage SchwarzWeiss(const QImage &image);
int OtsuSchwelle(const QImage &image);
// At most n colours (n below 2 changes nothing), ordered dithering.
QImage FarbenReduzieren(const QImage &image, int n);
// Unsharp masking over the four neighbours; intensity 10 is a moderate sharpening.
QImage Schaerfen(const QImage &image, int intensitaet);
// Removes the border around the content: rows and columns at the edges whose
// pixels differ from the corner's colour by at most tolerance.
QImage AutoFreistellen(const QImage &image, int toleranz);
// A one-bit page with black as colour 0 (other pages unchanged).
QImage SchwarzZuerst(const QImage &page);
// The A4 PDF of the pages (each at its own size, scaled down to fit); one-bit pages
// stay lossless one-bit pictures; false with a reason.
bool PdfSchreiben(const QString &path, const QList<QImage> &pages, const QString &creator, QString *error);
}  // namespace ScanBild

// The view of one page: fitted to the window or zoomed, with a selection drawn
// with the mouse and an undo of the last picture operations.
class TScanView : public QScrollArea {
    Q_OBJECT
public:
    explicit TScanView(QWidget *parent = nullptr);
    enum Zoom { GanzeSeite, Seitenbreite, Original };
    QImage image() const { return FImage; }
    // A new picture: forgets the undo steps and the selection.
    void setImage(const QImage &image);
    // The result of an operation on the picture: the previous one can be undone.
    void applyImage(const QImage &image);
    bool undo();
    bool canUndo() const { return !FUndo.isEmpty(); }
    void clear();
    QRect selection() const { return FSelection; }  // in picture pixels; empty for none
    void setSelection(const QRect &area);
    void setZoom(Zoom zoom);
    Zoom zoom() const { return FZoom; }
    bool autoFit() const { return FAutoFit; }
    void setAutoFit(bool on);
    void fit();

Q_SIGNALS:
    void doubleClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateCanvas();
    QPoint toImage(const QPoint &p) const;
    QWidget *FCanvas;
    QImage FImage;
    QList<QImage> FUndo;
    QRect FSelection;
    QPoint FPressed;
    Zoom FZoom = GanzeSeite;
    bool FAutoFit = true;
    double FScale = 1.0;
};

class TfrmDokumentScan : public QDialog {
    Q_OBJECT
public:
    TfrmDokumentScan(TZLDokumente &service, os::Scanner &scanner, QWidget *parent = nullptr);
    // Shows the window modally for the pupil; true when it was closed with OK.
    bool execute(int APID, const QString &ATitel);

    // The scan page list shared with the settings dialog.
    QList<QImage> &ScanPages() { return FScanPages; }
    os::Scanner &Scanner() { return FScanner; }
    // Shows page n (0-based) with its tab.
    void ShowPage(int n);
    // The file written by "Speichern"; in the program's private temporary folder.
    QString ScanFile() const { return FScanFile; }
    // Writes the pages in the chosen format; false with a reason.
    bool WriteScanFile(QString *error);

    TScanView *ImageEnView1;
    QTabBar *tabSeiten;
    QStatusBar *StatusBar;
    QPushButton *btScan, *btSave, *btClose;
    QToolButton *btTools;
    QComboBox *cbFormat;
    QMenu *pmnuScan;

private:
    void btScanClick();
    void btSaveClick();
    void buildMenu();
    // Runs an operation on the picture in the view and stores the result as the current page.
    void operation(const std::function<QImage(const QImage &)> &op);
    void storeBack();
    void drehenEingabe();
    void farbenReduzierenEingabe();
    void farbenDialog();
    void bildOeffnen();
    void bildSpeichern();
    void drucken();

    TZLDokumente &FService;
    os::Scanner &FScanner;
    QList<QImage> FScanPages;
    int FPID = -1;
    QString FScanFile;
    QString FBildOrdner;
};
