#pragma once
// Scanners of the system: the list of devices, the values a device offers for
// threshold, brightness and contrast, and the acquisition of one page. The system
// implementation talks to the desktop's scanner service; FakeScanner stands in for
// a device in tests.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace os {

enum class ScanPixelType { BlackWhite = 0, Grey = 1, Colour = 2 };

// A value of the device and its range; available false when the device has none.
struct ScanValue {
    bool available = false;
    double value = 0;
    double minimum = 0;
    double maximum = 255;
};

struct ScannerValues {
    ScanValue threshold, brightness, contrast;
};

// What is sent to the device before a page is acquired. Values the device does
// not offer are left out.
struct ScanSettings {
    int resolution = 150;  // dots per inch, both directions
    ScanPixelType pixelType = ScanPixelType::BlackWhite;
    int threshold = 128;
    int brightness = 0;
    int contrast = 0;
};

class Scanner {
public:
    virtual ~Scanner();

    // The names of the devices, in the order the system reports them.
    virtual QStringList sources() = 0;
    // Opens device index of sources(); false with a reason when it cannot be used.
    virtual bool selectSource(int index, QString *error) = 0;
    // The device opened; -1 for none.
    virtual int selectedSource() const = 0;
    // The current values and ranges of the opened device.
    virtual bool readValues(ScannerValues &values, QString *error) = 0;

    // Called while a page arrives with its share in percent; false cancels.
    using Progress = std::function<bool(int percent)>;
    // Sends the settings and acquires one page from the opened device. A null
    // picture with a reason on failure or cancel. Black-and-white pages have one
    // bit per pixel, grey pages 8 bits, colour pages 24 bits; the picture carries
    // the resolution scanned at.
    virtual QImage acquire(const ScanSettings &settings, const Progress &progress, QString *error) = 0;
};

// The system's scanners; a scanner without devices where the system has no
// scanner service.
std::unique_ptr<Scanner> createSystemScanner();
// True when the program was built with the system's scanner service.
bool systemScannerSupported();

// A stand-in device: it hands out the queued pages (converted to the pixel type
// asked for) and records the settings it was sent.
class FakeScanner : public Scanner {
public:
    QStringList names{QStringLiteral("Testscanner")};
    ScannerValues values;
    QList<QImage> pages;      // handed out first to last
    bool failValues = false;  // readValues fails
    QList<ScanSettings> sent;

    QStringList sources() override { return names; }
    bool selectSource(int index, QString *error) override;
    int selectedSource() const override { return m_selected; }
    bool readValues(ScannerValues &out, QString *error) override;
    QImage acquire(const ScanSettings &settings, const Progress &progress, QString *error) override;

private:
    int m_selected = -1;
};

// A page in the pixel type asked for: one bit, 8-bit grey or 24-bit colour.
QImage toScanPixelType(const QImage &page, ScanPixelType type);

}  // namespace os
