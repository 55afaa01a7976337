/*
 * Paints what a page shows besides its text, driven by variables stored in the document. The word
 * processor gets the hook from WPPagePainter and runs it with a PagePaintInfo that carries
 * document, painter, page rectangle and page index. The painting goes from back to front: picture,
 * frames, marks, then the guides and hints for the screen. An empty variable switches its element
 * off, and the painter's state is put back at the end. Loaded pictures are kept between calls,
 * since the hook can run often for the same page.
 */
#include "lists/wordprocessor/WPPagePaint.h"

#include "core/ZLProg.h"
#include "records/ZLWPT.h"
#include "reportcards/ZLDruckregeln.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QPainter>

namespace {

// Background pictures by path, valid while the file keeps its time stamp.
struct CachedPicture {
    // Part of the cache check: an entry with another time stamp counts as outdated and is
    // replaced.
    QDateTime modified;
    QImage picture;
};

// Returns the stored picture while the file's time stamp is unchanged, otherwise loads it and
// overwrites the old entry. A null picture is stored too, so a file that can't be read is not
// tried again until its time stamp changes.
QImage cachedPicture(const QString &path)
{
    static QHash<QString, CachedPicture> cache;
    const QDateTime modified = QFileInfo(path).lastModified();
    auto it = cache.find(path);
    if (it != cache.end() && it->modified == modified)
        return it->picture;
    // Tested before the insert, so the cache grows to 33 entries at most; the next load then
    // empties it completely.
    if (cache.size() > 32)
        cache.clear();
    CachedPicture entry{modified, ZeugnisBildLaden(path)};
    cache.insert(path, entry);
    return entry.picture;
}

// Counts from 0: for "a;150;200", n = 1 gives 150. A missing part or one that is no whole number
// gives 0.
int part(const QString &value, int n)
{
    return value.section(QLatin1Char(';'), n, n).trimmed().toInt();
}

void paint(const wp::PagePaintInfo &info)
{
    if (!info.document || !info.painter)
        return;
    const wp::Document &doc = *info.document;
    QPainter &p = *info.painter;
    const QRect page = info.pageRect;
    // Pairs with the restore at the end, so pen, brush and font changes made here don't reach the
    // text painting.
    p.save();
    // Without a brush, drawRect draws outlines only and the frames don't cover the picture.
    p.setBrush(Qt::NoBrush);

    // 1. Background picture: a bare file name beside the document, else in the template-picture folder.
    const QString hg = GetRTFVariable(doc, QStringLiteral("HG"));
    if (!hg.isEmpty()) {
        const QString folder = doc.fileName().isEmpty() ? QString() : QFileInfo(doc.fileName()).absolutePath();
        const QString file = ZeugnisBildDatei(hg, folder, gProg ? gProg->TemplateImageDir() : QString());
        const QImage picture = file.isEmpty() ? QImage() : cachedPicture(file);
        if (!picture.isNull()) {
            // Parts 1 to 4 are left, top, width and height in hundredths: 150 becomes 1.5 before
            // info.x or info.y turns it into device units.
            const QPoint topLeft(page.left() + info.x(part(hg, 1) / 100.0), page.top() + info.y(part(hg, 2) / 100.0));
            const QRect target(topLeft, QSize(info.x(part(hg, 3) / 100.0), info.y(part(hg, 4) / 100.0)));
            p.drawImage(target, picture);
        }
    }

    // 2. and 3. Page frames.
    const auto frame = [&](double l, double t, double r, double b) {
        p.setPen(QPen(Qt::black, info.xRes / 60, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // The four values are insets from the page edges, so right and bottom are subtracted. "RM"
        // uses one value for all sides, "RM4" has one for each in the order left, top, right,
        // bottom.
        p.drawRect(QRect(QPoint(page.left() + info.x(l), page.top() + info.y(t)),
                         QPoint(page.right() - info.x(r), page.bottom() - info.y(b))));
    };
    const QString rm = GetRTFVariable(doc, QStringLiteral("RM"));
    if (!rm.isEmpty()) {
        const double m = part(rm, 0) / 100.0;
        frame(m, m, m, m);
    }
    const QString rm4 = GetRTFVariable(doc, QStringLiteral("RM4"));
    if (!rm4.isEmpty())
        frame(part(rm4, 0) / 100.0, part(rm4, 1) / 100.0, part(rm4, 2) / 100.0, part(rm4, 3) / 100.0);

    // 4. Fold and punch marks.
    const QString flzmk = GetRTFVariable(doc, QStringLiteral("FLZMK"));
    if (!flzmk.isEmpty()) {
        // Width 0 is Qt's cosmetic pen: one pixel at any scaling.
        p.setPen(QPen(Qt::black, 0));
        // Each part falls back on its own: "9,9" gives folds at 9.9 and 21.0. The third mark below
        // has a fixed height and ignores the value.
        const double folds[] = {WPVariableNumber(flzmk.section(QLatin1Char(';'), 0, 0), 10.5),
                                WPVariableNumber(flzmk.section(QLatin1Char(';'), 1, 1), 21.0)};
        for (double fold : folds)
            p.drawLine(page.left() + info.x(1.0), page.top() + info.y(fold), page.left() + info.x(1.3),
                       page.top() + info.y(fold));
        p.drawLine(page.left() + info.x(0.8), page.top() + info.y(14.85), page.left() + info.x(1.1),
                   page.top() + info.y(14.85));
    }

    if (info.isScreen()) {
        // 5.1 Address-field guide on the first page.
        const QString adf = GetRTFVariable(doc, QStringLiteral("ADF"));
        if (!adf.isEmpty() && info.pageIndex == 0) {
            p.setPen(QPen(Qt::yellow, 0));
            const double l = WPVariableNumber(adf.section(QLatin1Char(';'), 0, 0), 2.0);
            const double t = WPVariableNumber(adf.section(QLatin1Char(';'), 1, 1), 4.5);
            const QPoint a(page.left() + info.x(l), page.top() + info.y(t));
            p.drawRect(QRect(a, a + QPoint(info.x(8.5), info.y(4.5))));
        }
        QFont font(QStringLiteral("Arial"));
        // 5.2 Note line.
        const QString vorschrift = GetRTFVariable(doc, QStringLiteral("Vorschrift"));
        if (!vorschrift.isEmpty()) {
            // Qt accepts only pixel sizes above 0, and a small zoom can round the height down to
            // 0.
            font.setPixelSize(qMax(1, info.y(0.3)));
            p.setFont(font);
            p.setPen(Qt::darkGreen);
            const QFontMetrics fm(font, p.device());
            // drawText takes the baseline, so the ascent is added to make the given height the top
            // edge of the line.
            p.drawText(QPoint(page.left() + info.x(0.2), page.bottom() - info.y(0.5) + fm.ascent()), vorschrift);
        }
        // 5.3 Hints page of an empty text.
        if (doc.isEmpty()) {
            p.setPen(Qt::red);
            // Position and letter height per line, in the same page units as the marks above; a
            // new hint needs only a new row.
            const struct {
                double x, y, height;
                const char *text;
            } hints[] = {
                {1.5, 0.2, 0.6, "Elternbriefe • Serienbriefe • Berichte • Gutachten • Drucksachen"},
                {1.5, 1.0, 0.6, "Laufbahnempfehlungen • Dokumentation der Lernentwicklung"},
                {1.5, 2.2, 0.4, "Mit der eingebauten Textverarbeitung können Sie beliebige Drucksachen erstellen."},
                {1.5, 3.0, 0.4,
                 "Klicken Sie auf \"Datei>Neu\", um ein Formular auszuwählen oder schreiben Sie einen freien Text."},
                {2.0, 4.2, 0.4, "- Über \"Einfügen>Datenfeld\" können Sie an der Cursorposition Datenfelder einfügen."},
                {2.0, 4.7, 0.4, "- Über die Pfeil-Tasten gelangen Sie zum nächsten Schüler."},
                {2.0, 5.2, 0.4, "- Über die F11-Taste können Sie Textbausteine einfügen."},
                {1.5, 6.5, 0.4,
                 "Über \"Datei>Dokument in Dokumentensammlung speichern\" können Sie den Text archivieren."},
            };
            for (const auto &h : hints) {
                font.setPixelSize(qMax(1, info.y(h.height)));
                p.setFont(font);
                const QFontMetrics fm(font, p.device());
                p.drawText(QPoint(page.left() + info.x(h.x), page.top() + info.y(h.y) + fm.ascent()),
                           QString::fromUtf8(h.text));
            }
        }
    }
    p.restore();
}

} // namespace

double WPVariableNumber(const QString &text, double fallback)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok ? value : fallback;
}

// The hook keeps no state of its own apart from the picture cache, so the same function serves
// several editors and renderers.
wp::PageHook WPPagePainter()
{
    return &paint;
}
