/*
 * Shows a pupil's scanned pages one at a time, lets the user crop, turn and recolour them, and
 * stores them together as one PDF or TIF document. The functions in ScanBild take a page and
 * return a changed one without knowing the window. FScanPages holds what will be stored, while
 * TScanView holds the page on view with its undo list, so a change goes through operation() into
 * the view and then through storeBack() into the list. Saving needs scanned pages: btSaveClick()
 * writes them to a temporary file, hands it to the document service and removes it again.
 */
#include "lists/documents/fDokumentScan.h"

#include "core/ZLProg.h"
#include "lists/documents/ZLDokument.h"
#include "lists/documents/fScan.h"
#include "platform/formats/Tiff.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/Scanner.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/PrinterFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <optional>

namespace {

// The hourglass while an operation runs.
struct Sanduhr {
    // Qt keeps override cursors on a stack, so nested objects are fine as long as each push has
    // its pop; the destructor sees to that on early returns too.
    Sanduhr() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Sanduhr() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time for one override, so copying is ruled out.
    Sanduhr(const Sanduhr &) = delete;
    Sanduhr &operator=(const Sanduhr &) = delete;
};

// Goes by the storage depth, not the content: a page holding just black and white in an eight-bit
// format does not count as black-and-white here.
bool istSchwarzWeiss(const QImage &image)
{
    return image.depth() == 1;
}

// For colour formats Qt looks at the pixels, so a page stored as RGB whose pixels are all grey
// also counts as grey.
bool istGrau(const QImage &image)
{
    return image.isGrayscale();
}

// Keeps the kind of page: black-and-white pages go back to one bit, grey pages to grey.
QImage wieVorher(const QImage &result, const QImage &vorher)
{
    QImage r;
    // Depth is asked first, then grey. ThresholdDither cuts at a fixed level instead of scattering
    // dots, which keeps letters solid on one-bit pages.
    if (istSchwarzWeiss(vorher))
        r = result.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    else if (istGrau(vorher))
        r = result.convertToFormat(QImage::Format_Grayscale8);
    else
        r = result.convertToFormat(QImage::Format_RGB888);
    // An image built afresh, such as the white background in Drehen(), lacks the scan resolution.
    // PdfSchreiben() derives the printed size from it, so 2480 pixels must stay 300 dpi to come
    // out about 21 cm wide.
    r.setDotsPerMeterX(vorher.dotsPerMeterX());
    r.setDotsPerMeterY(vorher.dotsPerMeterY());
    return r;
}

// Applies a table per channel (r, g, b) to every pixel.
QImage tabellen(const QImage &image, const std::array<std::array<uchar, 256>, 3> &t)
{
    // RGB888 stores three bytes per pixel, hence the 3 * x + c below. The conversion gives one
    // layout for every kind of page, and writing to work leaves the caller's image as it was.
    QImage work = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < work.height(); ++y) {
        uchar *line = work.scanLine(y);
        for (int x = 0; x < work.width(); ++x)
            for (int c = 0; c < 3; ++c)
                line[3 * x + c] = t[c][line[3 * x + c]];
    }
    // The tables worked on colour bytes; the original image tells which format and resolution the
    // result goes back to.
    return wieVorher(work, image);
}

// Builds the table of a straight line, faktor * i + versatz, rounded and held within 0..255.
// gerade(1, 0) maps every value to itself and serves as the "change nothing" table.
std::array<uchar, 256> gerade(double faktor, double versatz)
{
    // Working the 256 values out once spares the rounding and limiting for each pixel of a page
    // with millions of them.
    std::array<uchar, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = uchar(qBound(0.0, std::round(i * faktor + versatz), 255.0));
    return t;
}

// Histograms of r, g, b and brightness.
std::array<std::array<qint64, 256>, 4> histogramme(const QImage &image)
{
    // The braces set every counter to zero. Index 0 to 2 are the colour channels and 3 is
    // brightness; callers rely on that order.
    std::array<std::array<qint64, 256>, 4> h{};
    const QImage work = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < work.height(); ++y) {
        const uchar *line = work.constScanLine(y);
        for (int x = 0; x < work.width(); ++x) {
            const uchar r = line[3 * x], g = line[3 * x + 1], b = line[3 * x + 2];
            ++h[0][r];
            ++h[1][g];
            ++h[2][b];
            // qGray weights green most and blue least. For a grey pixel it returns the common
            // value, so a grey page has four equal histograms.
            ++h[3][qGray(r, g, b)];
        }
    }
    return h;
}

// The lowest and highest value once the clip share is cut off at both ends.
std::pair<int, int> grenzen(const std::array<qint64, 256> &h, double clipPromille)
{
    qint64 total = 0;
    for (qint64 v : h)
        total += v;
    // The share is in thousandths: a page of 1,000,000 pixels with clipPromille 5 gives a cut of
    // 5000 pixels at each end.
    const qint64 cut = qint64(total * clipPromille / 1000.0);
    int lo = 0, hi = 255;
    // Moves up until the running count exceeds the cut, so a few stray dark pixels do not decide
    // the limit. Because of <=, empty values are passed over even with a cut of 0. The check lo <
    // 255 comes first and keeps the index inside the table.
    for (qint64 sum = 0; lo < 255 && (sum += h[lo]) <= cut;)
        ++lo;
    // The same from the bright end. On an image without pixels lo runs to 255 and hi to 0, which
    // strecken() recognises by hi <= lo.
    for (qint64 sum = 0; hi > 0 && (sum += h[hi]) <= cut;)
        --hi;
    return {lo, hi};
}

// Spreads the range lo..hi over 0..255. With lo 50 and hi 200 the factor is 1.7 and the offset
// -85, so 50 becomes 0, 100 becomes 85 and 200 becomes 255; values outside are cut off by
// gerade().
std::array<uchar, 256> strecken(int lo, int hi)
{
    // A page of one single value, or none, has no range to spread; the identity table avoids
    // dividing by zero.
    if (hi <= lo)
        return gerade(1, 0);
    return gerade(255.0 / (hi - lo), -255.0 * lo / (hi - lo));
}

}  // namespace

namespace ScanBild {

QImage Freistellen(const QImage &image, const QRect &area)
{
    // The area may be drawn in any direction and reach past the page: it is normalised and cut to
    // the page first. If nothing is left, the page comes back whole instead of as a null image.
    const QRect r = area.normalized() & image.rect();
    return r.isEmpty() ? image : image.copy(r);
}

QImage Drehen(const QImage &image, double angle)
{
    // Whole turns drop out, so 450 becomes 90 and 360 becomes 0, which returns the page untouched
    // and without a loss from resampling.
    const double a = std::fmod(angle, 360.0);
    if (a == 0 || image.isNull())
        return image;
    // Right angles just move pixels, so a one-bit page can stay as it is. At other angles it is
    // turned in grey, because smoothing needs levels between black and white; wieVorher() then
    // cuts the result back to one bit.
    const bool rechterWinkel = std::fmod(a, 90.0) == 0;
    QImage source = rechterWinkel || !istSchwarzWeiss(image) ? image : image.convertToFormat(QImage::Format_Grayscale8);
    QTransform t;
    t.rotate(a);
    QImage turned = source.transformed(t, Qt::SmoothTransformation);
    // At slanted angles the corners around the turned page are transparent. They are laid on white
    // here, since dropping the alpha channel would otherwise leave them dark.
    if (turned.hasAlphaChannel()) {
        QImage flat(turned.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, turned);
        p.end();
        turned = flat;
    }
    // Takes the format and resolution from the original page, not from the grey copy or the new
    // white background, which does not carry the resolution.
    return wieVorher(turned, image);
}

// Exactly one direction is flipped per call: vertikal swaps top and bottom, otherwise left and
// right are swapped.
QImage Spiegeln(const QImage &image, bool vertikal)
{
    return image.mirrored(!vertikal, vertikal);
}

QImage FarbenAendern(const QImage &image, int helligkeit, int kontrast, int saettigung)
{
    QImage work = image.convertToFormat(QImage::Format_RGB888);
    // The sliders' -100..100 become factors from 0 to 2, with 1 at the middle, and a brightness
    // offset of -255..255. Values beyond the range are limited first.
    const double k = (100.0 + qBound(-100, kontrast, 100)) / 100.0;
    const double s = (100.0 + qBound(-100, saettigung, 100)) / 100.0;
    const double h = qBound(-100, helligkeit, 100) * 2.55;
    for (int y = 0; y < work.height(); ++y) {
        uchar *line = work.scanLine(y);
        for (int x = 0; x < work.width(); ++x) {
            uchar *p = line + 3 * x;
            // Taken before the channel loop, because that loop overwrites the bytes the grey value
            // comes from.
            const double grau = qGray(p[0], p[1], p[2]);
            for (int c = 0; c < 3; ++c) {
                // With saettigung at -100 the factor is 0 and all three channels fall onto the
                // grey value. For a grey pixel of 100 with contrast 50 and brightness 10 the steps
                // give (100 - 127.5) * 1.5 + 127.5 + 25.5 = 111.75, stored as 112.
                double v = grau + (p[c] - grau) * s;  // saturation around the pixel's grey
                v = (v - 127.5) * k + 127.5 + h;      // contrast around the middle, then brightness
                p[c] = uchar(qBound(0.0, std::round(v), 255.0));
            }
        }
    }
    // On a black-and-white page the result is cut back to one bit, so moderate slider values leave
    // it unchanged: white lowered by 40 becomes 153 and is white again.
    return wieVorher(work, image);
}

QImage Weissabgleich(const QImage &image)
{
    // The lightest parts (the paper) become neutral white: each channel is scaled
    // so that its brightest half per cent reaches 255.
    const auto h = histogramme(image);
    std::array<std::array<uchar, 256>, 3> t{};
    for (int c = 0; c < 3; ++c) {
        // Of the two limits just the upper one is used, so dark values are scaled but not shifted.
        // If it is 204 for blue, the factor is 1.25 and a blue of 100 becomes 125.
        const int hell = grenzen(h[c], 5).second;
        // A channel that is zero throughout gives 0 here, and so does an empty image; such a
        // channel keeps its values instead of being divided by zero.
        t[c] = hell > 0 ? gerade(255.0 / hell, 0) : gerade(1, 0);
    }
    return tabellen(image, t);
}

// Spreads contrast by the brightness histogram and applies one table to the three channels, so
// grey stays grey and tints are not corrected, unlike in Verbesserung2().
QImage Verbesserung1(const QImage &image, double clipPromille)
{
    const auto h = histogramme(image);
    const auto [lo, hi] = grenzen(h[3], clipPromille);
    const auto t = strecken(lo, hi);
    return tabellen(image, {t, t, t});
}

// Spreads each channel by its own limits. That evens out a colour cast as well as contrast, but
// can shift the hues of a page that is meant to be mostly one colour.
QImage Verbesserung2(const QImage &image, double clipPromille)
{
    const auto h = histogramme(image);
    std::array<std::array<uchar, 256>, 3> t{};
    for (int c = 0; c < 3; ++c) {
        const auto [lo, hi] = grenzen(h[c], clipPromille);
        t[c] = strecken(lo, hi);
    }
    return tabellen(image, t);
}

// Moves the average brightness part of the way to the middle with a gamma curve. Black and white
// stay where they are, so unlike the two stretching methods nothing is clipped.
QImage Verbesserung3(const QImage &image, double staerke)
{
    const auto h = histogramme(image);
    qint64 n = 0, summe = 0;
    for (int i = 0; i < 256; ++i) {
        n += h[3][i];
        summe += h[3][i] * i;
    }
    // Only an image without pixels gets here; the mean below would divide by zero.
    if (n == 0)
        return image;
    // The mean is kept off 0 and 1, because the logarithm of 0 is infinite and that of 1 is 0,
    // which would then be the divisor.
    const double mittel = qBound(0.02, summe / double(n) / 255.0, 0.98);
    const double ziel = mittel + (0.5 - mittel) * qBound(0.0, staerke, 1.0);
    // Solves mittel ^ gamma = ziel. A mean of 0.25 with strength 0.35 gives a target of 0.3375 and
    // a gamma of about 0.78, so a value of 64 rises to 86. Above the middle gamma exceeds 1 and
    // the page gets darker.
    const double gamma = std::log(ziel) / std::log(mittel);
    std::array<uchar, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = uchar(qBound(0.0, std::round(255.0 * std::pow(i / 255.0, gamma)), 255.0));
    return tabellen(image, {t, t, t});
}

// Otsu's method: tries every split of the brightness histogram and takes the one whose dark and
// bright groups lie furthest apart, weighted by their sizes. The returned value is the first one
// that counts as white.
int OtsuSchwelle(const QImage &image)
{
    const auto h = histogramme(image)[3];
    qint64 total = 0;
    double summe = 0;
    for (int i = 0; i < 256; ++i) {
        total += h[i];
        summe += double(i) * h[i];
    }
    // Starting below zero lets the first valid split win whatever its variance is.
    double summeB = 0, besteVarianz = -1;
    qint64 wB = 0;
    int schwelle = 128;
    for (int t = 0; t < 256; ++t) {
        wB += h[t];
        // No pixel is this dark yet; the mean of the dark group would divide by zero.
        if (wB == 0)
            continue;
        const qint64 wF = total - wB;
        // The bright group is empty from here on, so no further split exists. A page of one single
        // value leaves at this point with the preset 128.
        if (wF == 0)
            break;
        summeB += double(t) * h[t];
        const double mB = summeB / wB, mF = (summe - summeB) / wF;
        const double varianz = double(wB) * double(wF) * (mB - mF) * (mB - mF);
        // Strictly greater keeps the first of equal splits. A page with just the values 50 and 200
        // has the same variance for t from 50 to 199, and the result is 51.
        if (varianz > besteVarianz) {
            besteVarianz = varianz;
            schwelle = t + 1;  // values below are black
        }
    }
    return schwelle;
}

QImage SchwarzWeiss(const QImage &image)
{
    // Already one bit: the page keeps its own colour table, and computing a threshold again would
    // gain nothing.
    if (istSchwarzWeiss(image))
        return image;
    const int schwelle = OtsuSchwelle(image);
    const QImage grau = image.convertToFormat(QImage::Format_Grayscale8);
    QImage bw(image.size(), QImage::Format_Mono);
    // Index 0 is white here, so fill(0) gives a blank page and the loop sets nothing but the black
    // pixels. SchwarzZuerst() turns this order round for the PDF.
    bw.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    bw.fill(0);
    for (int y = 0; y < grau.height(); ++y) {
        const uchar *in = grau.constScanLine(y);
        for (int x = 0; x < grau.width(); ++x)
            if (in[x] < schwelle)
                bw.setPixel(x, y, 1);
    }
    // The new image starts without the scan's resolution, which the PDF needs for the page size.
    bw.setDotsPerMeterX(image.dotsPerMeterX());
    bw.setDotsPerMeterY(image.dotsPerMeterY());
    return bw;
}

// Reduces the page to about n colours and hides the coarse steps with an ordered dither. Fewer
// than two colours leaves the page unchanged, which also keeps the step size below from dividing
// by zero.
QImage FarbenReduzieren(const QImage &image, int n)
{
    if (n < 2 || image.isNull())
        return image;
    // Grey pages and fewer than eight colours: grey levels; otherwise levels per channel.
    const bool grau = istGrau(image) || n < 8;
    int stufen = grau ? qMin(n, 256) : 2;
    // Finds the largest number of levels per channel whose cube still fits n. For 64 it goes from
    // 2 to 4, as 4 * 4 * 4 = 64 fits and 125 does not; for 8 it stays at 2.
    while (!grau && stufen < 256 && (stufen + 1) * (stufen + 1) * (stufen + 1) <= n)
        ++stufen;
    // Holds 0 to 15 once each, spread so that neighbouring cells differ strongly; the pattern
    // repeats every four pixels in both directions.
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const double schritt = 255.0 / (stufen - 1);
    auto quant = [&](int v, int x, int y) {
        // Shifts the rounding by just under half a step either way, depending on the position.
        // With two levels a value of 64 lands at 0.751 + d, which reaches 1 in the cells 12 to 15,
        // so a quarter of the pixels turn white and the area still looks dark grey.
        const double d = (bayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
        const int stufe = int(std::floor(v / schritt + 0.5 + d));
        return uchar(qBound(0, int(std::round(qBound(0, stufe, stufen - 1) * schritt)), 255));
    };
    // One byte per pixel for grey and three for colour; kanaele below has to match this choice, as
    // it is the step within the line.
    QImage work = image.convertToFormat(grau ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const int kanaele = grau ? 1 : 3;
    for (int y = 0; y < work.height(); ++y) {
        uchar *line = work.scanLine(y);
        for (int x = 0; x < work.width(); ++x)
            for (int c = 0; c < kanaele; ++c)
                line[kanaele * x + c] = quant(line[kanaele * x + c], x, y);
    }
    if (n == 2)
        return wieVorher(work, QImage(1, 1, QImage::Format_Mono));
    return work;
}

QImage Schaerfen(const QImage &image, int intensitaet)
{
    // One-bit pages have no softer edges to work on, and an image under three pixels in either
    // direction has no inner pixel.
    if (istSchwarzWeiss(image) || image.width() < 3 || image.height() < 3)
        return image;
    const double k = intensitaet / 40.0;
    const QImage src = image.convertToFormat(QImage::Format_RGB888);
    // Reading from src and writing to out keeps already sharpened neighbours out of the sum. It
    // also leaves the one-pixel border, which lacks neighbours, at its old values.
    QImage out = src;
    for (int y = 1; y < src.height() - 1; ++y) {
        const uchar *oben = src.constScanLine(y - 1), *mitte = src.constScanLine(y), *unten = src.constScanLine(y + 1);
        uchar *ziel = out.scanLine(y);
        for (int x = 1; x < src.width() - 1; ++x)
            for (int c = 0; c < 3; ++c) {
                const int i = 3 * x + c;
                // The difference from the four direct neighbours, zero on an even area. With a
                // centre of 100, neighbours of 120 and intensity 10 it is -80, and a quarter of it
                // takes the centre down to 80.
                const double kante = 4.0 * mitte[i] - oben[i] - unten[i] - mitte[i - 3] - mitte[i + 3];
                ziel[i] = uchar(qBound(0.0, std::round(mitte[i] + k * kante), 255.0));
            }
    }
    return wieVorher(out, image);
}

// Cuts off the margins whose colour matches the top left pixel within toleranz per channel. With a
// background of 250 and a tolerance of 10, values from 240 upwards count as margin.
QImage AutoFreistellen(const QImage &image, int toleranz)
{
    if (image.isNull())
        return image;
    const QImage work = image.convertToFormat(QImage::Format_RGB32);
    const QRgb grund = work.pixel(0, 0);
    auto gleich = [&](int x, int y) {
        const QRgb p = work.pixel(x, y);
        return std::abs(qRed(p) - qRed(grund)) <= toleranz && std::abs(qGreen(p) - qGreen(grund)) <= toleranz &&
               std::abs(qBlue(p) - qBlue(grund)) <= toleranz;
    };
    auto zeileLeer = [&](int y) {
        for (int x = 0; x < work.width(); ++x)
            if (!gleich(x, y))
                return false;
        return true;
    };
    auto spalteLeer = [&](int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            if (!gleich(x, y))
                return false;
        return true;
    };
    int top = 0, bottom = work.height() - 1;
    // Rows go first, from the top. If this loop passes the last row, the page is blank; otherwise
    // row top has content, which stops the loops that follow.
    while (top <= bottom && zeileLeer(top))
        ++top;
    if (top > bottom)
        return image;  // nothing but background: keep the page as it is
    while (bottom > top && zeileLeer(bottom))
        --bottom;
    int left = 0, right = work.width() - 1;
    // Columns are checked within the rows that remain, which spares the margins already found
    // empty.
    while (left < right && spalteLeer(left, top, bottom))
        ++left;
    while (right > left && spalteLeer(right, top, bottom))
        --right;
    // Both corner points belong to the rectangle, so the last row and column with content are
    // kept. The cut is made from the original image, which preserves its format.
    return image.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
}

// A one-bit page with black as colour 0: the PDF writer keeps only such a page as
// a lossless one-bit picture; any other colour table turns it into a JPEG in colour.
QImage SchwarzZuerst(const QImage &page)
{
    if (page.depth() != 1)
        return page;
    const QRgb schwarz = qRgb(0, 0, 0), weiss = qRgb(255, 255, 255);
    // Settles the bit order too, since one-bit images also exist with the lowest bit first.
    QImage m = page.convertToFormat(QImage::Format_Mono);
    const QList<QRgb> tabelle = m.colorTable();
    if (tabelle.size() == 2 && tabelle.at(0) == schwarz && tabelle.at(1) == weiss)
        return m;
    if (tabelle.size() == 2 && tabelle.at(0) == weiss && tabelle.at(1) == schwarz) {
        // Flipping the bits and then swapping the colour table below leaves the picture looking
        // the same; doing just one of the two would give a negative.
        m.invertPixels();
    } else {
        // Any other two colours: each pixel goes to the nearer of black and white.
        m = page.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Mono, {schwarz, weiss},
                                                                          Qt::ThresholdDither);
    }
    m.setColorTable({schwarz, weiss});
    m.setDotsPerMeterX(page.dotsPerMeterX());
    m.setDotsPerMeterY(page.dotsPerMeterY());
    return m;
}

// Writes the pages into one A4 portrait PDF, one per sheet from the top left corner. On failure it
// returns false and puts the reason in error, which may be null; an empty list is refused before
// the file is touched.
bool PdfSchreiben(const QString &path, const QList<QImage> &pages, const QString &creator, QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (pages.isEmpty())
        return fail(QStringLiteral("Keine Seite zum Schreiben."));
    os::PrivateFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The access rights are set before the first page is written, so the scan's content is not in
    // the file before that.
    os::makePrivateFile(file);
    {
        // The block ends painter and writer before commit(). The painter is declared after the
        // writer and so is destroyed first, also on the early returns.
        QPdfWriter writer(&file);
        writer.setCreator(creator);
        writer.setTitle(QString());
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("Die PDF-Datei kann nicht angelegt werden."));
        const QRectF seite(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
        for (int i = 0; i < pages.size(); ++i) {
            // Starting the painter already opens the first sheet; asking for a new one before page
            // 0 would leave a blank sheet in front.
            if (i > 0 && !writer.newPage())
                return fail(QStringLiteral("Die PDF-Datei kann nicht geschrieben werden."));
            const QImage page = SchwarzZuerst(pages.at(i));
            // The page at its scanned size, scaled down when larger than A4.
            const double dpiX = page.dotsPerMeterX() > 0 ? page.dotsPerMeterX() * 0.0254 : 150.0;
            const double dpiY = page.dotsPerMeterY() > 0 ? page.dotsPerMeterY() * 0.0254 : 150.0;
            // Pixels become writer dots at 300 per inch, and a page without a resolution is taken
            // as 150 dpi. A page 1700 pixels wide at 200 dpi gives 2550 dots, more than the
            // roughly 2480 of A4, and is scaled down with its proportions kept.
            QSizeF groesse(page.width() * writer.resolution() / dpiX, page.height() * writer.resolution() / dpiY);
            if (groesse.width() > seite.width() || groesse.height() > seite.height())
                groesse.scale(seite.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(QPointF(0, 0), groesse), page);
        }
        painter.end();
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

}  // namespace ScanBild

// ---- the view

TScanView::TScanView(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ImageEnView1"));
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    FCanvas = new QWidget;
    FCanvas->setObjectName(QStringLiteral("ImageEnCanvas"));
    // The canvas is a plain widget; eventFilter() does its painting and mouse handling.
    FCanvas->installEventFilter(this);
    // Without tracking, move events arrive just while a button is held, which is what drawing a
    // selection needs.
    FCanvas->setMouseTracking(false);
    setWidget(FCanvas);
    // The canvas must keep the size updateCanvas() gives it, or the zoom would have no effect and
    // the scroll bars would not appear.
    setWidgetResizable(false);
    FCanvas->resize(1, 1);
}

// Puts another page on view. The undo list belongs to the page before and is dropped, so an undo
// cannot bring one page's picture into another.
void TScanView::setImage(const QImage &image)
{
    FImage = image;
    FUndo.clear();
    FSelection = QRect();
    fit();
}

// Takes the result of an operation and keeps the former picture for undo(). The selection is
// dropped, since its coordinates belong to the former picture.
void TScanView::applyImage(const QImage &image)
{
    FUndo << FImage;
    // Ten steps are kept and the oldest go first, because each one holds a whole page in memory.
    while (FUndo.size() > 10)
        FUndo.removeFirst();
    FImage = image;
    FSelection = QRect();
    fit();
}

// Goes back one step and says whether there was one, so the caller updates the page list just when
// the view changed. The step taken back is not kept, so it cannot be redone.
bool TScanView::undo()
{
    if (FUndo.isEmpty())
        return false;
    FImage = FUndo.takeLast();
    FSelection = QRect();
    fit();
    return true;
}

void TScanView::clear()
{
    setImage(QImage());
}

void TScanView::setSelection(const QRect &area)
{
    // The selection is kept in image pixels, not screen pixels, so it stays on the same spot when
    // the zoom changes and can go to Freistellen() as it is.
    FSelection = area.normalized() & FImage.rect();
    FCanvas->update();
}

void TScanView::setZoom(Zoom zoom)
{
    FZoom = zoom;
    updateCanvas();
}

void TScanView::setAutoFit(bool on)
{
    FAutoFit = on;
}

void TScanView::fit()
{
    updateCanvas();
}

// Works out the scale for the zoom in force and sizes the canvas to match; scroll bars, painting
// and mouse positions follow from these two.
void TScanView::updateCanvas()
{
    // A null image has a width and height of 0, by which the scales below would divide.
    if (FImage.isNull()) {
        FCanvas->resize(1, 1);
        FCanvas->update();
        return;
    }
    const QSize frei = viewport()->size() - QSize(4, 4);
    switch (FZoom) {
    case Original:
        FScale = 1.0;
        break;
    case Seitenbreite:
        // Room for the vertical scroll bar is kept free from the start, so that its appearing does
        // not force a horizontal one.
        FScale = double(qMax(1, frei.width() - verticalScrollBar()->sizeHint().width())) / FImage.width();
        break;
    case GanzeSeite:
        // The smaller ratio makes both directions fit: with 600 x 800 free, a page of 1200 x 2000
        // gets 0.5 and 0.4, and is shown at 0.4 as 480 x 800.
        FScale = qMin(double(qMax(1, frei.width())) / FImage.width(), double(qMax(1, frei.height())) / FImage.height());
        break;
    }
    FCanvas->resize(qMax(1, qRound(FImage.width() * FScale)), qMax(1, qRound(FImage.height() * FScale)));
    // A page of the same size as before causes no resize, so the repaint is asked for here.
    FCanvas->update();
}

void TScanView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Resizing the window fits the page again.
    FAutoFit = true;
    updateCanvas();
}

QPoint TScanView::toImage(const QPoint &p) const
{
    // Turns a canvas position into the image pixel under it: at a scale of 0.5 position 100 is
    // pixel 200. Positions outside the page are possible during a drag and are cut off by
    // setSelection().
    return FScale > 0 ? QPoint(int(p.x() / FScale), int(p.y() / FScale)) : p;
}

bool TScanView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FCanvas)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter p(FCanvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!FImage.isNull())
            p.drawImage(FCanvas->rect(), FImage);
        if (!FSelection.isEmpty()) {
            p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
            p.setBrush(QColor(0, 0, 255, 40));
            p.drawRect(QRectF(FSelection.x() * FScale, FSelection.y() * FScale, FSelection.width() * FScale,
                              FSelection.height() * FScale));
        }
        // True tells Qt that painting is done, so the canvas's own paint handling does not run.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::LeftButton) {
            FPressed = toImage(m->position().toPoint());
            // A press clears the old selection, so a click without a drag leaves none. The start
            // point is kept in image pixels, as the selection is.
            setSelection(QRect());
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->buttons() & Qt::LeftButton)
            setSelection(QRect(FPressed, toImage(m->position().toPoint())));
        return false;
    }
    case QEvent::MouseButtonDblClick:
        // A double click keeps the zoom as it is from now on.
        FAutoFit = false;
        Q_EMIT doubleClicked();
        return true;
    default:
        // The scroll area follows the canvas's new size (its scroll bars and place).
        return QScrollArea::eventFilter(watched, event);
    }
}

// ---- the colour dialog

namespace {

// Asks for brightness, contrast and saturation with a live preview. It changes no page itself:
// farbenDialog() reads the sliders after OK and computes the full page.
class TfrmFarben : public QDialog {
public:
    TfrmFarben(const QImage &bild, QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("frmFarben"));
        setWindowTitle(QStringLiteral("Farben ändern"));
        // The preview works on a small copy so that moving a slider stays quick.
        FVorschauBild = bild.scaled(QSize(360, 360), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        FVorschau = new QLabel(this);
        FVorschau->setObjectName(QStringLiteral("lbVorschau"));
        FVorschau->setAlignment(Qt::AlignCenter);
        FVorschau->setMinimumSize(360, 360);
        auto *form = new QFormLayout;
        auto regler = [&](const char *name, const QString &text) {
            auto *s = new QSlider(Qt::Horizontal, this);
            s->setObjectName(QLatin1String(name));
            s->setRange(-100, 100);
            s->setValue(0);
            // Connected after range and value are set, because vorschau() reads all three sliders
            // and the later ones do not exist while the first is being built.
            connect(s, &QSlider::valueChanged, this, [this] { vorschau(); });
            form->addRow(text, s);
            return s;
        };
        eHelligkeit = regler("eHelligkeit", QStringLiteral("Helligkeit"));
        eKontrast = regler("eKontrast", QStringLiteral("Kontrast"));
        eSaettigung = regler("eSaettigung", QStringLiteral("Sättigung"));
        auto *buttons = new QDialogButtonBox(this);
        auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        ok->setObjectName(QStringLiteral("btnOK"));
        buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)
            ->setObjectName(QStringLiteral("btnCancel"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(FVorschau, 1);
        layout->addLayout(form);
        layout->addWidget(buttons);
        // No slider has moved yet, so the first preview is drawn here, once all three exist.
        vorschau();
    }
    QSlider *eHelligkeit, *eKontrast, *eSaettigung;

private:
    void vorschau()
    {
        // Each preview starts from the unchanged small copy, so moving a slider back and forth
        // does not add up losses.
        FVorschau->setPixmap(QPixmap::fromImage(ScanBild::FarbenAendern(FVorschauBild, eHelligkeit->value(),
                                                                        eKontrast->value(), eSaettigung->value())));
    }
    QImage FVorschauBild;
    QLabel *FVorschau;
};

}  // namespace

// ---- the window

TfrmDokumentScan::TfrmDokumentScan(TZLDokumente &service, os::Scanner &scanner, QWidget *parent)
    : QDialog(parent), FService(service), FScanner(scanner)
{
    setObjectName(QStringLiteral("frmDokumentScan"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    tabSeiten = new QTabBar(this);
    tabSeiten->setObjectName(QStringLiteral("tabSeiten"));
    tabSeiten->setDocumentMode(true);
    tabSeiten->hide();
    ImageEnView1 = new TScanView(this);
    ImageEnView1->setContextMenuPolicy(Qt::CustomContextMenu);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Qt makes push buttons in a dialog react to Enter by default; here Enter must not start a
        // scan or save.
        b->setAutoDefault(false);
        return b;
    };
    btScan = button("btScan", QStringLiteral("Scannen"));
    btScan->setToolTip(QStringLiteral("Dokument einscannen"));
    btSave = button("btSave", QStringLiteral("Speichern"));
    btSave->setToolTip(QStringLiteral("Eingescannte Dokument in der Datenbank speichern"));
    // Saving, the tools button and the format list stay hidden until btScanClick() has pages to
    // offer.
    btSave->hide();
    btClose = button("btClose", QStringLiteral("Schließen"));
    btTools = new QToolButton(this);
    btTools->setObjectName(QStringLiteral("btTools"));
    btTools->setText(QStringLiteral("Zusatzfunktionen"));
    btTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btTools->hide();
    cbFormat = new QComboBox(this);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    cbFormat->hide();

    auto *leiste = new QHBoxLayout;
    leiste->addWidget(btScan);
    leiste->addWidget(btTools);
    leiste->addStretch(1);
    leiste->addWidget(cbFormat);
    leiste->addWidget(btSave);
    leiste->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabSeiten);
    layout->addWidget(ImageEnView1, 1);
    auto *unten = new QWidget(this);
    unten->setLayout(leiste);
    layout->addWidget(unten);
    layout->addWidget(StatusBar);
    resize(760, 860);

    buildMenu();
    connect(btScan, &QPushButton::clicked, this, &TfrmDokumentScan::btScanClick);
    connect(btSave, &QPushButton::clicked, this, &TfrmDokumentScan::btSaveClick);
    // Closing by this button counts as accepted, so execute() returns true even when nothing was
    // stored.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(tabSeiten, &QTabBar::currentChanged, this, [this](int i) {
        // The tab bar reports -1 when its last tab goes, which names no page.
        if (i >= 0)
            ShowPage(i);
    });
    connect(ImageEnView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmnuScan->popup(ImageEnView1->mapToGlobal(p)); });
    connect(btTools, &QToolButton::clicked, this, [this] {
        pmnuScan->popup(btTools->mapToGlobal(QPoint(-100, btTools->height() - 120)));
    });

    // The system's first scanner is the one used unless the settings dialog picks another.
    QString fehler;
    const QStringList quellen = FScanner.sources();
    if (!quellen.isEmpty() && FScanner.selectSource(0, &fehler))
        StatusBar->showMessage(QStringLiteral(" Scanner: ") + quellen.first());
    else
        StatusBar->showMessage(QStringLiteral("Kein Scanner gefunden"));
}

// Runs the window for one pupil. His number is kept in FPID for btSaveClick(); the result is true
// after the close button or a successful save.
bool TfrmDokumentScan::execute(int APID, const QString &ATitel)
{
    Q_UNUSED(ATitel);  // the window keeps its own caption
    setWindowTitle(QStringLiteral(" ") + ZLProgName() + QStringLiteral(" - Dokument Scannen"));
    FPID = APID;
    const QString ordner = ZLRunDir();
    FScanFile = ordner.isEmpty() ? QString() : QDir(ordner).filePath(QStringLiteral("ZLS_TMPScan.tif"));
    btSave->hide();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmDokumentScan::buildMenu()
{
    pmnuScan = new QMenu(this);
    pmnuScan->setObjectName(QStringLiteral("pmnuScan"));
    // Creates one entry with its object name and handler. The window is the connection's context,
    // so the handler, which uses this, is dropped along with the window.
    auto eintrag = [this](QMenu *menu, const char *name, const QString &text, const std::function<void()> &f) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    using namespace ScanBild;
    eintrag(pmnuScan, "pmnuFreistellen", QStringLiteral("Freistellen"), [this] {
        // Without a selection the entry does nothing, so no empty undo step is made.
        const QRect auswahl = ImageEnView1->selection();
        if (!auswahl.isEmpty())
            operation([auswahl](const QImage &b) { return Freistellen(b, auswahl); });
    });
    eintrag(pmnuScan, "pmnuDrehen", QStringLiteral("Drehen..."), [this] { drehenEingabe(); });
    eintrag(pmnuScan, "pmnu90", QStringLiteral("90 Grad drehen"),
            [this] { operation([](const QImage &b) { return Drehen(b, 90); }); });
    eintrag(pmnuScan, "pmnu180", QStringLiteral("180 Grad drehen"),
            [this] { operation([](const QImage &b) { return Drehen(b, 180); }); });
    eintrag(pmnuScan, "pmnu270", QStringLiteral("270 Grad drehen"),
            [this] { operation([](const QImage &b) { return Drehen(b, 270); }); });
    eintrag(pmnuScan, "pmnuVertikal", QStringLiteral("Vertical spiegeln"),
            [this] { operation([](const QImage &b) { return Spiegeln(b, true); }); });
    eintrag(pmnuScan, "pmnuHorizontal", QStringLiteral("Horizontal spiegeln"),
            [this] { operation([](const QImage &b) { return Spiegeln(b, false); }); });
    pmnuScan->addSeparator();
    eintrag(pmnuScan, "pmnuFarben", QStringLiteral("Farben ändern..."), [this] { farbenDialog(); });
    eintrag(pmnuScan, "pmnuWeissabgleich", QStringLiteral("Automatischer Weißabgleich"),
            [this] { operation(Weissabgleich); });
    QMenu *verbesserung = pmnuScan->addMenu(QStringLiteral("Automatische Bildverbesserung"));
    verbesserung->setObjectName(QStringLiteral("pmnuBildverbesserung"));
    // The 5 passed by the first two methods is in thousandths: half a per cent of the pixels is
    // cut off at either end.
    eintrag(verbesserung, "pmnuMethode1", QStringLiteral("Methode 1"),
            [this] { operation([](const QImage &b) { return Verbesserung1(b, 5); }); });
    eintrag(verbesserung, "pmnuMethode2", QStringLiteral("Methode2"),
            [this] { operation([](const QImage &b) { return Verbesserung2(b, 5); }); });
    eintrag(verbesserung, "pmnuMethode3", QStringLiteral("Methode3"),
            [this] { operation([](const QImage &b) { return Verbesserung3(b, 0.35); }); });
    eintrag(pmnuScan, "pmnuSchwarzWeiss", QStringLiteral("Umwandeln in Schwarz-Weiß"),
            [this] { operation(SchwarzWeiss); });
    eintrag(pmnuScan, "pmnuFarbenReduzieren", QStringLiteral("Farben reduzieren..."),
            [this] { farbenReduzierenEingabe(); });
    // An intensity of 10 becomes a factor of 0.25 in Schaerfen(), a mild sharpening that can be
    // applied repeatedly.
    eintrag(pmnuScan, "pmnuSchaerfen", QStringLiteral("Schärfen"),
            [this] { operation([](const QImage &b) { return Schaerfen(b, 10); }); });
    pmnuScan->addSeparator();
    eintrag(pmnuScan, "pmnuBildOeffnen", QStringLiteral("Bild öffnen..."), [this] { bildOeffnen(); });
    eintrag(pmnuScan, "pmnuBildSpeichern", QStringLiteral("Bild speichern unter..."), [this] { bildSpeichern(); });
    eintrag(pmnuScan, "pmnuDrucken", QStringLiteral("Drucken..."), [this] { drucken(); });
    pmnuScan->addSeparator();
    // The zoom entries bypass operation(): they change the view alone, not the page, and need no
    // undo step.
    eintrag(pmnuScan, "pmnu100", QStringLiteral("100%"), [this] { ImageEnView1->setZoom(TScanView::Original); });
    eintrag(pmnuScan, "pmnuSeitenbreite", QStringLiteral("Seitenbreite"),
            [this] { ImageEnView1->setZoom(TScanView::Seitenbreite); });
    eintrag(pmnuScan, "pmnuGanzeSeite", QStringLiteral("Ganze Seite"),
            [this] { ImageEnView1->setZoom(TScanView::GanzeSeite); });
    pmnuScan->addSeparator();
    eintrag(pmnuScan, "pmnuRueckgaengig", QStringLiteral("Rückgängig"), [this] {
        // The page list follows the view, so that what is stored is what is seen.
        if (ImageEnView1->undo())
            storeBack();
    });
}

// The common path of the page operations: compute from the picture on view, show the result with
// an undo step, then update the page list. An operation that returns its input, such as a turn by
// 0, still adds an undo step.
void TfrmDokumentScan::operation(const std::function<QImage(const QImage &)> &op)
{
    if (ImageEnView1->image().isNull())
        return;
    {
        const Sanduhr sanduhr;
        ImageEnView1->applyImage(op(ImageEnView1->image()));
    }
    storeBack();
}

// Writes the picture on view back to its place in FScanPages, from which WriteScanFile() takes the
// pages. It has to run after every change of the view that is meant to be saved.
void TfrmDokumentScan::storeBack()
{
    const int i = FScanPages.size() == 1 ? 0 : tabSeiten->currentIndex();
    // The index is -1 when there is no tab, and then no page is overwritten.
    if (i >= 0 && i < FScanPages.size())
        FScanPages[i] = ImageEnView1->image();
}

// Brings the tabs into line with FScanPages and shows page n, limited to the pages there are. The
// view starts a new undo list, so steps taken on a page cannot be undone after changing tabs.
void TfrmDokumentScan::ShowPage(int n)
{
    if (FScanPages.isEmpty()) {
        tabSeiten->hide();
        ImageEnView1->clear();
        return;
    }
    {
        // Adding, removing and selecting tabs would emit currentChanged, which is connected to
        // this very method and would call it again half way through.
        const QSignalBlocker block(tabSeiten);
        // Tabs are reused between scans: going from three pages to one removes two, and missing
        // ones are added with the next number.
        while (tabSeiten->count() > FScanPages.size())
            tabSeiten->removeTab(tabSeiten->count() - 1);
        while (tabSeiten->count() < FScanPages.size())
            tabSeiten->addTab(QStringLiteral("Seite ") + QString::number(tabSeiten->count() + 1));
        tabSeiten->setCurrentIndex(qBound(0, n, int(FScanPages.size()) - 1));
    }
    tabSeiten->setVisible(FScanPages.size() > 1);
    const Sanduhr sanduhr;
    const int i = tabSeiten->currentIndex();
    ImageEnView1->setImage(i >= 0 && i < FScanPages.size() ? FScanPages.at(i) : QImage());
}

void TfrmDokumentScan::btScanClick()
{
    // The sources are asked for again at each click, as a scanner may have been connected or
    // removed since the window opened.
    if (FScanner.sources().isEmpty()) {
        ShowPlainMessage(QStringLiteral("Es wurde kein Scanner erkannt."));
        return;
    }
    // Both buttons stay off while the scan dialog runs and come back on whatever its result is.
    btScan->setEnabled(false);
    btSave->setEnabled(false);
    {
        TfrmScan dlg(*this, this);
        if (dlg.execute()) {
            ShowPage(0);
            // Emptied first, as a second scan would otherwise add the formats again. PDF is
            // preselected.
            cbFormat->clear();
            cbFormat->addItems({QStringLiteral("PDF"), QStringLiteral("TIF")});
            cbFormat->setCurrentIndex(0);
            btSave->setVisible(!FScanPages.isEmpty());
            // isVisibleTo() tells whether the button is meant to be shown within this window;
            // isVisible() would be false if the window itself were hidden.
            btTools->setVisible(btSave->isVisibleTo(this));
            cbFormat->setVisible(btSave->isVisibleTo(this));
        }
    }
    btScan->setEnabled(true);
    btSave->setEnabled(true);
}

// Writes FScanPages to the temporary file in the chosen format and leaves its path in FScanFile
// for btSaveClick(), which removes the file. False with the reason in error if the folder or the
// writing fails.
bool TfrmDokumentScan::WriteScanFile(QString *error)
{
    const QString ordner = ZLRunDir();
    if (ordner.isEmpty()) {
        if (error)
            *error = QStringLiteral("Der temporäre Ordner des Programms ist nicht verfügbar.");
        return false;
    }
    const bool tif = cbFormat->currentText() == QLatin1String("TIF");
    FScanFile = QDir(ordner).filePath(tif ? QStringLiteral("ZLS_TMPScan.tif") : QStringLiteral("ZLS_TMPScan.pdf"));
    // A file left from an earlier attempt is removed first, so its content cannot be taken for the
    // new scan.
    QFile::remove(FScanFile);
    const bool ok = tif ? formats::writeTiff(FScanFile, FScanPages, error)
                        : ScanBild::PdfSchreiben(FScanFile, FScanPages, ZLProgName(), error);
    if (ok)
        os::makePrivateFile(FScanFile);
    return ok;
}

void TfrmDokumentScan::btSaveClick()
{
    if (FScanPages.isEmpty())
        return;
    QString fehler;
    bool geschrieben;
    {
        const Sanduhr sanduhr;
        geschrieben = WriteScanFile(&fehler);
    }
    if (!geschrieben) {
        // Nothing is stored from a file that was not written whole; the pages stay.
        QFile::remove(FScanFile);
        ShowMessageDialog(this, QStringLiteral("Scan nicht gespeichert"),
                          QStringLiteral("Die Scan-Datei konnte nicht geschrieben werden:<br>") + MsgText(fehler),
                          QStringLiteral("W"));
        return;
    }
    // The -1 asks for a new document. The format text doubles as the document type, so it has to
    // match the file just written.
    const int id = FService.SaveDocDLG(this, -1, FPID, cbFormat->currentText(), QString(), FScanFile,
                                       QStringLiteral("Scan"), QString());
    // Removed whether the document was stored or the dialog cancelled; another attempt writes the
    // file afresh from the pages.
    QFile::remove(FScanFile);
    // Cancelling the document dialog keeps the window and its pages.
    if (id >= 0)
        accept();
}

namespace {

// The input box of an operation; empty when cancelled.
std::optional<QString> eingabe(QWidget *owner, const QString &titel, const QString &frage)
{
    QInputDialog input(owner);
    input.setObjectName(QStringLiteral("InputBox"));
    input.setWindowTitle(titel);
    input.setLabelText(frage);
    input.setTextValue(QString());
    // Cancelling gives no value, while OK on an empty field gives an empty text, which the callers
    // read as the number 0.
    if (ui::Presenter::instance().execDialog(&input) != QDialog::Accepted)
        return std::nullopt;
    return input.textValue().trimmed();
}

}  // namespace

void TfrmDokumentScan::drehenEingabe()
{
    if (ImageEnView1->image().isNull())
        return;
    const auto text = eingabe(this, QStringLiteral("Bild drehen"), QStringLiteral("Winkel 0..360:"));
    if (!text)
        return;
    const double winkel = QString(*text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    operation([winkel](const QImage &b) { return ScanBild::Drehen(b, winkel); });
}

void TfrmDokumentScan::farbenReduzierenEingabe()
{
    if (ImageEnView1->image().isNull())
        return;
    const auto text = eingabe(this, QStringLiteral("Farben reduzieren"), QStringLiteral("Anzahl der Farben:"));
    if (!text)
        return;
    // Text that is no whole number gives 0; FarbenReduzieren() leaves the page alone for anything
    // below 2.
    const int n = text->toInt();
    operation([n](const QImage &b) { return ScanBild::FarbenReduzieren(b, n); });
}

void TfrmDokumentScan::farbenDialog()
{
    if (ImageEnView1->image().isNull())
        return;
    TfrmFarben dlg(ImageEnView1->image(), this);
    if (ui::Presenter::instance().execDialog(&dlg) != QDialog::Accepted)
        return;
    const int h = dlg.eHelligkeit->value(), k = dlg.eKontrast->value(), s = dlg.eSaettigung->value();
    // The values are applied to the full page, not taken from the small preview; they are copied
    // into the lambda.
    operation([h, k, s](const QImage &b) { return ScanBild::FarbenAendern(b, h, k, s); });
}

void TfrmDokumentScan::bildOeffnen()
{
    const QString datei = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("Bild öffnen"), FBildOrdner,
               QStringLiteral("Bilder (*.tif *.tiff *.jpg *.jpeg *.png *.bmp *.gif);;Alle Dateien (*)")});
    if (datei.isEmpty())
        return;
    // Opening and saving share this folder, so the next file dialog starts where the last one
    // ended.
    FBildOrdner = QFileInfo(datei).absolutePath();
    const Sanduhr sanduhr;
    const QImage bild(datei);
    if (bild.isNull()) {
        ShowMessageDialog(this, QStringLiteral("Bild nicht geöffnet"),
                          QStringLiteral("Die Datei ") + MsgText(datei) + QStringLiteral(" ist kein lesbares Bild."),
                          QStringLiteral("W"));
        return;
    }
    ImageEnView1->setImage(bild);
}

void TfrmDokumentScan::bildSpeichern()
{
    if (ImageEnView1->image().isNull())
        return;
    const QString datei = ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("Bild speichern unter"), FBildOrdner,
               QStringLiteral("TIFF (*.tif);;PNG (*.png);;JPEG (*.jpg);;BMP (*.bmp)")});
    if (datei.isEmpty())
        return;
    FBildOrdner = QFileInfo(datei).absolutePath();
    // A scanned page is a pupil's document: the user's alone from its first byte.
    QByteArray format = QFileInfo(datei).suffix().toLower().toLatin1();
    // An unknown or missing ending is written as PNG under the chosen name, so "seite.abc" holds
    // PNG data.
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = "png";
    os::PrivateFile out(datei);
    QImageWriter writer(&out, format);
    QString fehler;
    // The steps form a chain that stops at the first failure: commit() is reached just after the
    // file was opened and the picture written in full.
    if (!out.open(QIODevice::WriteOnly))
        fehler = out.errorString();
    else if (!writer.write(ImageEnView1->image()))
        fehler = out.diskFull() ? out.errorString() : writer.errorString();
    else if (!out.commit())
        fehler = out.errorString();
    if (!fehler.isEmpty())
        ShowMessageDialog(this, QStringLiteral("Bild nicht gespeichert"), MsgText(fehler), QStringLiteral("W"));
}

void TfrmDokumentScan::drucken()
{
    // The lambda below keeps its own copy, because the preview asks for painting repeatedly: at
    // opening, after a change of the page setup and for the print itself.
    const QImage bild = ImageEnView1->image();
    if (bild.isNull())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("ZLS Scan"));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, bild](QPrinter *p) {
        ui::PrinterFile datei(p);
        QPainter painter;
        QString fehler;
        if (!datei.ok()) {
            fehler = datei.errorString();
        } else if (!painter.begin(p)) {
            fehler = datei.failure(QStringLiteral("Der Drucker konnte nicht angesprochen werden."));
        } else {
            // Black-and-white pages are scaled without smoothing, so that lines stay sharp.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, bild.depth() != 1);
            const QRect seite = painter.viewport();
            // The picture is enlarged or reduced to the largest size that fits the sheet, whatever
            // its resolution: 1240 x 1754 pixels on 4960 x 7016 dots are scaled by 4.
            QSize groesse = bild.size();
            groesse.scale(seite.size(), Qt::KeepAspectRatio);
            painter.setViewport(seite.x(), seite.y(), groesse.width(), groesse.height());
            // With the window set to the picture's own pixels, drawing at 0, 0 fills the viewport;
            // the painter does the scaling.
            painter.setWindow(bild.rect());
            painter.drawImage(0, 0, bild);
            // end() runs as the argument, so painting is finished before finish() judges the
            // result.
            if (!datei.finish(painter.end(), 1))
                fehler = datei.errorString();
        }
        if (!fehler.isEmpty())
            ShowMessageDialog(this, QStringLiteral("Fehler beim Drucken"), MsgText(fehler), QStringLiteral("W"));
    });
    ui::Presenter::instance().execDialog(&preview);
}

bool TZLDokumente::ScanDokument(int aPID, const QString &ATitel)
{
    // Looking for devices can take a moment.
    auto sanduhr = std::make_unique<Sanduhr>();
    // Declared before the window, which keeps a reference to it, and therefore destroyed after it.
    const std::unique_ptr<os::Scanner> scanner = os::createSystemScanner();
    TfrmDokumentScan window(*this, *scanner, QApplication::activeWindow());
    // The hourglass has to go before the window runs, or it would cover the whole time the user
    // works in it.
    sanduhr.reset();
    return window.execute(aPID, ATitel);
}
