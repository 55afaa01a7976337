#include "reportcards/ZLDruckregeln.h"

#include "core/Progini.h"
#include "core/ZLProg.h"
#include "platform/wp/Document.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Pages.h"
#include "platform/wp/Units.h"
#include "records/Formulardaten.h"
#include "records/ZLAuswahl.h"
#include "records/ZLNotenskala.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextTable>
#include <cmath>
#include <mutex>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace {
bool leerGetrimmt(const QString &text)
{
    return text.trimmed().isEmpty();
}

int px(double cm, int res)
{
    return wp::units::cmToPixels(cm, res);
}
} // namespace

TDruckregeln TDruckregeln::Aktuell(const wp::Document *doc)
{
    TDruckregeln r;
    static_cast<TDruckeinstellungen &>(r) = DatabaseSettings;
    r.Absatz = UserSettings.Absatz;
    // Read once here, also so that cards can be merged away from the database's thread.
    const QString liste = QStringLiteral("NKZ");
    QHash<QString, QString> kuerzel;
    for (const QString &code : AuswahlCodes(liste)) {
        const QString klein = code.toLower();
        if (!kuerzel.contains(klein))
            kuerzel.insert(klein, GetBezeichnungFromName(liste, code));
    }
    r.Notenkuerzel = std::move(kuerzel);
    if (doc)
        return r.Fuer(*doc);
    if (gZeugnis)
        r.ZeugnisArt = gZeugnis->ZeugnisArt;
    return r;
}

TDruckregeln TDruckregeln::Fuer(const wp::Document &doc) const
{
    TDruckregeln r = *this;
    r.ZeugnisArt = GetRTFVariable(doc, QStringLiteral("ZGA"));
    return r;
}

namespace {
const QString kNotenstufenNoten = QStringLiteral("Notenstufen: sehr gut (1), gut (2), befriedigend (3), "
                                                 "ausreichend (4), mangelhaft (5), ungen\u00FCgend (6)");
const QString kNotenstufenPunkte = QStringLiteral("Notenpunkte: sehr gut (15\u201313), gut (12\u201310), befriedigend "
                                                  "(9\u20137), ausreichend (6\u20134), mangelhaft (3\u20131), "
                                                  "ungen\u00FCgend (0)");
} // namespace

std::optional<QString> NotenstufenText(TSkala skala, const QString &text)
{
    // A card of grades 1 to 6 keeps the template's wording (the points' legend, which
    // the window may have shown while the card was a points card, is not its own), a
    // points card has the points' own, and a card whose scale the school has not said
    // has none.
    QString neu = text;
    switch (skala) {
    case TSkala::Noten:
        if (leerGetrimmt(text) || text == kNotenstufenPunkte)
            neu = kNotenstufenNoten;
        break;
    case TSkala::Punkte:
        neu = kNotenstufenPunkte;
        break;
    case TSkala::Offen:
        neu.clear();
        break;
    }
    return neu == text ? std::nullopt : std::optional<QString>(neu);
}

bool NotenstufenSetzen(wp::Document &doc, TSkala skala)
{
    const QString feld = QStringLiteral("Notenstufen@zeugnis");
    const std::optional<QString> jetzt = wp::fieldText(doc, feld);
    if (!jetzt)
        return false;
    const std::optional<QString> neu = NotenstufenText(skala, *jetzt);
    return neu && FieldSetText(doc, feld, *neu);
}

std::optional<QString> DruckregelText(const QString &feldname, const QString &text, const TDruckregeln &r,
                                      bool *endeImAbsatz)
{
    if (endeImAbsatz)
        *endeImAbsatz = false;
    if (feldname == QLatin1String("Feld"))
        return std::nullopt;
    const TZLFieldName name = SplitFieldName(feldname);
    if (name.Scope != QLatin1String("zeugnis"))
        return std::nullopt;
    const QString &d = name.Data;
    auto neu = [&text](const QString &t) -> std::optional<QString> {
        if (t == text)
            return std::nullopt;
        return t;
    };

    if (d.startsWith(QLatin1String("Note_"))) {
        const bool worte = r.Skala == TSkala::Noten && (r.NotenAlsText || (r.ZeugnisArt == QLatin1String("AB") &&
                                                                  r.NotenAlsTextABZeugnis));
        QString note;
        if (!r.Notenkuerzel) {
            note = NoteToText(text, worte, true);
        } else {
            // As the lookup in the school: a whole grade that is an abbreviation's code.
            note = NoteToText(text, worte, false);
            const QString roh = text.trimmed().remove(QLatin1Char('+')).remove(QLatin1Char('-'));
            if (note == roh && !roh.contains(QLatin1Char(',')) && !roh.contains(QLatin1Char('.')))
                note = r.Notenkuerzel->value(roh.toLower(), note);
        }
        // A grade that prints as nothing ("---" for no religious education) would leave
        // a box anyone could fill in: it is cancelled like an empty one.
        if (r.EntwertungLeerfelder && leerGetrimmt(note))
            return neu(r.EntwertungszeichenNote);
        return neu(note);
    }
    if (d == QLatin1String("Text_Versetzungsvermerk"))
        return std::nullopt;
    if (d.startsWith(QLatin1String("Text_"))) {
        // Only a truly empty text is cancelled; one of blanks prints as it is.
        QString ergebnis = text;
        if (r.EntwertungLeerfelder && text.isEmpty())
            ergebnis = r.EntwertungszeichenText;
        if (r.ATextEndeZeichen && !text.isEmpty()) {
            if (r.Absatz)
                ergebnis = text + QStringLiteral("  ") + r.ATextEndeZeichenStr;
            else if (endeImAbsatz)
                *endeImAbsatz = true;
        }
        return neu(ergebnis);
    }
    if (d.startsWith(QLatin1String("Fach_")) || d.startsWith(QLatin1String("Kurs_"))) {
        if (r.EntwertungLeerfelder && leerGetrimmt(text))
            return neu(r.EntwertungszeichenNote);
        return std::nullopt;
    }
    if (d.startsWith(QLatin1String("FTG")) || d.startsWith(QLatin1String("FST"))) {
        if (r.EntwertungLeerfelder && !IstFehlzeitAnzahl(text))
            return neu(r.Entwertungszeichen);
        return std::nullopt;
    }
    if (d.startsWith(QLatin1String("Nr_LF")) || d.startsWith(QLatin1String("Zeitrichtwert_LF"))) {
        if (r.EntwertungLeerfelder && leerGetrimmt(text))
            return neu(r.Entwertungszeichen);
        return std::nullopt;
    }
    if (d.startsWith(QLatin1String("Bezeichnung_LF"))) {
        if (r.EntwertungLeerfelder && leerGetrimmt(text))
            return neu(r.EntwertungszeichenNote);
        return std::nullopt;
    }
    if (d == QLatin1String("Notenstufen"))
        return NotenstufenText(r.Skala, text);
    if (d.contains(QLatin1String("Notendurchschnitt"))) {
        if (r.DNotenAlsText && !text.isEmpty())
            return neu(TZLZeugnisnoten::ZLDNoteStrInWorten(text));
        return std::nullopt;
    }
    return std::nullopt;
}

QStringList DruckNotenPruefen(const wp::Document &doc, const TDruckregeln &r, QStringList *felder)
{
    const TNotenskala skala(r.Notenkuerzel ? r.Notenkuerzel->keys() : QStringList());
    QStringList abgelehnt;
    for (const wp::Range &feld : wp::fields(doc)) {
        const TZLFieldName name = SplitFieldName(feld.name);
        if (name.Scope != QLatin1String("zeugnis"))
            continue;
        const QString fach = NotenfeldFach(name.Data);
        const QString note = feld.plainText().trimmed();
        if (fach.isEmpty() || skala.kennt(fach, note, r.Skala))
            continue;
        const QString text = NoteUnbekanntText(skala, note, fach, QString(), 0, 0, r.Skala);
        if (!abgelehnt.contains(text))
            abgelehnt << text;
        if (felder && !felder->contains(feld.name))
            *felder << feld.name;
    }
    return abgelehnt;
}

QString DruckNotenText(const QString &wer, const QStringList &abgelehnt)
{
    QStringList zeilen;
    for (const QString &a : abgelehnt)
        zeilen << MsgText(a);
    return QStringLiteral("Das Zeugnis von <b>%1</b> wird weder gedruckt noch als Datei gespeichert, bis die Note "
                          "korrigiert ist:<br><br>")
               .arg(MsgText(wer)) +
           zeilen.join(QStringLiteral("<br>"));
}

int DruckregelnAnwenden(wp::Document &doc, const TDruckregeln &r, QStringList &abgelehnt)
{
    abgelehnt = DruckNotenPruefen(doc, r);
    if (!abgelehnt.isEmpty())
        return -1;
    const TDruckregeln &karte = r;
    QSet<QString> endeImAbsatz;
    const int geaendert = wp::merge(doc, [&](const wp::Range &feld) -> std::optional<QString> {
        bool ende = false;
        std::optional<QString> text = DruckregelText(feld.name, feld.plainText(), karte, &ende);
        if (ende)
            endeImAbsatz.insert(feld.name);
        return text;
    });
    if (endeImAbsatz.isEmpty())
        return geaendert;

    // One blank and the mark at the end of each paragraph holding such a field,
    // from the back so earlier positions stay valid.
    QHash<QTextDocument *, QList<int>> absatzenden;
    for (const wp::Range &feld : wp::fields(doc)) {
        if (!endeImAbsatz.contains(feld.name))
            continue;
        const QTextBlock block = feld.text->findBlock(feld.end);
        const int ende = block.position() + block.length() - 1;
        if (!absatzenden[feld.text].contains(ende))
            absatzenden[feld.text].append(ende);
    }
    for (auto it = absatzenden.begin(); it != absatzenden.end(); ++it) {
        QList<int> enden = it.value();
        std::sort(enden.begin(), enden.end(), std::greater<int>());
        for (int ende : enden) {
            QTextCursor c(it.key());
            c.setPosition(ende);
            QTextCharFormat f = c.charFormat();
            f.setObjectType(QTextFormat::NoObject);
            for (int p : {wp::MarkerNameProperty, wp::MarkerIdProperty, wp::FieldKindProperty,
                          wp::ObjectNameProperty, wp::ObjectSourceProperty, wp::ObjectParameterProperty})
                f.clearProperty(p);
            c.insertText(QStringLiteral(" ") + r.ATextEndeZeichenStr, f);
        }
    }
    doc.setModified(true);
    return geaendert;
}

// --- page painter

TSeitenmaler TSeitenmaler::Aktuell(const QString &aufdruck, const QString &dokumentordner)
{
    TSeitenmaler m;
    m.Hintergrundbild = DatabaseSettings.HintergrundbildDatei;
    static_cast<THintergrundbildLage &>(m) = DatabaseSettings;
    static_cast<TSeitenrahmen &>(m) = UserSettings;
    m.Dokumentordner = dokumentordner;
    m.Bilderordner = gProg ? gProg->TemplateImageDir() : QString();
    m.Aufdruck = aufdruck;
    return m;
}

QString ZeugnisBildDatei(const QString &hgWert, const QString &dokumentordner, const QString &bilderordner)
{
    for (const QString &ordner : {dokumentordner, bilderordner}) {
        const QString pfad = HGPictureFile(hgWert, ordner);
        if (pfad.isEmpty())
            continue;
        if (QFileInfo::exists(pfad))
            return pfad;
        // Names are written in any letter case; the folders may be case-sensitive.
        const QString name = QFileInfo(pfad).fileName();
        const QDir dir(ordner);
        for (const QString &eintrag : dir.entryList(QDir::Files)) {
            if (eintrag.compare(name, Qt::CaseInsensitive) == 0)
                return dir.filePath(eintrag);
        }
    }
    return QString();
}

QImage ZeugnisBildLaden(const QString &datei)
{
    const QString ext = QFileInfo(datei).suffix().toUpper();
    const char *format = ext == QLatin1String("BMP")   ? "BMP"
                         : ext == QLatin1String("PNG") ? "PNG"
                         : ext == QLatin1String("JPG") ? "JPG"
                                                       : nullptr;
    // Metafiles (".WMF") cannot be drawn here; like any other format they are left out.
    if (!format || datei.isEmpty())
        return QImage();
    return QImage(datei, format);
}

QImage AufdruckBild(const QString &aufdruck)
{
    // Cards are painted on several threads at once.
    static std::mutex sperre;
    static QHash<QString, QImage> bilder;
    const std::lock_guard gesperrt(sperre);
    if (bilder.contains(aufdruck))
        return bilder.value(aufdruck);
    QSize groesse;
    if (aufdruck == QLatin1String("Zeugniskopie"))
        groesse = QSize(74, 346);
    else if (aufdruck == QLatin1String("Zwischenzeugnis"))
        groesse = QSize(87, 441);
    else if (aufdruck == QLatin1String("Zweitausfertigung"))
        groesse = QSize(316, 1416);
    else
        return QImage();
    // Black on white: the word in italic sans-serif letters, reading from bottom
    // to top, inside a rounded frame.
    QImage bild(groesse, QImage::Format_RGB32);
    bild.fill(Qt::white);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    const int rand = qMax(2, groesse.width() / 14);
    p.setPen(QPen(Qt::black, rand));
    p.setBrush(Qt::NoBrush);
    const QRectF rahmen = QRectF(bild.rect()).adjusted(rand, rand, -rand, -rand);
    p.drawRoundedRect(rahmen, groesse.width() / 4.0, groesse.width() / 4.0);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setItalic(true);
    font.setPixelSize(int(groesse.width() * 0.55));
    QFontMetrics fm(font);
    while (fm.horizontalAdvance(aufdruck) > groesse.height() - 6 * rand && font.pixelSize() > 6) {
        font.setPixelSize(font.pixelSize() - 1);
        fm = QFontMetrics(font);
    }
    p.setFont(font);
    p.translate(0, groesse.height());
    p.rotate(-90);
    p.drawText(QRect(0, 0, groesse.height(), groesse.width()), Qt::AlignCenter, aufdruck);
    p.end();
    bilder.insert(aufdruck, bild);
    return bild;
}

void TSeitenmaler::paint(const wp::PagePaintInfo &info) const
{
    QPainter &p = *info.painter;
    const QRect &seite = info.pageRect;
    const int xr = info.xRes;
    const int yr = info.yRes;
    auto bild = [&](const QImage &image, double xCm, double yCm, double bCm, double hCm) {
        if (image.isNull())
            return;
        const QRect ziel(seite.left() + px(xCm, xr), seite.top() + px(yCm, yr), px(bCm, xr), px(hCm, yr));
        if (ziel.width() > 0 && ziel.height() > 0)
            p.drawImage(ziel, image);
    };
    auto rahmen = [&](int penBreite, double l, double t, double r, double b) {
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, qMax(1, penBreite), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // The outline runs exactly through both corner points.
        const QPoint a(seite.left() + px(l, xr), seite.top() + px(t, yr));
        const QPoint e(seite.right() - px(r, xr), seite.bottom() - px(b, yr));
        p.drawRect(QRect(a, e - QPoint(1, 1)));
        p.restore();
    };

    // 1. The school's background picture (settings in mm).
    if (!Hintergrundbild.isEmpty() && QFileInfo::exists(Hintergrundbild))
        bild(ZeugnisBildLaden(Hintergrundbild), HintergrundbildX / 10.0, HintergrundbildY / 10.0,
             HintergrundbildB / 10.0, HintergrundbildH / 10.0);

    const wp::Document *doc = info.document;
    auto zahl = [](const QString &wert, int n) { return wert.section(QLatin1Char(';'), n, n).trimmed().toInt(); };
    // 2. The document's own background picture (1/10 mm).
    const QString hg = doc ? GetRTFVariable(*doc, QStringLiteral("HG")) : QString();
    if (!hg.isEmpty()) {
        const QString datei = ZeugnisBildDatei(hg, Dokumentordner, Bilderordner);
        if (!datei.isEmpty())
            bild(ZeugnisBildLaden(datei), zahl(hg, 1) / 100.0, zahl(hg, 2) / 100.0, zahl(hg, 3) / 100.0,
                 zahl(hg, 4) / 100.0);
    }
    // 3. The page frame of the user settings.
    if (Rahmen) {
        const int breite = qBound(1, RahmenBreite, 6);
        const int pen = info.isScreen() ? xr / 60 : xr / (70 - 10 * breite);
        const double d = RahmenAbstand / 10.0;
        rahmen(pen, d, d, d, d);
    }
    // 4. and 5. The document's frames.
    const QString rm = doc ? GetRTFVariable(*doc, QStringLiteral("RM")) : QString();
    if (!rm.isEmpty()) {
        const double d = zahl(rm, 0) / 100.0;
        rahmen(xr / 60, d, d, d, d);
    }
    const QString rm4 = doc ? GetRTFVariable(*doc, QStringLiteral("RM4")) : QString();
    if (!rm4.isEmpty())
        rahmen(xr / 60, zahl(rm4, 0) / 100.0, zahl(rm4, 1) / 100.0, zahl(rm4, 2) / 100.0, zahl(rm4, 3) / 100.0);

    // 6. The overprint.
    if (Aufdruck.isEmpty())
        return;
    if (Aufdruck == QLatin1String("Zwischenzeugnis")) {
        bild(AufdruckBild(Aufdruck), 0.6, 1.0, 1.0, 4.57);
    } else if (Aufdruck == QLatin1String("Zeugniskopie") || Aufdruck == QLatin1String("Zweitausfertigung")) {
        bild(AufdruckBild(Aufdruck), 0.6, 1.0, 1.0, 4.18);
    } else {
        p.save();
        QFont font(QStringLiteral("Calibri"));
        font.setPixelSize(qMax(1, px(0.8, yr)));
        p.setFont(font);
        const QFontMetrics fm(font, p.device());
        const int breite = fm.horizontalAdvance(Aufdruck);
        const int hoehe = fm.height();
        p.setPen(QPen(Qt::black, qMax(1, xr / 60)));
        p.setBrush(Qt::NoBrush);
        const int x0 = seite.left() + px(0.5, xr);
        const int y0 = seite.top() + px(1.0, yr);
        const int mm1 = px(0.1, yr);
        p.drawRoundedRect(QRect(QPoint(x0, y0 - mm1), QPoint(x0 + hoehe, y0 + breite + mm1)), px(0.4, xr),
                          px(0.4, yr), Qt::AbsoluteSize);
        p.translate(x0, y0 + breite);
        p.rotate(-90);
        p.drawText(QRect(0, 0, breite, hoehe), Qt::AlignLeft | Qt::AlignTop, Aufdruck);
        p.restore();
    }
}

// --- printer helpers

QString GetCurrentPrinterName()
{
    const QPrinterInfo drucker = QPrinterInfo::defaultPrinter();
    if (drucker.isNull())
        return QPrinterInfo::availablePrinterNames().value(0);
    return drucker.printerName();
}

TPrinterMargins GetPrinterMargins()
{
    // Building a printer to read its margins costs more than painting a page, and the
    // page view asks at every paint: the margins are read once for the selected
    // printer and again when another printer is the selected one.
    static QMutex mutex;
    static std::optional<std::pair<QString, TPrinterMargins>> gelesen;
    QString name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty())
        name = QPrinterInfo::availablePrinterNames().value(0);
    if (name.isEmpty())
        return {};
    const QMutexLocker lock(&mutex);
    if (gelesen && gelesen->first == name)
        return gelesen->second;
    TPrinterMargins m;
    QPrinter printer(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    if (printer.isValid()) {
        const QPageLayout layout = printer.pageLayout();
        const QRectF papier = layout.fullRect(QPageLayout::Millimeter);
        const QRectF druckbar = layout.paintRect(QPageLayout::Millimeter);
        m.Left = druckbar.left() / 10.0;
        m.Top = druckbar.top() / 10.0;
        m.Right = (papier.width() - druckbar.right()) / 10.0;
        m.Bottom = (papier.height() - druckbar.bottom()) / 10.0;
    }
    gelesen = std::make_pair(name, m);
    return m;
}

void DruckbereichZeichnen(const wp::PagePaintInfo &info)
{
    if (!info.document || !info.isScreen())
        return;
    const TPrinterMargins rand = GetPrinterMargins();
    const wp::PageSetup &seite = info.document->pageSetup();
    if (rand.Bottom + 0.1 < seite.footerDistance / TwipsPerCm)
        return;
    QPainter &p = *info.painter;
    const QRect r = info.pageRect;
    auto px = [&](double cm) { return int(cm / 2.54 * info.xRes); };
    auto py = [&](double cm) { return int(cm / 2.54 * info.yRes); };
    // A landscape page turns the printer's margins with it.
    const QRect bereich = seite.landscape ? QRect(QPoint(r.left() + px(rand.Top), r.top() + py(rand.Right)),
                                                  QPoint(r.right() - px(rand.Bottom), r.bottom() - py(rand.Left)))
                                          : QRect(QPoint(r.left() + px(rand.Left), r.top() + py(rand.Top)),
                                                  QPoint(r.right() - px(rand.Right), r.bottom() - py(rand.Bottom)));
    p.save();
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bereich);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(qMax(1, py(0.2)));
    p.setFont(f);
    const QString text = QStringLiteral("Druckbereich: ") + GetCurrentPrinterName();
    const QRect b = p.fontMetrics().boundingRect(text);
    const QRect box = b.translated(r.topLeft() - b.topLeft());
    p.fillRect(box, QColor(255, 255, 0));
    p.setPen(Qt::red);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
    p.restore();
}

namespace {
// The automatic texts of a report card as the page painter shows them on screen, paper and PDF.
wp::ObjectTextFunction zeugnisObjektText()
{
    return [](const wp::Document &doc, const wp::TextObject &object, const wp::PageContext &page)
               -> std::optional<wp::ObjectDisplay> {
        TAutoFieldContext context;
        context.Page = page.page + 1;
        context.PageCount = page.pageCount;
        wp::ObjectDisplay display;
        if (!AutoFieldText(doc, object, context, display.text, &display.background))
            return std::nullopt;
        return display;
    };
}
} // namespace

void ZeugnisAnsicht(wp::Editor &editor, wp::PageHook hook)
{
    editor.setObjectText(zeugnisObjektText());
    editor.setPageHook(std::move(hook));
}

namespace {
std::unique_ptr<wp::PageRenderer> zeugnisSeiten(std::unique_ptr<wp::PageRenderer> pages, wp::PageHook hook)
{
    pages->setObjectText(zeugnisObjektText());
    pages->setPageHook(std::move(hook));
    return pages;
}
} // namespace

std::unique_ptr<wp::PageRenderer> ZeugnisSeiten(const wp::Document &doc, wp::PageHook hook)
{
    return zeugnisSeiten(std::make_unique<wp::PageRenderer>(doc), std::move(hook));
}

namespace {
// The grade fields of the card's body, in document order.
QList<wp::Range> notenfelder(const wp::Document &doc)
{
    QList<wp::Range> out;
    for (const wp::Range &f : wp::fields(doc)) {
        if (f.part != wp::Part::Body)
            continue;
        const TZLFieldName name = SplitFieldName(f.name);
        if (name.Scope == QLatin1String("zeugnis") && !NotenfeldFach(name.Data).isEmpty())
            out << f;
    }
    return out;
}

double schriftgroesse(const wp::Range &f)
{
    QTextCursor c(f.text);
    c.setPosition(f.contentStart() + 1);
    const double p = c.charFormat().font().pointSizeF();
    return p > 0 ? p : f.text->defaultFont().pointSizeF();
}

void schriftgroesseSetzen(const wp::Range &f, double punkte)
{
    QTextCursor c = f.contentCursor();
    QTextCharFormat format;
    format.setFontPointSize(punkte);
    c.mergeCharFormat(format);
}

// The size at which the field's text, as laid out now over several lines, would
// fill its first line: the width its line offers over the width its text takes.
double geschaetzteGroesse(const wp::Range &f, double jetzt)
{
    const QTextBlock block = f.text->findBlock(f.contentStart());
    const QTextLayout *l = block.layout();
    const int anfang = f.contentStart() - block.position();
    const int ende = qMin(f.contentEnd(), block.position() + block.length() - 1) - block.position();
    if (!l || ende <= anfang)
        return 0;
    double breite = 0;
    const int von = l->lineForTextPosition(anfang).lineNumber();
    const int bis = l->lineForTextPosition(qMax(anfang, ende - 1)).lineNumber();
    for (int i = qMax(0, von); i <= bis && i < l->lineCount(); ++i) {
        const QTextLine z = l->lineAt(i);
        const int a = qMax(anfang, z.textStart());
        const int e = qMin(ende, z.textStart() + z.textLength());
        breite += z.cursorToX(e) - z.cursorToX(a);
    }
    const double platz = l->lineAt(qMax(0, von)).width();
    if (breite <= 0 || platz <= 0)
        return 0;
    return std::floor(jetzt * platz / breite * 2) / 2;
}

// A line is as high above its baseline as its tallest letters, and a cell's text
// begins at the cell's top: a grade set smaller would stand higher than the words of
// its row. Moves the grade down inside its cell by what its line lost above the
// baseline, so that it stands where its letters stood at the template's size: on the
// row's line. For a grade that opens a cell whose text starts at the top (a cell
// centred or set at the bottom places its text by other rules).
bool aufDieZeile(const wp::Range &f, double vorher)
{
    const QTextBlock block = f.text->findBlock(f.contentStart());
    const QTextLayout *l = block.layout();
    QTextTable *tabelle = QTextCursor(block).currentTable();
    if (!l || l->lineCount() == 0 || !tabelle)
        return false;
    QTextTableCell zelle = tabelle->cellAt(block.position());
    QTextTableCellFormat zellformat = zelle.format().toTableCellFormat();
    const auto lage = zellformat.verticalAlignment();
    if (zelle.firstCursorPosition().block() != block ||
        l->lineForTextPosition(f.contentStart() - block.position()).lineNumber() != 0 ||
        (lage != QTextCharFormat::AlignNormal && lage != QTextCharFormat::AlignTop && lage != QTextCharFormat::AlignBaseline))
        return false;
    QTextCursor c(f.text);
    c.setPosition(f.contentStart() + 1);
    QFont schrift = c.charFormat().font().resolve(f.text->defaultFont());
    schrift.setPointSizeF(vorher);
    QPaintDevice *geraet = f.text->documentLayout()->paintDevice();
    const qreal oberlaenge = geraet ? QFontMetricsF(schrift, geraet).ascent() : QFontMetricsF(schrift).ascent();
    const qreal fehlt = oberlaenge - l->lineAt(0).ascent();
    if (fehlt <= 0)
        return false;
    // Lengths in formats are in pixels of the default resolution, the layout's in its device's.
    const qreal dpi = geraet ? geraet->logicalDpiY() : qt_defaultDpiY();
    const qreal oben = zellformat.hasProperty(QTextFormat::TableCellTopPadding) ? zellformat.topPadding()
                                                                                : tabelle->format().cellPadding();
    zellformat.setTopPadding(oben + fehlt * qt_defaultDpiY() / dpi);
    zelle.setFormat(zellformat);
    return true;
}

// Sets the grades that the layout breaks over lines smaller until each stands on one
// line; lays the pages out again after every step. Names the cells where even the
// smallest size does not do, which keep their own size.
QStringList notenEinpassen(wp::Document &doc, wp::PageRenderer &seiten)
{
    struct Feld {
        double vorher = 0; // the template's size
        double jetzt = 0;
    };
    QHash<int, Feld> verkleinert; // by place among the grade fields
    QStringList zuSchmal;
    bool zurueck = false;
    for (int runde = 0; runde < 40; ++runde) {
        seiten.pageCount();
        const QList<wp::Range> felder = notenfelder(doc);
        bool geaendert = false;
        for (int i = 0; i < felder.size(); ++i) {
            const wp::Range &f = felder.at(i);
            if (wp::fieldLines(f) <= 1)
                continue;
            auto it = verkleinert.find(i);
            if (it == verkleinert.end()) {
                const double groesse = schriftgroesse(f);
                if (groesse <= NotenSchriftMinimum)
                    continue; // set this small by the template itself: named below
                Feld neu{groesse, 0};
                const double schaetzung = geschaetzteGroesse(f, groesse);
                neu.jetzt = qBound(NotenSchriftMinimum, schaetzung > 0 ? schaetzung : groesse - 0.5, groesse - 0.5);
                it = verkleinert.insert(i, neu);
            } else if (it->jetzt > NotenSchriftMinimum) {
                it->jetzt = qMax(NotenSchriftMinimum, it->jetzt - 0.5);
            } else {
                continue;
            }
            schriftgroesseSetzen(f, it->jetzt);
            geaendert = true;
        }
        if (!geaendert)
            break;
        seiten.relayout();
    }
    // What still does not fit: back to its size, and its cell named.
    const QList<wp::Range> felder = notenfelder(doc);
    for (int i = felder.size() - 1; i >= 0; --i) {
        const wp::Range &f = felder.at(i);
        if (wp::fieldLines(f) <= 1)
            continue;
        const TZLFieldName name = SplitFieldName(f.name);
        zuSchmal.prepend(QStringLiteral("\u201E%1\u201C im Feld %2 (%3) passt auch in %4 pt nicht auf eine Zeile")
                             .arg(f.plainText().simplified(), name.Data, NotenfeldFach(name.Data))
                             .arg(NotenSchriftMinimum));
        if (verkleinert.contains(i)) {
            schriftgroesseSetzen(f, verkleinert.value(i).vorher);
            zurueck = true;
        }
    }
    if (zurueck)
        seiten.relayout();
    // What stands smaller now: on the line of its row, lowered once for each paragraph
    // (two grades set smaller in one cell), by the grade that was the largest.
    bool gesenkt = false;
    if (!verkleinert.isEmpty()) {
        seiten.pageCount();
        const QList<wp::Range> jetzt = notenfelder(doc);
        QMap<int, std::pair<int, double>> absaetze; // paragraph: its field and the template's size
        for (auto it = verkleinert.cbegin(); it != verkleinert.cend(); ++it) {
            if (it.key() >= jetzt.size() || wp::fieldLines(jetzt.at(it.key())) != 1)
                continue;
            const wp::Range &f = jetzt.at(it.key());
            auto &a = absaetze[f.text->findBlock(f.contentStart()).blockNumber()];
            if (it->vorher > a.second)
                a = {it.key(), it->vorher};
        }
        for (const auto &[feld, vorher] : std::as_const(absaetze))
            gesenkt |= aufDieZeile(jetzt.at(feld), vorher);
    }
    if (gesenkt)
        seiten.relayout();
    return zuSchmal;
}
} // namespace

std::unique_ptr<wp::PageRenderer> ZeugnisDruckseiten(wp::Document &doc, wp::PageHook hook, QStringList *zuSchmal)
{
    auto seiten = zeugnisSeiten(std::make_unique<wp::PageRenderer>(doc, wp::InPlace{}), std::move(hook));
    const QStringList schmal = notenEinpassen(doc, *seiten);
    if (zuSchmal)
        *zuSchmal = schmal;
    return seiten;
}
