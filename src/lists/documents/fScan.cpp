/*
 * Runs the scanner dialog and feeds scanned pages to the scan window, whose Scanner(), ScanPages()
 * and viewer it uses directly. execute() first lets ReadScannerSettings() copy the device's ranges
 * and values into the sliders. On a scan, scanPage() passes the result of Settings() to the device
 * and stores the page that comes back. FScanning and FCancel link that running scan with the key
 * and close handlers, which get their events through the progress callback.
 */
#include "lists/documents/fScan.h"

#include "core/ZLProg.h"
#include "lists/documents/fDokumentScan.h"
#include "platform/os/Scanner.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Device values may have a fractional part; the bars take the nearest whole number.
int ganz(double v)
{
    // Limiting to ±1e9 first keeps the result inside int, whatever the device reports. Halves
    // round away from zero: 127.5 becomes 128 and -0.5 becomes -1.
    return int(std::lround(qBound(-1e9, v, 1e9)));
}

}  // namespace

TfrmScan::TfrmScan(TfrmDokumentScan &scanWindow, QWidget *parent) : QDialog(parent), FScanWindow(scanWindow)
{
    setObjectName(QStringLiteral("frmScan"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    auto label = [this](const QString &text, const char *name = nullptr) {
        auto *l = new QLabel(text, this);
        if (name)
            l->setObjectName(QLatin1String(name));
        return l;
    };
    auto combo = [this](const char *name, bool editable) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(editable);
        c->setMinimumWidth(220);
        return c;
    };
    // Creates the slider together with its number label and hands the label back through wert. The
    // range 0 to 255 holds until ReadScannerSettings() sets one from the device.
    auto slider = [this](const char *name, QLabel *&wert, const char *wertName) {
        auto *s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, 255);
        wert = new QLabel(this);
        wert->setObjectName(QLatin1String(wertName));
        wert->setMinimumWidth(40);
        wert->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLabel *ziel = wert;
        connect(s, &QSlider::valueChanged, ziel, [ziel](int v) { ziel->setNum(v); });
        return s;
    };

    gbScanner = new QGroupBox(QStringLiteral("Scanner-Einstellungen"), this);
    gbScanner->setObjectName(QStringLiteral("gbScanner"));
    cbScanner = combo("cbScanner", false);
    cbScanner->setToolTip(QStringLiteral("Scanner auswählen"));
    cbColors = combo("cbColors", false);
    cbColors->addItems({QStringLiteral("Schwarzweiß"), QStringLiteral("Graustufen"), QStringLiteral("Farbe")});
    cbColors->setCurrentIndex(0);
    eDPI = combo("eDPI", true);
    eDPI->addItems({QStringLiteral("150"), QStringLiteral("200"), QStringLiteral("300"), QStringLiteral("600")});
    eDPI->setCurrentText(QStringLiteral("200"));
    auto *g = new QGridLayout(gbScanner);
    g->addWidget(label(QStringLiteral("Scanner")), 0, 0);
    g->addWidget(cbScanner, 0, 1);
    g->addWidget(label(QStringLiteral("Bildtyp")), 1, 0);
    g->addWidget(cbColors, 1, 1);
    g->addWidget(label(QStringLiteral("Auflösung (DPI)")), 2, 0);
    g->addWidget(eDPI, 2, 1);

    gbKorrekturBW = new QGroupBox(QStringLiteral("Korrektur"), this);
    gbKorrekturBW->setObjectName(QStringLiteral("gbKorrekturBW"));
    eThreshold = slider("eThreshold", lbThreshold, "lbThreshold");
    eThreshold->setValue(128);
    auto *bw = new QGridLayout(gbKorrekturBW);
    bw->addWidget(label(QStringLiteral("Schwellenwert")), 0, 0);
    bw->addWidget(eThreshold, 0, 1);
    bw->addWidget(lbThreshold, 0, 2);

    gbKorrektur = new QGroupBox(QStringLiteral("Korrektur"), this);
    gbKorrektur->setObjectName(QStringLiteral("gbKorrektur"));
    eHelligkeit = slider("eHelligkeit", lbHelligkeit, "lbHelligkeit");
    eKontrast = slider("eKontrast", lbKontrast, "lbKontrast");
    auto *k = new QGridLayout(gbKorrektur);
    k->addWidget(label(QStringLiteral("Helligkeit")), 0, 0);
    k->addWidget(eHelligkeit, 0, 1);
    k->addWidget(lbHelligkeit, 0, 2);
    k->addWidget(label(QStringLiteral("Kontrast")), 1, 0);
    k->addWidget(eKontrast, 1, 1);
    k->addWidget(lbKontrast, 1, 2);
    // A slider emits valueChanged only when its value really changes. Brightness and contrast
    // still stand at their initial 0, so without these calls their labels would stay empty.
    lbThreshold->setNum(eThreshold->value());
    lbHelligkeit->setNum(eHelligkeit->value());
    lbKontrast->setNum(eKontrast->value());

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->hide();

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
        // the focused one. With this off, Enter goes to btnClose, the default button.
        b->setAutoDefault(false);
        return b;
    };
    btScan = button("btScan", QStringLiteral(" Seite scannen"));
    btScanFolgeseite = button("btScanFolgeseite", QStringLiteral(" Seite anfügen"));
    btScanFolgeseite->hide();
    btnClose = button("btnClose", QStringLiteral("Fertig"));
    btnClose->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btScan);
    buttons->addWidget(btScanFolgeseite);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbScanner);
    layout->addWidget(gbKorrekturBW);
    layout->addWidget(gbKorrektur);
    layout->addWidget(ProgressBar);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // Ties the window to its size hint, so it shrinks and grows as the correction groups, the
    // progress bar and the append button are hidden or shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The devices in the order the system reports them; the one the scan window uses is selected.
    cbScanner->addItems(FScanWindow.Scanner().sources());
    // With no device selected yet, a negative index becomes row 0. This only marks the row; the
    // device itself is selected in ReadScannerSettings().
    if (cbScanner->count() > 0)
        cbScanner->setCurrentIndex(qMax(0, FScanWindow.Scanner().selectedSource()));

    connect(cbColors, &QComboBox::currentIndexChanged, this, &TfrmScan::cbColorsChange);
    // activated fires only when the user picks an entry, so setting the index from code does not
    // switch the device. The sliders are read again because ranges differ between devices.
    connect(cbScanner, &QComboBox::activated, this, [this](int i) {
        QString fehler;
        FScanWindow.Scanner().selectSource(i, &fehler);
        ReadScannerSettings();
    });
    connect(btScan, &QPushButton::clicked, this, [this] { scanPage(false); });
    connect(btScanFolgeseite, &QPushButton::clicked, this, [this] { scanPage(true); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The index was set before the signal was connected, so the matching correction group has to
    // be chosen once by hand.
    cbColorsChange();
}

bool TfrmScan::execute()
{
    setWindowTitle(ZLProgName());
    ReadScannerSettings();
    btScanFolgeseite->setVisible(!FScanWindow.ScanPages().isEmpty());
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmScan::ReadScannerSettings()
{
    os::Scanner &scanner = FScanWindow.Scanner();
    QString fehler;
    // selectSource() runs only when no device is selected yet. It takes the row shown in
    // cbScanner, or 0 when the list is empty and currentIndex() is -1.
    bool ok = scanner.selectedSource() >= 0 || scanner.selectSource(qMax(0, cbScanner->currentIndex()), &fehler);
    // Asked again after the attempt above. The button depends on a device being selected, not on
    // its values being readable.
    btScan->setVisible(scanner.selectedSource() >= 0);
    os::ScannerValues werte;
    ok = ok && scanner.readValues(werte, &fehler);
    if (ok) {
        auto setzen = [](QSlider *s, const os::ScanValue &v) {
            if (!v.available)
                return;
            // The range must come before the value, since a slider clamps to its current range:
            // -200 set under 0 to 255 would end as 0, although the device allows -1000 to 1000. A
            // maximum below the minimum is raised to it, so 10 and 0 give 10 to 10. Values the
            // device does not offer leave their slider untouched.
            s->setRange(ganz(v.minimum), qMax(ganz(v.minimum), ganz(v.maximum)));
            s->setValue(ganz(v.value));
        };
        setzen(eThreshold, werte.threshold);
        setzen(eHelligkeit, werte.brightness);
        setzen(eKontrast, werte.contrast);
    } else {
        ShowPlainMessage(QStringLiteral("Scannerdaten können nicht gelesen werden."));
    }
    cbColorsChange();
}

void TfrmScan::cbColorsChange()
{
    const bool schwarzweiss = cbColors->currentIndex() == 0;
    gbKorrekturBW->setVisible(schwarzweiss);
    gbKorrektur->setVisible(!schwarzweiss);
}

os::ScanSettings TfrmScan::Settings() const
{
    os::ScanSettings s;
    bool zahl = false;
    const int dpi = eDPI->currentText().trimmed().toInt(&zahl);
    // eDPI can be typed into. " 300 " gives 300, while "abc", "300 dpi", "0" or "-5" fall back to
    // 150, not to the preselected 200.
    s.resolution = zahl && dpi > 0 ? dpi : 150;
    // The cast relies on os::ScanPixelType numbering its values in the order of the cbColors
    // entries. An empty selection (-1) counts as 0.
    s.pixelType = static_cast<os::ScanPixelType>(qBound(0, cbColors->currentIndex(), 2));
    s.threshold = eThreshold->value();
    s.contrast = eKontrast->value();
    s.brightness = eHelligkeit->value();
    return s;
}

void TfrmScan::scanPage(bool anfuegen)
{
    // The progress callback processes events during the scan, so these controls are locked;
    // otherwise a click could start a second scan inside the first or close the dialog.
    const QList<QWidget *> sperren{gbScanner, gbKorrekturBW, gbKorrektur, btScan, btScanFolgeseite, btnClose};
    for (QWidget *w : sperren)
        w->setEnabled(false);
    ProgressBar->setValue(0);
    ProgressBar->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FScanning = true;
    // Cleared for each scan, or an earlier cancel would stop this one at its first progress
    // report.
    FCancel = false;
    if (!anfuegen) {
        FScanWindow.tabSeiten->hide();
        FScanWindow.ImageEnView1->clear();
    }
    QString fehler;
    // While the page arrives the bar moves; Escape or closing the dialog cancels.
    QImage seite = FScanWindow.Scanner().acquire(Settings(),
                                                 [this](int prozent) {
                                                     ProgressBar->setValue(prozent);
                                                     // Delivers pending key and close events while
                                                     // acquire() is still running. Without it FCancel
                                                     // could not change before the scan ends.
                                                     QCoreApplication::processEvents();
                                                     return !FCancel;
                                                 },
                                                 &fehler);
    if (!seite.isNull()) {
        seite = ScanBild::AutoFreistellen(seite, 6);
        FScanWindow.ImageEnView1->setImage(seite);
        // The old pages are dropped only once a new one has arrived, so a failed or cancelled
        // first scan leaves the list as it was.
        if (!anfuegen)
            FScanWindow.ScanPages().clear();
        FScanWindow.ScanPages().append(seite);
        btScanFolgeseite->setVisible(true);
    }
    FScanning = false;
    // Override cursors are stacked, so this must match the single setOverrideCursor() above on
    // every path.
    QApplication::restoreOverrideCursor();
    for (QWidget *w : sperren)
        w->setEnabled(true);
    ProgressBar->hide();
    // A cancelled scan ends silently. A page that arrives complete despite a cancel has already
    // been kept above.
    if (seite.isNull() && !FCancel)
        ShowMessageDialog(this, QStringLiteral("Die Seite wurde nicht gescannt"), MsgText(fehler), QStringLiteral("W"));
}

void TfrmScan::keyPressEvent(QKeyEvent *event)
{
    // Escape must not reach QDialog during a scan, because it would close the dialog. It only sets
    // the flag, which takes effect at the next progress report.
    if (FScanning && event->key() == Qt::Key_Escape) {
        FCancel = true;
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmScan::closeEvent(QCloseEvent *event)
{
    if (FScanning) {
        FCancel = true;
        // Keeps the dialog open until the scan has ended; the user then has to close it again.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
