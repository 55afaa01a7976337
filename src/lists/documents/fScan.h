#pragma once
// The scanner settings dialog of the scan window: device, picture type,
// resolution and the device's threshold, brightness and contrast; scans a first
// page or appends further ones to the scan window's page list.

#include <QDialog>

#include "platform/os/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmDokumentScan;

class TfrmScan : public QDialog {
    Q_OBJECT
public:
    TfrmScan(TfrmDokumentScan &scanWindow, QWidget *parent = nullptr);
    // Reads the device's settings and shows the dialog; true when closed with "Fertig".
    bool execute();
    // What is sent to the device before a page is scanned.
    os::ScanSettings Settings() const;
    // Reads the selected device's values into the bars.
    void ReadScannerSettings();

    QGroupBox *gbScanner, *gbKorrekturBW, *gbKorrektur;
    QComboBox *cbScanner, *cbColors, *eDPI;
    QSlider *eThreshold, *eHelligkeit, *eKontrast;
    QLabel *lbThreshold, *lbHelligkeit, *lbKontrast;
    QProgressBar *ProgressBar;
    QPushButton *btScan, *btScanFolgeseite, *btnClose;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void cbColorsChange();
    void scanPage(bool anfuegen);

    TfrmDokumentScan &FScanWindow;
    bool FScanning = false;
    bool FCancel = false;
};
