/*
 * Chooses the scanner implementation at build time and holds the parts that need no device. With
 * KV_HAVE_SANE the factory makes a SaneScanner, otherwise one that lists no devices and refuses
 * every request. The pixel conversion serves both the SANE path and FakeScanner, which plays back
 * queued pages.
 */
#include "platform/os/Scanner.h"

#ifdef KV_HAVE_SANE
#include "platform/os/SaneScanner.h"
#endif

namespace os {

Scanner::~Scanner() = default;

namespace {

// Stands in where the system has no scanner service: no devices.
class NoScanner : public Scanner {
public:
    QStringList sources() override { return {}; }
    bool selectSource(int, QString *error) override
    {
        if (error)
            *error = QStringLiteral("Kein Scanner vorhanden.");
        return false;
    }
    int selectedSource() const override { return -1; }
    // Borrows the refusal of selectSource() for its message and its false.
    bool readValues(ScannerValues &, QString *error) override { return selectSource(0, error); }
    QImage acquire(const ScanSettings &, const Progress &, QString *error) override
    {
        selectSource(0, error);
        return QImage();
    }
};

}  // namespace

std::unique_ptr<Scanner> createSystemScanner()
{
#ifdef KV_HAVE_SANE
    return std::make_unique<SaneScanner>();
#else
    return std::make_unique<NoScanner>();
#endif
}

bool systemScannerSupported()
{
#ifdef KV_HAVE_SANE
    return true;
#else
    return false;
#endif
}

QImage toScanPixelType(const QImage &page, ScanPixelType type)
{
    switch (type) {
    case ScanPixelType::BlackWhite:
        // A plain cut between dark and light, without a dither pattern.
        return page.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    case ScanPixelType::Grey:
        return page.convertToFormat(QImage::Format_Grayscale8);
    case ScanPixelType::Colour:
        break;
    }
    return page.convertToFormat(QImage::Format_RGB888);
}

bool FakeScanner::selectSource(int index, QString *error)
{
    // A bad index keeps the earlier selection, whereas SaneScanner closes its device.
    if (index < 0 || index >= names.size()) {
        if (error)
            *error = QStringLiteral("Kein Scanner ausgewählt.");
        return false;
    }
    m_selected = index;
    return true;
}

bool FakeScanner::readValues(ScannerValues &out, QString *error)
{
    if (failValues || m_selected < 0) {
        if (error)
            *error = QStringLiteral("Der Scanner antwortet nicht.");
        return false;
    }
    out = values;
    return true;
}

QImage FakeScanner::acquire(const ScanSettings &settings, const Progress &progress, QString *error)
{
    // Recorded before the checks, so failed and cancelled attempts are listed too.
    sent << settings;
    if (m_selected < 0 || pages.isEmpty()) {
        if (error)
            *error = QStringLiteral("Kein Papier im Scanner.");
        return QImage();
    }
    for (int percent : {0, 50, 100}) {
        // A cancel comes before takeFirst(), so the page stays queued for the next attempt.
        if (progress && !progress(percent)) {
            if (error)
                *error = QStringLiteral("Abgebrochen.");
            return QImage();
        }
    }
    QImage page = toScanPixelType(pages.takeFirst(), settings.pixelType);
    // 150 dpi become 5906 dots per metre.
    const int dpm = qRound(settings.resolution / 0.0254);
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    return page;
}

}  // namespace os
