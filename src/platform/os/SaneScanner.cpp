/*
 * Scans pages through the SANE library behind the Scanner interface. The constructor starts the
 * library, sources() lists the devices once, selectSource() opens one by its index in that list,
 * and readValues() and acquire() work on the open handle and fail without one. Small helpers look
 * options up by name and fit numbers to what the device allows before sending them. acquire()
 * sends the settings, gathers the frames into one QImage and converts it afterwards when the
 * device could not be set to black and white. The handle and the selected index are set and
 * cleared together.
 */
#include "platform/os/SaneScanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QByteArray>
#include <QString>

#include <cmath>
#include <csignal>
#include <cstring>

namespace os {

namespace {

QString statusText(SANE_Status status)
{
    return QString::fromLocal8Bit(sane_strstatus(status));
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// One numeric option of an open device.
struct Option {
    SANE_Int index = -1;
    // Belongs to the backend and is not freed here; null marks an option the device does not have.
    const SANE_Option_Descriptor *descriptor = nullptr;
    bool exists() const { return descriptor != nullptr; }
    // Exactly one word: an option holding an array of words would overrun the single SANE_Word
    // that getNumber() and setNumber() pass.
    bool numeric() const
    {
        return exists() && (descriptor->type == SANE_TYPE_INT || descriptor->type == SANE_TYPE_FIXED) &&
               descriptor->size == SANE_Int(sizeof(SANE_Word));
    }
    bool settable() const
    {
        return exists() && SANE_OPTION_IS_ACTIVE(descriptor->cap) && SANE_OPTION_IS_SETTABLE(descriptor->cap);
    }
    double fromWord(SANE_Word w) const { return descriptor->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w); }
    // SANE_Fixed has 16 fraction bits, so 1.5 becomes 98304; for an integer option 149.6 is
    // rounded to 150.
    SANE_Word toWord(double v) const
    {
        return descriptor->type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(std::lround(v));
    }
};

Option findOption(SANE_Handle h, const char *name)
{
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included, so the search runs from 1 to count -
    // 1.
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return {};
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (d && d->name && std::strcmp(d->name, name) == 0)
            return {i, d};
    }
    return {};
}

// The allowed value nearest to v.
double constrain(const Option &o, double v)
{
    const SANE_Option_Descriptor *d = o.descriptor;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        const double lo = o.fromWord(d->constraint.range->min);
        const double hi = o.fromWord(d->constraint.range->max);
        return qBound(lo, v, hi);
    }
    // Element 0 is the number of values, which follow from 1. For 75, 150 and 300, a wish of 200
    // gives 150; on a tie such as 225 the earlier entry, 150, stays.
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list && d->constraint.word_list[0] > 0) {
        double best = o.fromWord(d->constraint.word_list[1]);
        for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i) {
            const double c = o.fromWord(d->constraint.word_list[i]);
            if (std::abs(c - v) < std::abs(best - v))
                best = c;
        }
        return best;
    }
    return v;
}

// False when the option is missing, inactive, not a single number or refused. acquire() ignores
// this for most settings, so a device without them still scans.
bool setNumber(SANE_Handle h, const char *name, double v)
{
    const Option o = findOption(h, name);
    if (!o.numeric() || !o.settable())
        return false;
    SANE_Word w = o.toWord(constrain(o, v));
    return sane_control_option(h, o.index, SANE_ACTION_SET_VALUE, &w, nullptr) == SANE_STATUS_GOOD;
}

// Leaves v untouched on failure; acquire() relies on that to keep the requested resolution as its
// fallback.
bool getNumber(SANE_Handle h, const Option &o, double &v)
{
    if (!o.numeric())
        return false;
    SANE_Word w = 0;
    if (sane_control_option(h, o.index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
        return false;
    v = o.fromWord(w);
    return true;
}

QStringList stringList(const Option &o)
{
    QStringList result;
    if (o.exists() && o.descriptor->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const *s = o.descriptor->constraint.string_list; s && *s; ++s)
            result << QString::fromLatin1(*s);
    return result;
}

bool setString(SANE_Handle h, const char *name, const QString &value)
{
    const Option o = findOption(h, name);
    if (!o.exists() || o.descriptor->type != SANE_TYPE_STRING || !o.settable())
        return false;
    QByteArray buffer = value.toLatin1();
    // The backend may use as many bytes as the descriptor's size, so a shorter value is padded
    // with zeros: "Gray" for a size of 10 is sent as 10 bytes. The extra byte keeps the
    // terminator.
    buffer.resize(qMax<qsizetype>(buffer.size() + 1, o.descriptor->size), '\0');
    return sane_control_option(h, o.index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) == SANE_STATUS_GOOD;
}

// Asks for exactly this value, where setNumber() would take the nearest. With the depths 8 and 16,
// a wish for 1 would end as 8 and count as success, and the page would not be converted to black
// and white.
bool wordAllowed(const Option &o, SANE_Word w)
{
    if (!o.numeric())
        return false;
    const SANE_Option_Descriptor *d = o.descriptor;
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
            if (d->constraint.word_list[i] == w)
                return true;
        return false;
    }
    return constrain(o, o.fromWord(w)) == o.fromWord(w);
}

// Picks the scan mode for the pixel type. Black and white prefers the device's
// line-art mode, then grey at one bit; false when the page must be converted here.
bool setPixelType(SANE_Handle h, ScanPixelType type)
{
    const QStringList modes = stringList(findOption(h, SANE_NAME_SCAN_MODE));
    // The order of the names is the order of preference. The result is the device's own spelling,
    // because that is what goes back to it.
    auto pick = [&](std::initializer_list<const char *> names) -> QString {
        for (const char *n : names)
            for (const QString &m : modes)
                if (m.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                    return m;
        return QString();
    };
    const QString grey = pick({SANE_VALUE_SCAN_MODE_GRAY, "Grey", "Grayscale", "Gray8"});
    const QString colour = pick({SANE_VALUE_SCAN_MODE_COLOR, "Colour", "Color24"});
    const QString lineart = pick({SANE_VALUE_SCAN_MODE_LINEART, "Binary", "BW", "Black & White"});
    switch (type) {
    case ScanPixelType::BlackWhite:
        if (!lineart.isEmpty())
            return setString(h, SANE_NAME_SCAN_MODE, lineart);
        if (!grey.isEmpty())
            setString(h, SANE_NAME_SCAN_MODE, grey);
        // Looked up only after the mode was set, since a backend may change its other options with
        // the mode.
        if (wordAllowed(findOption(h, SANE_NAME_BIT_DEPTH), 1))
            return setNumber(h, SANE_NAME_BIT_DEPTH, 1);
        return false;
    case ScanPixelType::Grey:
        if (!grey.isEmpty())
            setString(h, SANE_NAME_SCAN_MODE, grey);
        break;
    case ScanPixelType::Colour:
        if (!colour.isEmpty())
            setString(h, SANE_NAME_SCAN_MODE, colour);
        break;
    }
    // Where 8 bits are not on offer the depth stays as it is; sample() brings the other depths to
    // 8 bits.
    if (wordAllowed(findOption(h, SANE_NAME_BIT_DEPTH), 8))
        setNumber(h, SANE_NAME_BIT_DEPTH, 8);
    return true;
}

// Sample i of a line of the given depth, scaled to 0..255.
inline int sample(const uchar *line, int i, int depth)
{
    switch (depth) {
    case 16: {
        // Copied rather than read through a cast pointer, as the line need not be aligned for
        // 16-bit access. The samples come in the machine's byte order; the high byte is kept, so
        // 65535 gives 255.
        quint16 v;
        std::memcpy(&v, line + 2 * i, 2);
        return v >> 8;
    }
    case 8:
        return line[i];
    // The leftmost pixel is the highest bit: i = 10 reads bit 5 of byte 1.
    default:  // 1 bit: 1 is black
        return (line[i >> 3] >> (7 - (i & 7))) & 1 ? 0 : 255;
    }
}

}  // namespace

SaneScanner::SaneScanner()
{
    // Backends read pages in a thread that writes into a pipe; cancelling a scan
    // closes the pipe, and the default action of SIGPIPE would end the program.
    std::signal(SIGPIPE, SIG_IGN);
    SANE_Int version = 0;
    // When this fails, sources() stays empty, so no device can be selected, and the destructor
    // leaves out sane_exit().
    m_initialised = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

SaneScanner::~SaneScanner()
{
    // The device is closed before sane_exit(), after which its handle would no longer be valid.
    close();
    if (m_initialised)
        sane_exit();
}

void SaneScanner::close()
{
    if (m_handle)
        sane_close(static_cast<SANE_Handle>(m_handle));
    m_handle = nullptr;
    m_selected = -1;
}

QStringList SaneScanner::sources()
{
    if (m_initialised && !m_listed) {
        // Set before the query, so a failed one is not repeated; devices connected later do not
        // appear in this object.
        m_listed = true;
        const SANE_Device **devices = nullptr;
        if (sane_get_devices(&devices, SANE_FALSE) == SANE_STATUS_GOOD && devices) {
            for (const SANE_Device **d = devices; *d; ++d) {
                const QString name = QString::fromLocal8Bit((*d)->name);
                const QString title = (QString::fromLocal8Bit((*d)->vendor) + QLatin1Char(' ') +
                                       QString::fromLocal8Bit((*d)->model))
                                          .simplified();
                // Both lists grow together: an index into the titles shown is also the index of
                // the name to open.
                m_names << name;
                m_titles << (title.isEmpty() ? name : title + QStringLiteral(" (") + name + QLatin1Char(')'));
            }
        }
    }
    return m_titles;
}

bool SaneScanner::selectSource(int index, QString *error)
{
    sources();
    if (index == m_selected && m_handle)
        return true;
    // The old device is let go before the new one is tried, so a bad index or a failed opening
    // leaves none selected.
    close();
    if (index < 0 || index >= m_names.size()) {
        setError(error, QStringLiteral("Kein Scanner ausgewählt."));
        return false;
    }
    SANE_Handle h = nullptr;
    const SANE_Status status = sane_open(m_names.at(index).toLocal8Bit().constData(), &h);
    if (status != SANE_STATUS_GOOD) {
        setError(error, statusText(status));
        return false;
    }
    m_handle = h;
    m_selected = index;
    return true;
}

bool SaneScanner::readValues(ScannerValues &values, QString *error)
{
    if (!m_handle) {
        setError(error, QStringLiteral("Kein Scanner ausgewählt."));
        return false;
    }
    auto h = static_cast<SANE_Handle>(m_handle);
    auto read = [h](const char *name, ScanValue &v) {
        // Reset first, so an option the device lacks reports available false. Without a range
        // constraint the default limits 0 and 255 stay.
        v = ScanValue();
        const Option o = findOption(h, name);
        if (!o.numeric() || !getNumber(h, o, v.value))
            return;
        v.available = true;
        if (o.descriptor->constraint_type == SANE_CONSTRAINT_RANGE && o.descriptor->constraint.range) {
            v.minimum = o.fromWord(o.descriptor->constraint.range->min);
            v.maximum = o.fromWord(o.descriptor->constraint.range->max);
        }
    };
    read(SANE_NAME_THRESHOLD, values.threshold);
    read(SANE_NAME_BRIGHTNESS, values.brightness);
    read(SANE_NAME_CONTRAST, values.contrast);
    return true;
}

QImage SaneScanner::acquire(const ScanSettings &settings, const Progress &progress, QString *error)
{
    if (!m_handle) {
        setError(error, QStringLiteral("Kein Scanner ausgewählt."));
        return QImage();
    }
    auto h = static_cast<SANE_Handle>(m_handle);
    // Devices offer one common resolution or one for each direction; all three are tried and
    // missing ones are skipped.
    setNumber(h, SANE_NAME_SCAN_RESOLUTION, settings.resolution);
    setNumber(h, SANE_NAME_SCAN_X_RESOLUTION, settings.resolution);
    setNumber(h, SANE_NAME_SCAN_Y_RESOLUTION, settings.resolution);
    const bool deviceMode = setPixelType(h, settings.pixelType);
    // Sent after the mode, because options such as the threshold may be active only in some modes,
    // and setNumber() skips inactive ones.
    setNumber(h, SANE_NAME_THRESHOLD, settings.threshold);
    setNumber(h, SANE_NAME_BRIGHTNESS, settings.brightness);
    setNumber(h, SANE_NAME_CONTRAST, settings.contrast);
    double dpi = settings.resolution;
    // The device may have taken another resolution than the one asked for; the value read back is
    // what the picture will carry.
    getNumber(h, findOption(h, SANE_NAME_SCAN_RESOLUTION), dpi);

    // Frames arrive one after the other (three for a three-pass colour scanner).
    QImage page;
    int width = 0, height = 0;
    bool last = false;
    bool cancelled = false;
    while (!last) {
        SANE_Status status = sane_start(h);
        if (status != SANE_STATUS_GOOD) {
            sane_cancel(h);
            setError(error, statusText(status));
            return QImage();
        }
        // Asked after sane_start(), when the parameters describe the frame really being sent and
        // are no longer an estimate.
        SANE_Parameters p;
        status = sane_get_parameters(h, &p);
        if (status != SANE_STATUS_GOOD || p.bytes_per_line <= 0 || p.pixels_per_line <= 0 ||
            !(p.depth == 1 || p.depth == 8 || p.depth == 16)) {
            sane_cancel(h);
            setError(error, status != SANE_STATUS_GOOD ? statusText(status)
                                                       : QStringLiteral("Der Scanner liefert ein unbekanntes Bildformat."));
            return QImage();
        }
        last = p.last_frame;
        // A device that does not know the page length reports no positive line count. Then nothing
        // is reserved, and progress is not called while reading, so the page cannot be cancelled.
        const qint64 expected = p.lines > 0 ? qint64(p.bytes_per_line) * p.lines : 0;
        QByteArray data;
        if (expected > 0)
            data.reserve(expected);
        QByteArray buffer(64 * 1024, '\0');
        while (true) {
            SANE_Int n = 0;
            status = sane_read(h, reinterpret_cast<SANE_Byte *>(buffer.data()), SANE_Int(buffer.size()), &n);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD) {
                sane_cancel(h);
                setError(error, statusText(status));
                return QImage();
            }
            // A cancelled page is read to its end and dropped: backends end their reader
            // thread asynchronously, and one ended while it still writes (into a pipe just
            // closed) can die inside the C library's allocator and never be joined.
            if (cancelled)
                continue;
            data.append(buffer.constData(), n);
            // Capped at 100 in case more arrives than announced. The share is that of the current
            // frame, so it starts again with the next frame of a three-pass scan.
            if (progress && expected > 0 && !progress(int(qMin<qint64>(100, data.size() * 100 / expected)))) {
                cancelled = true;
                data.clear();
                data.squeeze();
            }
        }
        if (cancelled) {
            sane_cancel(h);
            setError(error, QStringLiteral("Abgebrochen."));
            return QImage();
        }
        // An incomplete last line is dropped: 1050 bytes at 100 a line give 10 lines.
        const int lines = int(data.size() / p.bytes_per_line);
        if (lines <= 0) {
            sane_cancel(h);
            setError(error, QStringLiteral("Der Scanner hat kein Bild geliefert."));
            return QImage();
        }
        // The first frame fixes the size and format of the page; later ones write into it.
        if (page.isNull()) {
            width = p.pixels_per_line;
            height = lines;
            if (p.format == SANE_FRAME_GRAY && p.depth == 1) {
                // Black first, as one-bit pictures are written to PDF and TIFF.
                page = QImage(width, height, QImage::Format_Mono);
                page.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
            } else {
                page = QImage(width, height, p.format == SANE_FRAME_GRAY ? QImage::Format_Grayscale8
                                                                         : QImage::Format_RGB888);
                page.fill(Qt::black);
            }
            if (page.isNull()) {
                sane_cancel(h);
                setError(error, QStringLiteral("Zu wenig Speicher für das Bild."));
                return QImage();
            }
        }
        // A later frame may have more or fewer lines than the first; this stays within both the
        // page and the data.
        const int rows = qMin(height, lines);
        for (int y = 0; y < rows; ++y) {
            // Steps by the device's line length, which may include padding; scanLine() applies the
            // picture's own.
            const auto *in = reinterpret_cast<const uchar *>(data.constData()) + qint64(y) * p.bytes_per_line;
            uchar *out = page.scanLine(y);
            switch (p.format) {
            case SANE_FRAME_GRAY:
                if (p.depth == 1) {
                    // The device sends a set bit for black: inverted for the black-first table.
                    for (int i = 0; i < (width + 7) / 8; ++i)
                        out[i] = uchar(~in[i]);
                }
                else
                    for (int x = 0; x < width; ++x)
                        out[x] = uchar(sample(in, x, p.depth));
                break;
            case SANE_FRAME_RGB:
                for (int x = 0; x < 3 * width; ++x)
                    out[x] = uchar(sample(in, x, p.depth));
                break;
            case SANE_FRAME_RED:
            case SANE_FRAME_GREEN:
            case SANE_FRAME_BLUE: {
                // The three constants follow one another, giving 0, 1 and 2: green of pixel 5 goes
                // to byte 16.
                const int channel = p.format - SANE_FRAME_RED;
                for (int x = 0; x < width; ++x)
                    out[3 * x + channel] = uchar(sample(in, x, p.depth));
                break;
            }
            }
        }
    }
    // SANE needs this after a complete page too, before the device takes new settings or another
    // scan.
    sane_cancel(h);
    if (!deviceMode)
        page = toScanPixelType(page, settings.pixelType);
    // An inch is 0.0254 m, so 300 dpi become 11811 dots per metre.
    const int dpm = int(std::lround(dpi / 0.0254));
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    // The answer is ignored, as the page is already complete.
    if (progress)
        progress(100);
    return page;
}

}  // namespace os
