// The report-card window driven by key events and its buttons: walking a
// class, typing under form protection, live averages, saving and the save
// prompt, locks, conflicts with other machines, header data and output.

#include "core/DataRecords.h"
#include "core/ZLMusterdaten.h"
#include "core/Progini.h"
#include "core/ZLProg.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Spelling.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Objects.h"
#include "platform/wp/PageView.h"
#include "platform/wp/Pages.h"
#include "platform/wp/Units.h"
#include "records/PupilsDB.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLDruckregeln.h"
#include "reportcards/ZLMusterZeugnisse.h"
#include "reportcards/ZLZeugnisFenster.h"
#include "reportcards/fZeugnis.h"
#include "reportcards/fPreviewZeugnis.h"
#include "reportcards/fZeugnisDialoge.h"
#include "support/AnderesKonto.h"

#include "../platform/wp/SampleCard.h"
#include "core/ZLFiles.h"

#include <QHash>
#include <tuple>
#include <QAbstractTextDocumentLayout>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextLayout>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>
#include <QScrollBar>
#include <QWheelEvent>

Q_GUI_EXPORT int qt_defaultDpiY();

using namespace kvtest;

namespace {
QByteArray karte(const QString &bemerkung = QString())
{
    wp::Document doc;
    wp::Builder(doc, wp::Part::FirstHeader).bold(QStringLiteral("Grundschule am Park"));
    wp::Builder b(doc);
    b.bold(QStringLiteral("Halbjahreszeugnis")).paragraph();
    b.text(QStringLiteral("f\u00FCr ")).field(QStringLiteral("Vorname@schueler"), QStringLiteral("Anna")).paragraph();
    b.text(QStringLiteral("Deutsch: ")).field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2")).paragraph();
    b.text(QStringLiteral("Mathematik: ")).field(QStringLiteral("Note_MA@zeugnis")).paragraph();
    b.text(QStringLiteral("Durchschnitt: ")).field(QStringLiteral("Notendurchschnitt@zeugnis")).paragraph();
    b.text(QStringLiteral("Bemerkungen: ")).field(QStringLiteral("Text_Bemerkungen@zeugnis"), bemerkung).paragraph();
    b.text(QStringLiteral("Fehltage: ")).field(QStringLiteral("FTG@zeugnis"), QStringLiteral("4")).text(QStringLiteral(" "));
    b.field(QStringLiteral("TX_FTG@zeugnis"), QStringLiteral("Tage")).paragraph();
    b.text(QStringLiteral("Betragen: ")).choice(QStringLiteral("gut"), QStringLiteral("gut,befriedigend,ausreichend")).paragraph();
    b.object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"), QStringLiteral("yes")});
    b.object({QStringLiteral("FORMCHECKBOX"), QString(), QStringLiteral("T")}).paragraph();
    return wp::save(doc);
}

// A card whose grades stand in a table: a row of text above, the grade table, a remark after it.
QByteArray tabellenkarte()
{
    wp::Document doc;
    wp::Builder b(doc);
    b.text(QStringLiteral("Halbjahreszeugnis")).paragraph();
    b.table(2, 2, QStringLiteral("Noten"));
    b.cell(0, 0).text(QStringLiteral("Deutsch"));
    b.cell(0, 1).field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2"));
    b.cell(1, 0).text(QStringLiteral("Mathematik"));
    b.cell(1, 1).field(QStringLiteral("Note_MA@zeugnis"), QStringLiteral("3"));
    b.endTable();
    b.text(QStringLiteral("Bemerkungen: ")).field(QStringLiteral("Text_Bemerkungen@zeugnis"),
                                                 QStringLiteral("Das Kind liest gern. Es liest viel."));
    return wp::save(doc);
}

// A card of three pages and more: headings kept with their text, a framed grade
// table, paragraphs of every length and a long remark, every field filled (the
// print rules change no text of it).
QByteArray langeKarte()
{
    wp::Document doc;
    QTextCharFormat schrift;
    schrift.setFontFamilies({QStringLiteral("Arial")});
    schrift.setFontPointSize(11);
    QTextCharFormat fett = schrift;
    fett.setFontWeight(QFont::Bold);
    QTextBlockFormat mitNaechstem;
    mitNaechstem.setProperty(wp::KeepWithNextProperty, true);
    wp::Builder(doc, wp::Part::FirstHeader).bold(QStringLiteral("Grundschule am Park"));
    wp::Builder b(doc);
    b.text(QStringLiteral("Halbjahreszeugnis"), fett).paragraph();
    b.text(QStringLiteral("f\u00FCr "), schrift).field(QStringLiteral("Vorname@schueler"), QStringLiteral("Anna")).paragraph();
    b.table(8, 2, QStringLiteral("Noten"));
    QTextTableFormat tf = b.currentTable()->format();
    tf.setBorder(0.5);
    b.currentTable()->setFormat(tf);
    const char *faecher[] = {"DE", "MA", "SU", "EN", "MU", "KU", "SP", "RE"};
    for (int r = 0; r < 8; ++r) {
        b.cell(r, 0).text(QStringLiteral("Fach %1").arg(QLatin1String(faecher[r])), schrift);
        b.cell(r, 1).field(QStringLiteral("Note_%1@zeugnis").arg(QLatin1String(faecher[r])), QString::number(1 + r % 4));
    }
    b.endTable();
    const QString satz = QStringLiteral("Das Kind arbeitet im Unterricht aufmerksam mit und bringt eigene Ideen ein. ");
    for (int k = 1; k <= 14; ++k) {
        b.text(QStringLiteral("Lernbereich %1").arg(k), fett);
        b.cursor().mergeBlockFormat(mitNaechstem);
        b.paragraph();
        b.text(QStringLiteral("Absatz %1: ").arg(k) + satz.repeated(2 + (k * 5) % 7), schrift).paragraph();
    }
    b.text(QStringLiteral("Bemerkungen"), fett);
    b.cursor().mergeBlockFormat(mitNaechstem);
    b.paragraph();
    b.field(QStringLiteral("Text_Bemerkungen@zeugnis"), QStringLiteral("Anfang der Bemerkung. ") + satz.repeated(20)).paragraph();
    b.text(QStringLiteral("Schlusszeile"), schrift);
    return wp::save(doc);
}

// A line's text without blanks: painted runs and the text of a line differ only there.
QString ohneLeerzeichen(QString text)
{
    text.remove(QChar::ObjectReplacementCharacter);
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Each page's first and last line, as "first | last".
QStringList seitenEnden(const QList<QStringList> &seiten)
{
    QStringList enden;
    for (const QStringList &zeilen : seiten)
        enden << (zeilen.isEmpty() ? QString() : zeilen.first() + QStringLiteral(" | ") + zeilen.last());
    return enden;
}

// The lines of the body as the editor lays it out, page by page.
QList<QStringList> editorZeilen(const QTextDocument *body)
{
    QList<QStringList> seiten;
    const qreal hoehe = body->pageSize().height();
    for (QTextBlock block = body->begin(); hoehe > 0 && block.isValid(); block = block.next()) {
        const QTextLayout *tl = block.layout();
        const qreal oben = body->documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine zeile = tl->lineAt(i);
            const QString text = ohneLeerzeichen(block.text().mid(zeile.textStart(), zeile.textLength()));
            const int seite = int((oben + zeile.y() + zeile.height() / 2) / hoehe);
            while (!text.isEmpty() && seiten.size() <= seite)
                seiten.append(QStringList());
            if (!text.isEmpty())
                seiten[seite].append(text);
        }
    }
    return seiten;
}

// A paint device that keeps the text painted on it, line by line (runs on one baseline).
class Textaufnahme : public QPaintDevice, public QPaintEngine {
public:
    explicit Textaufnahme(QSize groesse) : m_groesse(groesse) {}
    QPaintEngine *paintEngine() const override { return const_cast<Textaufnahme *>(this); }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &neu) override
    {
        if (neu.state() & QPaintEngine::DirtyTransform)
            m_transform = neu.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QPointF at = m_transform.map(p);
        laeufe.append({at.y(), at.x(), item.text()});
    }
    Type type() const override { return QPaintEngine::User; }
    // The lines between top and bottom (device pixels), top to bottom.
    QStringList zeilen(qreal oben, qreal unten) const
    {
        QList<Lauf> sortiert = laeufe;
        std::stable_sort(sortiert.begin(), sortiert.end(), [](const Lauf &a, const Lauf &b) {
            return std::lround(a.y) != std::lround(b.y) ? a.y < b.y : a.x < b.x;
        });
        QStringList ergebnis;
        qreal zuletzt = -1e9;
        for (const Lauf &l : sortiert) {
            if (l.y < oben || l.y > unten)
                continue;
            if (std::lround(l.y) != std::lround(zuletzt) || ergebnis.isEmpty())
                ergebnis.append(QString());
            ergebnis.last() += l.text;
            zuletzt = l.y;
        }
        for (QString &z : ergebnis)
            z = ohneLeerzeichen(z);
        ergebnis.removeAll(QString());
        return ergebnis;
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_groesse.width();
        case PdmHeight: return m_groesse.height();
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    struct Lauf {
        qreal y, x;
        QString text;
    };
    QList<Lauf> laeufe;
    QSize m_groesse;
    QTransform m_transform;
};

// The body lines of every page as the renderer paints them (headers and footers left out).
QList<QStringList> gemalteZeilen(wp::PageRenderer &seiten)
{
    QList<QStringList> ergebnis;
    for (int i = 0; i < seiten.pageCount(); ++i) {
        const wp::PageSetup ps = seiten.pageSetup(i);
        const QSize papier = seiten.paperTwips(i);
        const QSize pixel(wp::units::twipsToPixels(papier.width(), 96), wp::units::twipsToPixels(papier.height(), 96));
        Textaufnahme aufnahme(pixel);
        {
            QPainter p(&aufnahme);
            seiten.paintPage(p, i, QRect(QPoint(0, 0), pixel), 96, 96, wp::PaintTarget::Pdf);
        }
        ergebnis.append(aufnahme.zeilen(wp::units::twipsToPixels(ps.marginTop, 96),
                                        pixel.height() - wp::units::twipsToPixels(ps.marginBottom, 96)));
    }
    return ergebnis;
}

QString feld(const wp::Document &doc, const char *name)
{
    return wp::fieldText(doc, QLatin1String(name)).value_or(QStringLiteral("<fehlt>"));
}

template <typename T> T *kind(const QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no %s", name);
    return c;
}

void zuFeld(TfrmZeugnis &w, const char *key)
{
    auto *liste = kind<QListWidget>(w, "lbxFeldliste");
    const QList<QListWidgetItem *> items = liste->findItems(QLatin1String(key), Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), key);
    Q_EMIT liste->itemClicked(items.first());
}

void tasten(TfrmZeugnis &w, const QString &text)
{
    QTest::keyClicks(w.editor(), text);
}

// The window's zoom: one of its buttons, or Ctrl and the mouse wheel from 100 %.
void zoomen(TfrmZeugnis &w, const QByteArray &wie)
{
    if (wie != "Mausrad") {
        kind<QPushButton>(w, wie.constData())->click();
        return;
    }
    kind<QPushButton>(w, "btZoom100")->click();
    QWidget *vp = w.editor()->viewport();
    const QPoint mitte = vp->rect().center();
    for (int i = 0; i < 3; ++i) {
        QWheelEvent rad(mitte, vp->mapToGlobal(mitte), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                        Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &rad);
    }
    QCOMPARE_NE(w.editor()->zoomPercent(), 100);
}

void speichern(QWidget &w, const QString &name)
{
    if (qEnvironmentVariableIsEmpty("KV_RENDER_DIR"))
        return;
    w.show();
    QApplication::processEvents();
    w.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QLatin1Char('/') + name);
}
} // namespace

class TestZeugnisBearbeiten : public QObject {
    Q_OBJECT

    struct Fixture {
        PupilsDB s;
        int anna, ben, zAnna, zBen, zAlt;
        explicit Fixture(SchoolDatabase::Where where) : s(where)
        {
            gSchule->Schuljahr = QStringLiteral("2024/2025");
            gSchule->Halbjahr = 1;
            gProg->ReadOnly = false;
            UserSettings = TUserSettings();
            DatabaseSettings = TDatabaseSettings();
            anna = s.pupil(QStringLiteral("Muster"), QStringLiteral("Anna"), QStringLiteral("3a"),
                           {{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}});
            ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"));
            zAnna = karteEinfuegen(anna, QStringLiteral("2024/2025"), 1, QStringLiteral("Muster"));
            zBen = karteEinfuegen(ben, QStringLiteral("2024/2025"), 1, QStringLiteral("Brandt"));
            zAlt = karteEinfuegen(anna, QStringLiteral("2023/2024"), 2, QStringLiteral("Muster"));
        }
        int karteEinfuegen(int sid, const QString &sj, int hj, const QString &name, const QString &typ = QStringLiteral("KVZ"))
        {
            return int(s.db().insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, Stufe, Klasse, "
                                                    "Formulartyp, Formular, Zeugnisdaten) VALUES (:P, :N, :V, :SJ, :HJ, 3, '3a', :T, "
                                                    "'Zeugnis GS 3.1.kvz', :D)"),
                                     {{QStringLiteral("P"), sid},
                                      {QStringLiteral("N"), name},
                                      {QStringLiteral("V"), name == QLatin1String("Brandt") ? QStringLiteral("Ben") : QStringLiteral("Anna")},
                                      {QStringLiteral("SJ"), sj},
                                      {QStringLiteral("HJ"), hj},
                                      {QStringLiteral("T"), typ},
                                      {QStringLiteral("D"), karte()}}));
        }
        std::unique_ptr<wp::Document> gespeichert(int zid)
        {
            auto doc = std::make_unique<wp::Document>();
            wp::load(*doc, s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}})
                               .toByteArray());
            return doc;
        }
    };

    static SchoolDatabase::Where where() { return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local; }

    // Anna's card made long, shown in a window of 1000 x 800 at that zoom.
    static void langeKarteZeigen(TfrmZeugnis &w, Fixture &f, const QString &zoom)
    {
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                      {{QStringLiteral("D"), langeKarte()}, {QStringLiteral("Z"), f.zAnna}});
        w.resize(1000, 800);
        w.Vorbereiten(f.zAnna, {f.zAnna});
        w.show();
        zoomen(w, zoom.toLatin1());
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }

private Q_SLOTS:
    void cleanup()
    {
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        presenter().clear();
        if (gProg)
            gProg->ReadOnly = false;
    }

    // A card whose name holds markup (text hidden in 1-pixel letters): every
    // label that shows it shows it as written.
    void nameMitMarkup_data() { addEngineRows(); }
    void nameMitMarkup()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const QString markup = QStringLiteral("<b>Meier</b><font size=1>Schmidt</font>");
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Name=:N WHERE ID=:Z"),
                      {{QStringLiteral("N"), markup}, {QStringLiteral("Z"), f.zAnna}});
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna, {f.zAnna, f.zBen});
        QCOMPARE(kind<QLabel>(w, "lbName")->text(), markup + QStringLiteral(", Anna   3a"));
        int gezeigt = 0;
        for (const QLabel *l : w.findChildren<QLabel *>()) {
            if (!l->text().contains(QLatin1String("Schmidt</font>")))
                continue;
            ++gezeigt;
            QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName()));
        }
        QVERIFY(gezeigt >= 1);
    }

    // A class walked by previous/next; tabs of the pupil's half-years; an archived card is read-only.
    void klasseDurchgehen_data() { addEngineRows(); }
    void klasseDurchgehen()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna, {f.zAnna, f.zBen});
        QCOMPARE(w.windowTitle(), ZeugnisCaption(1, QStringLiteral("2024/2025"), 3, false));
        // The title names the card, no internal numbers.
        QCOMPARE(w.windowTitle(), QStringLiteral("Zeugnis 1. Halbjahr 2024/2025  -  Jahrgangsstufe 3"));
        QCOMPARE(kind<QLabel>(w, "lbName")->text(), QStringLiteral("Muster, Anna   3a"));
        QVERIFY(kind<QPushButton>(w, "btPrior")->isHidden());
        QVERIFY(!kind<QPushButton>(w, "btNext")->isHidden());
        QCOMPARE(w.FFormularStatus, TFormularStatus::fls_Aktuell);
        QVERIFY(!w.FLocked);
        QVERIFY(!w.editor()->isReadOnly());
        auto *tabs = kind<QTabBar>(w, "tabHJ");
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("2024/2025-1"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("2023/2024-2"));
        QCOMPARE(tabs->currentIndex(), 0);
        // The earlier cards' tabs show from the first opening on.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(tabs->isVisible());
        QVERIFY(tabs->height() >= tabs->sizeHint().height());
        QStringList liste;
        for (int i = 0; i < kind<QListWidget>(w, "lbxFeldliste")->count(); ++i)
            liste << kind<QListWidget>(w, "lbxFeldliste")->item(i)->text();
        QCOMPARE(liste, QStringList({QStringLiteral("Note_DE"), QStringLiteral("Note_MA"), QStringLiteral("Text_Bemerkungen")}));
        speichern(w, QStringLiteral("zeugnisfenster.png"));

        // The cursor stays on the kind of field last used, for the next pupil as well.
        zuFeld(w, "Note_MA");
        QVERIFY(w.Naechstes());
        QCOMPARE(w.FZID, f.zBen);
        QCOMPARE(kind<QLabel>(w, "lbName")->text(), QStringLiteral("Brandt, Ben   3a"));
        QVERIFY(kind<QPushButton>(w, "btNext")->isHidden());
        QVERIFY(!kind<QPushButton>(w, "btPrior")->isHidden());
        tasten(w, QStringLiteral("4"));
        QCOMPARE(feld(w.editor()->wpDocument(), "Note_MA@zeugnis"), QStringLiteral("4"));
        // Moving on asks to save; the answer "Zeugnis speichern" stores the card.
        presenter().answerDialog([](QDialog *d) {
            kind<QPushButton>(*d, "bt1")->click();
            return d->result();
        });
        QVERIFY(w.Vorheriges());
        QCOMPARE(presenter().shown(Shown::Dialog).constLast().objectName, QStringLiteral("frmZeugnisSpeichern"));
        QCOMPARE(feld(*f.gespeichert(f.zBen), "Note_MA@zeugnis"), QStringLiteral("4"));
        QCOMPARE(w.FZID, f.zAnna);

        // The tab of the archived half-year: read-only, every change refused with the archive message.
        w.TabWechseln(1);
        QCOMPARE(w.FZID, f.zAlt);
        QCOMPARE(w.FFormularStatus, TFormularStatus::fls_Archiv);
        QCOMPARE(kind<QLabel>(w, "lbArchiv")->text(), QStringLiteral("Zeugnis Archiv"));
        QVERIFY(w.editor()->isReadOnly());
        QVERIFY(kind<QPushButton>(w, "btSpeichern")->isHidden());
        QVERIFY(!kind<QPushButton>(w, "btPDF")->isHidden());
        QCOMPARE(tabs->currentIndex(), 0); // the tabs are not rebuilt
        tasten(w, QStringLiteral("x"));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Dieses Zeugnis kann nicht ge\u00E4ndert werden"));
        QVERIFY(!w.editor()->isModified());
    }
    // Opening a card lays its text out once, at the zoom the window's size gives, and
    // not again when the window shows; so does loading another card. A new zoom lays
    // it out once more; resizing at a fixed zoom does not.
    void einmalGesetzt_data() { addEngineRows(); }
    void einmalGesetzt()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZeugnis w(f.s.db());
        w.resize(900, 700);
        wp::Editor *e = w.editor();
        QTextDocument *body = e->document();
        // Every layout run ends in the layout's update signal; an empty text is none.
        int laeufe = 0;
        auto zaehlen = [&] {
            connect(body->documentLayout(), &QAbstractTextDocumentLayout::update, &w, [&] {
                if (!body->isEmpty())
                    ++laeufe;
            });
        };
        zaehlen();
        connect(body, &QTextDocument::documentLayoutChanged, &w, zaehlen);
        w.Vorbereiten(f.zAnna, {f.zAnna, f.zBen});
        QCOMPARE(laeufe, 1);
        const int zoom = e->zoomPercent();
        w.show();
        e->viewport()->repaint();
        QCOMPARE(e->zoomPercent(), zoom);
        QCOMPARE(e->pageCount(), 1);
        QCOMPARE(laeufe, 1);
        // the header is laid out too, at the width of the text area, on the body's device
        QTextDocument *kopf = e->wpDocument().part(wp::Part::FirstHeader);
        QVERIFY(kopf);
        QVERIFY(kopf->textWidth() > 0);
        QVERIFY(kopf->documentLayout()->documentSize().height() > 0);
        QCOMPARE(kopf->documentLayout()->paintDevice(), body->documentLayout()->paintDevice());
        // the page fills the editor's width
        QVERIFY2(qAbs(e->pageRect(0).width() - e->viewport()->width()) < 40,
                 qPrintable(QStringLiteral("%1 %2").arg(e->pageRect(0).width()).arg(e->viewport()->width())));

        w.LoadZeugnis(f.zBen, false);
        e->viewport()->repaint();
        QCOMPARE(laeufe, 2);
        QCOMPARE(w.FZID, f.zBen);
        QCOMPARE(kind<QLabel>(w, "lbName")->text(), QStringLiteral("Brandt, Ben   3a"));

        // A zoom only scales the painting: the card is not laid out again.
        kind<QPushButton>(w, "btZoom100")->click();
        QCOMPARE(e->zoomPercent(), 100);
        QCOMPARE(laeufe, 2);
        // (wide enough that the page width is not the page at 100 %)
        w.resize(w.width() + 300, w.height() + 50);
        e->viewport()->repaint();
        QCOMPARE(laeufe, 2);
        kind<QPushButton>(w, "btZoomSeitenbreite")->click();
        QVERIFY(e->zoomPercent() != 100);
        QCOMPARE(laeufe, 2);
        w.resize(w.width() + 200, w.height());
        QVERIFY(e->zoomPercent() > zoom);
        e->viewport()->repaint();
        QCOMPARE(laeufe, 2);
        QCOMPARE(e->pageCount(), 1);
        e->setModified(false);
    }

    // Typing under form protection: fields only, Tab between them, quotes, line
    // breaks, averages after each key; every keystroke is stored.
    void tippen_data() { addEngineRows(); }
    void tippen()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        {
            TfrmZeugnis w(f.s.db());
            w.Vorbereiten(f.zAnna);
            QVERIFY(w.FEinzelzeugnis);
            QVERIFY(kind<QPushButton>(w, "btNext")->isHidden());
            wp::Document &doc = w.editor()->wpDocument();
            const QString vorher = w.editor()->document()->toPlainText();

            // Outside the fields nothing changes; Ctrl+A and cursor up/down are swallowed.
            QTextCursor c(w.editor()->document());
            c.setPosition(3);
            w.editor()->setTextCursor(c);
            tasten(w, QStringLiteral("x"));
            QTest::keyClick(w.editor(), Qt::Key_A, Qt::ControlModifier);
            QVERIFY(!w.editor()->textCursor().hasSelection());
            QTest::keyClick(w.editor(), Qt::Key_Down);
            QCOMPARE(w.editor()->textCursor().position(), 3);
            QCOMPARE(w.editor()->document()->toPlainText(), vorher);
            QVERIFY(!w.editor()->isModified());

            // The average follows the grade typed, not the one before it.
            zuFeld(w, "Note_MA");
            tasten(w, QStringLiteral("3"));
            QCOMPARE(feld(doc, "Note_MA@zeugnis"), QStringLiteral("3"));
            QVERIFY2(feld(doc, "Notendurchschnitt@zeugnis").startsWith(QStringLiteral("2,5")),
                     qPrintable(feld(doc, "Notendurchschnitt@zeugnis")));
            QVERIFY(w.Durchschnittstext().contains(QStringLiteral("2,5")));
            QTest::keyClick(w.editor(), Qt::Key_Backspace);
            QCOMPARE(feld(doc, "Note_MA@zeugnis"), QString());
            QVERIFY(!feld(doc, "Notendurchschnitt@zeugnis").startsWith(QStringLiteral("2,5")));
            tasten(w, QStringLiteral("1"));

            // Tab walks the fields (the average, then the remarks); quotes become typographic.
            QTest::keyClick(w.editor(), Qt::Key_Tab);
            QTest::keyClick(w.editor(), Qt::Key_Tab);
            QCOMPARE(w.FBereich, QStringLiteral("Text_Bemerkungen"));
            tasten(w, QStringLiteral("Sie sagt \"gern\""));
            QTest::keyClick(w.editor(), Qt::Key_Return);
            tasten(w, QStringLiteral("Ende"));
            QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QStringLiteral("Sie sagt \u201Egern\u201D\nEnde"));
            QCOMPARE(w.editor()->document()->blockCount(), f.gespeichert(f.zAnna)->body()->blockCount());

            // Saved, then typed on right away: closing asks, and "Zeugnis speichern" keeps the rest.
            kind<QPushButton>(w, "btSpeichern")->click();
            QCOMPARE(presenter().shown(Shown::Signal).constLast().caption, QStringLiteral("signal"));
            QVERIFY(!w.editor()->isModified());
            QCOMPARE(feld(*f.gespeichert(f.zAnna), "Note_MA@zeugnis"), QStringLiteral("1"));
            zuFeld(w, "Note_DE");
            QTest::keyClick(w.editor(), Qt::Key_Right);
            tasten(w, QStringLiteral("-"));
            presenter().answerDialog([](QDialog *d) {
                kind<QPushButton>(*d, "bt1")->click();
                return d->result();
            });
            kind<QPushButton>(w, "btClose")->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        const wp::Document &doc = w.editor()->wpDocument();
        QCOMPARE(feld(doc, "Note_DE@zeugnis"), QStringLiteral("2-"));
        QCOMPARE(feld(doc, "Note_MA@zeugnis"), QStringLiteral("1"));
        QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QStringLiteral("Sie sagt \u201Egern\u201D\nEnde"));
        // The row took the pupil's master data.
        QCOMPARE(f.s.value(QStringLiteral("SELECT Vorname FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), f.zAnna}}).toString(),
                 QStringLiteral("Anna"));
        QCOMPARE(f.s.value(QStringLiteral("SELECT Geburtsdatum FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), f.zAnna}}).toDate(),
                 QDate(2015, 3, 1));
    }

    // A grade that stands twice on the card (the form's table and a grade table added
    // to it) holds the grade typed in either place, on screen and stored.
    void feldZweimal_data() { addEngineRows(); }
    void feldZweimal()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        {
            wp::Document doc;
            QVERIFY(wp::load(doc, karte()));
            QTextCursor ende(doc.body());
            ende.movePosition(QTextCursor::End);
            ende.insertBlock();
            ende.insertText(QStringLiteral("Deutsch (Tabelle): "));
            wp::insertField(ende, QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2"));
            f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                          {{QStringLiteral("D"), wp::save(doc)}, {QStringLiteral("Z"), f.zAnna}});
        }
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        const auto beide = [](const wp::Document &doc) {
            QStringList texte;
            for (const wp::Range &r : wp::fields(doc))
                if (r.name == QLatin1String("Note_DE@zeugnis"))
                    texte << r.plainText();
            return texte;
        };
        QCOMPARE(beide(w.editor()->wpDocument()), (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
        zuFeld(w, "Note_DE");
        QTest::keyClick(w.editor(), Qt::Key_Right);
        tasten(w, QStringLiteral("-"));
        QCOMPARE(beide(w.editor()->wpDocument()), (QStringList{QStringLiteral("2-"), QStringLiteral("2-")}));
        QTest::keyClick(w.editor(), Qt::Key_Backspace);
        QTest::keyClick(w.editor(), Qt::Key_Backspace);
        tasten(w, QStringLiteral("3"));
        QCOMPARE(beide(w.editor()->wpDocument()), (QStringList{QStringLiteral("3"), QStringLiteral("3")}));
        QTest::keyClick(w.editor(), Qt::Key_Backspace);
        tasten(w, QStringLiteral("4"));
        kind<QPushButton>(w, "btSpeichern")->click();
        QCOMPARE(beide(*f.gespeichert(f.zAnna)), (QStringList{QStringLiteral("4"), QStringLiteral("4")}));
    }

    // "Nicht speichern" shows the stored card again: nothing discarded is printed or saved later.
    void nichtSpeichern_data() { addEngineRows(); }
    void nichtSpeichern()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna, {f.zAnna, f.zBen});
        zuFeld(w, "Note_MA");
        tasten(w, QStringLiteral("6"));
        presenter().answerDialog([](QDialog *d) {
            kind<QPushButton>(*d, "bt0")->click();
            return d->result();
        });
        QVERIFY(w.CheckSave());
        QVERIFY(!w.editor()->isModified());
        QCOMPARE(feld(w.editor()->wpDocument(), "Note_MA@zeugnis"), QString());
        // A save now stores nothing of the discarded edit, and moving on asks nothing.
        QVERIFY(w.Naechstes());
        QCOMPARE(presenter().shown(Shown::Dialog).size(), 1);
        QCOMPARE(feld(*f.gespeichert(f.zAnna), "Note_MA@zeugnis"), QString());
    }

    // A card of the sample school only opened, looked at and walked through asks
    // nothing on closing; a typed grade asks, by keys alone.
    void nurGeoeffnet_data() { addEngineRows(); }
    void nurGeoeffnet()
    {
        KV_ENGINE_ROW();
        SchoolDatabase s(where());
        FillMusterschule(s.db(), TMusterschuleGroesse{1, 3, 1});
        LoadSchuldaten();
        QCOMPARE(MusterZeugnisseAnlegen(s.db()).Fehler, 0);
        gProg->ReadOnly = false;
        QList<int> ids;
        db::Rows q = s.db().query(QStringLiteral("SELECT ID FROM Zeugnisse WHERE Schuljahr=:SJ AND Halbjahr=:HJ ORDER BY ID"),
                                   {{QStringLiteral("SJ"), gSchule->Schuljahr}, {QStringLiteral("HJ"), gSchule->Halbjahr}});
        while (q.next())
            ids << q.value(0).toInt();
        QVERIFY(ids.size() >= 2);
        {
            TfrmZeugnis w(s.db());
            w.Vorbereiten(ids.first(), ids);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTest::qWait(50); // the spell checker starts after showing
            QVERIFY2(!w.editor()->isModified(), "opened");
            QTest::mouseClick(w.editor()->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
            QTest::keyClick(w.editor(), Qt::Key_Tab);
            QTest::keyClick(w.editor(), Qt::Key_F9);
            QVERIFY2(!w.editor()->isModified(), "looked at");
            QVERIFY(w.Naechstes());
            QVERIFY(w.Vorheriges());
            kind<QPushButton>(w, "btClose")->click();
            QVERIFY(!w.isVisible());
            QVERIFY(presenter().shown(Shown::Dialog).isEmpty());
        }
        // A change asks on closing; Return takes the default answer "Zeugnis speichern".
        TfrmZeugnis w(s.db());
        w.Vorbereiten(ids.first(), ids);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(!w.FLocked);
        // Typing goes into the card's first field, not into a button.
        QCOMPARE(QApplication::focusWidget(), w.editor());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        QVERIFY(w.editor()->isModified());
        presenter().answerDialog([](QDialog *d) {
            QTest::keyClick(d, Qt::Key_Return);
            return d->result();
        });
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(presenter().shown(Shown::Dialog).size(), 1);
        QCOMPARE(presenter().shown(Shown::Dialog).first().objectName, QStringLiteral("frmZeugnisSpeichern"));
        QVERIFY(!w.isVisible());
        QVERIFY(!w.editor()->isModified());
    }

    // "Alle Zeugnisse", "Zensurenübersicht" (button and menu) and "Notizen": each
    // asks to save first where it leaves the card, opens its window for the card's
    // pupil or class, and shows the card as stored afterwards.
    void klassenKnoepfe_data() { addEngineRows(); }
    void klassenKnoepfe()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const TfrmZeugnis::Services alt = TfrmZeugnis::services();
        QStringList aufrufe;
        auto anderswo = [&f](const QString &note) {
            wp::Document doc;
            wp::load(doc, karte());
            wp::setFieldText(doc, QStringLiteral("Note_MA@zeugnis"), note);
            f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                          {{QStringLiteral("D"), wp::save(doc)}, {QStringLiteral("Z"), f.zAnna}});
        };
        TfrmZeugnis::services().Zensurenuebersicht = [&](QWidget *owner, int sid) {
            aufrufe << QStringLiteral("Zensuren %1").arg(sid);
            QCOMPARE(owner->objectName(), QStringLiteral("frmZeugnis"));
            anderswo(QStringLiteral("1"));
        };
        TfrmZeugnis::services().Notizen = [&](QWidget *, int sid) { aufrufe << QStringLiteral("Notizen %1").arg(sid); };
        {
            TfrmZeugnis w(f.s.db());
            w.Vorbereiten(f.zAnna, {f.zAnna, f.zBen});
            for (const char *name : {"btAlleZeugnisse", "btZensurenuebersicht", "btNotiz"}) {
                QVERIFY2(!kind<QPushButton>(w, name)->isHidden(), name);
                QVERIFY2(kind<QPushButton>(w, name)->isEnabled(), name);
            }
            // The overview after a typed grade: saved first, then the card as the overview left it.
            zuFeld(w, "Note_MA");
            tasten(w, QStringLiteral("4"));
            presenter().answerDialog([](QDialog *d) {
                kind<QPushButton>(*d, "bt1")->click();
                return d->result();
            });
            kind<QPushButton>(w, "btZensurenuebersicht")->click();
            QCOMPARE(aufrufe, QStringList{QStringLiteral("Zensuren %1").arg(f.anna)});
            QCOMPARE(feld(w.editor()->wpDocument(), "Note_MA@zeugnis"), QStringLiteral("1"));
            QVERIFY(!w.editor()->isModified());
            kind<QPushButton>(w, "btNotiz")->click();
            QCOMPARE(aufrufe.constLast(), QStringLiteral("Notizen %1").arg(f.anna));

            // One entry for the class: the field under the cursor preset, the card's fields offered.
            anderswo(QStringLiteral("3"));
            presenter().answerDialog([](QDialog *d) {
                auto *feldname = kind<QComboBox>(*d, "cbFeldname");
                [&] {
                    QCOMPARE(d->objectName(), QStringLiteral("frmEintragAlleText"));
                    QCOMPARE(feldname->currentText(), QStringLiteral("Note_MA"));
                    QVERIFY(feldname->findText(QStringLiteral("Text_Bemerkungen")) >= 0);
                }();
                return int(QDialog::Accepted);
            });
            kind<QPushButton>(w, "btAlleZeugnisse")->click();
            QCOMPARE(presenter().shown(Shown::Dialog).constLast().objectName, QStringLiteral("frmEintragAlleText"));
            QCOMPARE(feld(w.editor()->wpDocument(), "Note_MA@zeugnis"), QStringLiteral("3"));
        }
        // A single card offers neither the class entry nor the overview; notes stay.
        {
            TfrmZeugnis w(f.s.db());
            w.Vorbereiten(f.zAnna);
            QVERIFY(kind<QPushButton>(w, "btAlleZeugnisse")->isHidden());
            QVERIFY(kind<QPushButton>(w, "btZensurenuebersicht")->isHidden());
            QVERIFY(!kind<QPushButton>(w, "btNotiz")->isHidden());
        }
        TfrmZeugnis::services() = alt;
    }

    // A card changed or deleted elsewhere, or whose pupil is gone, is never overwritten; the edits stay.
    void konflikt_data() { addEngineRows(); }
    void konflikt()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        zuFeld(w, "Note_MA");
        tasten(w, QStringLiteral("5"));
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                      {{QStringLiteral("D"), karte(QStringLiteral("anderswo"))}, {QStringLiteral("Z"), f.zAnna}});
        QVERIFY(!w.SaveZeugnis());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnis nicht gespeichert"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("anderen Arbeitsplatz")));
        QVERIFY(w.editor()->isModified());
        QCOMPARE(feld(w.editor()->wpDocument(), "Note_MA@zeugnis"), QStringLiteral("5"));
        QCOMPARE(feld(*f.gespeichert(f.zAnna), "Text_Bemerkungen@zeugnis"), QStringLiteral("anderswo"));

        f.s.db().exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), f.zAnna}});
        QVERIFY(!w.SaveZeugnis());
        QVERIFY(presenter().last().content.contains(QStringLiteral("an einem anderen Arbeitsplatz gel\u00F6scht")));
        QCOMPARE(f.s.count(QStringLiteral("Zeugnisse"), QStringLiteral("ID=:Z"), {{QStringLiteral("Z"), f.zAnna}}), 0);

        // Ben's pupil row is gone: his card keeps its identity; a pupil without birth date stores NULL.
        TfrmZeugnis b(f.s.db());
        b.Vorbereiten(f.zBen);
        zuFeld(b, "Note_MA");
        tasten(b, QStringLiteral("2"));
        QVERIFY(b.SaveZeugnis());
        QVERIFY(f.s.value(QStringLiteral("SELECT Geburtsdatum FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), f.zBen}}).isNull());
        tasten(b, QStringLiteral("-"));
        f.s.db().exec(QStringLiteral("DELETE FROM Schueler WHERE ID=:P"), {{QStringLiteral("P"), f.ben}});
        QVERIFY(!b.SaveZeugnis());
        QCOMPARE(f.s.value(QStringLiteral("SELECT Name FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), f.zBen}}).toString(),
                 QStringLiteral("Brandt"));
        QCOMPARE(feld(*f.gespeichert(f.zBen), "Note_MA@zeugnis"), QStringLiteral("2"));
    }

    // Clearing groups of entries, taking entries over from another half-year, appending a file.
    void befehle_data() { addEngineRows(); }
    void befehle()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        {
            wp::Document alt;
            wp::load(alt, karte(QStringLiteral("aus dem Vorjahr")));
            wp::setFieldText(alt, QStringLiteral("Note_DE@zeugnis"), QString());
            wp::setFieldText(alt, QStringLiteral("Note_MA@zeugnis"), QStringLiteral("4"));
            f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                          {{QStringLiteral("D"), wp::save(alt)}, {QStringLiteral("Z"), f.zAlt}});
        }
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        const wp::Document &doc = w.editor()->wpDocument();

        // "Alle Notenfelder": grades only, and an empty earlier grade never overwrites.
        QVERIFY(w.VorzeugnisUebernehmen(QStringLiteral("2023/2024"), 2, 2));
        QCOMPARE(feld(doc, "Note_DE@zeugnis"), QStringLiteral("2"));
        QCOMPARE(feld(doc, "Note_MA@zeugnis"), QStringLiteral("4"));
        QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QString());
        QVERIFY(w.editor()->isModified());
        QVERIFY(w.VorzeugnisUebernehmen(QStringLiteral("2023/2024"), 2, 3));
        QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QStringLiteral("aus dem Vorjahr"));
        // No card of that half-year: said, nothing changes.
        QVERIFY(!w.VorzeugnisUebernehmen(QStringLiteral("2020/2021"), 1, 1));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Daten\u00FCbernahme aus Vorhalbjahr nicht m\u00F6glich"));
        // The choice list offers every other half-year, never the current one.
        presenter().answerDialog([](QDialog *d) {
            auto *hj = kind<QComboBox>(*d, "cbHalbjahr");
            [&] { QCOMPARE(hj->count(), 1); }();
            return int(QDialog::Rejected);
        });
        kind<QPushButton>(w, "btUebernehmen")->click();

        // "Alle Noten" empties grades, not texts.
        w.ZeugnisDatenLoeschen(2);
        QCOMPARE(feld(doc, "Note_DE@zeugnis"), QString());
        QCOMPARE(feld(doc, "Note_MA@zeugnis"), QString());
        QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QStringLiteral("aus dem Vorjahr"));

        // A text file in the Windows code page becomes a new section after the card.
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("anhang.txt"));
        QFile out(datei);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("Gr\xFC\xDF" "e aus Hannover\r\n");
        out.close();
        QVERIFY(w.DateiAnfuegen(datei));
        const QString text = w.editor()->document()->toPlainText();
        QVERIFY(text.indexOf(QStringLiteral("Gr\u00FC\u00DFe aus Hannover")) > text.indexOf(QStringLiteral("Betragen")));
        QVERIFY(w.SaveZeugnis());
        QVERIFY(f.gespeichert(f.zAnna)->body()->toPlainText().contains(QStringLiteral("Gr\u00FC\u00DFe aus Hannover")));
    }

    // "Formular": the card made anew from a template keeps what both forms hold; "Nicht speichern" drops it.
    void neuAnlegen()
    {
        Fixture f(SchoolDatabase::Where::Local);
        wp::Document vorlage;
        wp::Builder b(vorlage);
        b.text(QStringLiteral("Schuljahr ")).field(QStringLiteral("Schuljahr@zeugnis")).paragraph();
        b.text(QStringLiteral("Deutsch ")).field(QStringLiteral("Note_DE@zeugnis")).paragraph();
        b.text(QStringLiteral("Englisch ")).field(QStringLiteral("Note_EN@zeugnis")).paragraph();
        b.text(QStringLiteral("Bemerkungen ")).field(QStringLiteral("Text_Bemerkungen@zeugnis")).paragraph();
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("Zeugnis GS 3.2.kvz"));
        QVERIFY(wp::saveFile(vorlage, datei));

        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        zuFeld(w, "Text_Bemerkungen");
        tasten(w, QStringLiteral("bleibt"));
        QVERIFY(w.FormularNeuAnlegen(datei));
        const wp::Document &doc = w.editor()->wpDocument();
        QCOMPARE(w.FFormularStatus, TFormularStatus::fls_Neu);
        QCOMPARE(feld(doc, "Note_DE@zeugnis"), QStringLiteral("2"));
        QCOMPARE(feld(doc, "Text_Bemerkungen@zeugnis"), QStringLiteral("bleibt"));
        QCOMPARE(feld(doc, "Schuljahr@zeugnis"), QStringLiteral("2024/2025"));
        QCOMPARE(doc.variable(QStringLiteral("Filename")), QStringLiteral("Zeugnis GS 3.2.kvz"));
        QVERIFY(!wp::fieldExists(doc, QStringLiteral("Note_MA@zeugnis")));

        // The red bar shows on screen until the card is saved.
        QImage img(794, 1123, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter painter(&img);
            wp::PagePaintInfo info;
            info.painter = &painter;
            info.pageRect = img.rect();
            info.document = &doc;
            w.Seitenanzeige(info);
        }
        QCOMPARE(img.pixel(400, 5), qRgb(255, 0, 0));

        presenter().answerDialog([](QDialog *d) {
            kind<QPushButton>(*d, "bt0")->click();
            return d->result();
        });
        QVERIFY(w.CheckSave());
        QCOMPARE(w.FFormularStatus, TFormularStatus::fls_Aktuell);
        QVERIFY(wp::fieldExists(w.editor()->wpDocument(), QStringLiteral("Note_MA@zeugnis")));

        // Saved, the row takes the new template's name.
        QVERIFY(w.FormularNeuAnlegen(datei));
        QVERIFY(w.SaveZeugnis());
        QCOMPARE(w.FFormularStatus, TFormularStatus::fls_Aktuell);
        QCOMPARE(f.s.value(QStringLiteral("SELECT Formular FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), f.zAnna}}).toString(),
                 QStringLiteral("Zeugnis GS 3.2.kvz"));

        // The old template's name comes from the row: it never leads outside the template folder.
        gZeugnis->Formular = QStringLiteral("../../geheim.kvz");
        QCOMPARE(w.AltesFormular(), QString());
    }

    // Locks: the pupil's, the card's, a read-only database; a missing or foreign card.
    void sperren_data()
    {
        QTest::addColumn<QString>("art");
        QTest::addColumn<QString>("archiv");
        QTest::newRow("schueler") << QStringLiteral("schueler") << QStringLiteral("Sch\u00FCler gesperrt");
        QTest::newRow("zeugnis") << QStringLiteral("zeugnis") << QStringLiteral("Zeugnis gesperrt");
        QTest::newRow("schreibgeschuetzt") << QStringLiteral("readonly") << QString();
    }
    void sperren()
    {
        QFETCH(QString, art);
        QFETCH(QString, archiv);
        Fixture f(SchoolDatabase::Where::Local);
        if (art == QLatin1String("schueler"))
            f.s.db().exec(QStringLiteral("UPDATE Schueler SET MLock=:M WHERE ID=:P"), {{QStringLiteral("M"), true}, {QStringLiteral("P"), f.anna}});
        else if (art == QLatin1String("zeugnis"))
            f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET MLock=:M WHERE ID=:Z"), {{QStringLiteral("M"), true}, {QStringLiteral("Z"), f.zAnna}});
        else
            gProg->ReadOnly = true;
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        QVERIFY(w.FLocked);
        QVERIFY(w.editor()->isReadOnly());
        QVERIFY(kind<QPushButton>(w, "btSpeichern")->isHidden());
        QCOMPARE(kind<QLabel>(w, "lbArchiv")->text(), archiv);
        QCOMPARE(!kind<QLabel>(w, "imLock")->isHidden(), !archiv.isEmpty());
        zuFeld(w, "Note_MA");
        tasten(w, QStringLiteral("1"));
        QCOMPARE(presenter().last().instruction, archiv.isEmpty() ? QStringLiteral("Datenbank schreibgesch\u00FCtzt")
                                                                   : QStringLiteral("Dieses Zeugnis kann nicht ge\u00E4ndert werden"));
        QCOMPARE(feld(w.editor()->wpDocument(), "Note_MA@zeugnis"), QString());
        if (archiv.isEmpty())
            QVERIFY(w.windowTitle().endsWith(QStringLiteral("  (schreibgesch\u00FCtzt)")));
        // No prompt, nothing stored.
        QVERIFY(w.CheckSave());
        QVERIFY(!w.SaveZeugnis());
    }

    void fehlerhaft()
    {
        Fixture f(SchoolDatabase::Where::Local);
        const int wdt = f.karteEinfuegen(f.ben, QStringLiteral("2024/2025"), 2, QStringLiteral("Brandt"), QStringLiteral("WDT"));
        for (int zid : {999999, wdt}) {
            TfrmZeugnis w(f.s.db());
            w.Vorbereiten(zid);
            QCOMPARE(w.windowTitle(), QStringLiteral("Zeugnis - Fehler"));
            QCOMPARE(w.FFormularStatus, TFormularStatus::fls_Leer);
            QVERIFY(w.editor()->document()->toPlainText().contains(QStringLiteral("Fehler ZL1")));
            QVERIFY(w.FLocked);
            for (const char *b : {"btSpeichern", "btPrint", "btPDF", "btFormular", "btZeugnisDelete"})
                QVERIFY2(kind<QPushButton>(w, b)->isHidden(), b);
            // Protection off for good does not make the information document editable.
            UserSettings.FormularschutzAUS = true;
            w.UpdateLockState();
            QVERIFY(w.editor()->isReadOnly());
            UserSettings.FormularschutzAUS = false;
        }
    }

    // Header data: absences emptied in the dialog empty their fields, the unit words stay.
    void kopfdaten()
    {
        Fixture f(SchoolDatabase::Where::Local);
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        presenter().answerDialog([](QDialog *d) {
            kind<QLineEdit>(*d, "eFTG")->clear();
            kind<QLineEdit>(*d, "eFTGUE")->clear();
            Q_EMIT kind<QLineEdit>(*d, "eFTG")->textEdited(QString());
            kind<QPushButton>(*d, "btOK")->click();
            return d->result();
        });
        w.btZeugnisdatenClick();
        const wp::Document &doc = w.editor()->wpDocument();
        QCOMPARE(feld(doc, "FTG@zeugnis"), QString());
        QCOMPARE(feld(doc, "TX_FTG@zeugnis"), QStringLiteral("Tage"));
        QCOMPARE(feld(doc, "Vorname@schueler"), QStringLiteral("Anna"));
        QVERIFY(w.editor()->isModified());
    }

    // Check boxes keep the form of their parameter; a choice field offers its list.
    void ankreuzenUndAuswahl()
    {
        Fixture f(SchoolDatabase::Where::Local);
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        auto objekte = [&w] { return wp::textObjects(w.editor()->document(), wp::Part::Body); };
        for (const wp::ObjectRef &ref : objekte())
            Q_EMIT w.editor()->objectClicked(ref, Qt::LeftButton);
        QStringList parameter;
        for (const wp::ObjectRef &ref : objekte())
            parameter << ref.object.parameter;
        QCOMPARE(parameter, QStringList({QStringLiteral("false"), QStringLiteral("F")}));
        QVERIFY(w.editor()->isModified());
    }

    void regeln_data()
    {
        QTest::addColumn<QString>("ist");
        QTest::addColumn<QString>("soll");
        QTest::newRow("feldliste") << FeldlisteAlsSpalten({QStringLiteral("Note_DE"), QStringLiteral("Fach_RE"),
                                                           QStringLiteral("Kurs_MA"), QStringLiteral("Text_Bemerkungen")})
                                   << QStringLiteral("DE,F-RE,K-MA,T-Bemerkungen");
        QTest::newRow("dateiname") << ZeugnisDateiname(QStringLiteral("2023/2024"), 1, QStringLiteral("M\u00FCller"), QStringLiteral("Anna"))
                                   << QStringLiteral("ZG-20232024-1 M\u00FCller_Anna");
        QTest::newRow("ankreuzfeld yes") << AnkreuzfeldUmschalten(QStringLiteral("ANKREUZFELD"), QStringLiteral("yes")) << QStringLiteral("false");
        QTest::newRow("ankreuzfeld leer") << AnkreuzfeldUmschalten(QStringLiteral("ANKREUZFELD"), QString()) << QStringLiteral("true");
        QTest::newRow("checkbox on") << AnkreuzfeldUmschalten(QStringLiteral("FORMCHECKBOX"), QStringLiteral("on")) << QStringLiteral("off");
        QTest::newRow("checkbox 0") << AnkreuzfeldUmschalten(QStringLiteral("FORMCHECKBOX"), QStringLiteral("0")) << QStringLiteral("1");
        QTest::newRow("checkbox NO") << AnkreuzfeldUmschalten(QStringLiteral("FORMCHECKBOX"), QStringLiteral("NO")) << QStringLiteral("YES");
        QTest::newRow("tag") << FehlzeitEinheit(QStringLiteral("FTGUE"), 1) << QStringLiteral("Tag");
        QTest::newRow("stunden") << FehlzeitEinheit(QStringLiteral("VSP"), 0) << QStringLiteral("Stunden");
    }
    void regeln()
    {
        QFETCH(QString, ist);
        QFETCH(QString, soll);
        QCOMPARE(ist, soll);
    }

    // A teacher who fits a remark on the screen finds it on the same page on paper:
    // the window at every zoom and the preview at every zoom end each page of a long
    // card at the line where print ends it.
    void seitenWieGedruckt_data()
    {
        addEngineRows({QStringLiteral("Fenster btZoomSeitenbreite"), QStringLiteral("Fenster btZoom100"),
                       QStringLiteral("Fenster btZoomGanzeSeite"), QStringLiteral("Fenster Mausrad"),
                       QStringLiteral("Vorschau btZoomSeitenbreite"), QStringLiteral("Vorschau btZoom100"),
                       QStringLiteral("Vorschau btZoomGanzeSeite")});
    }
    void seitenWieGedruckt()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        Fixture f(where());
        const QByteArray daten = langeKarte();
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                      {{QStringLiteral("D"), daten}, {QStringLiteral("Z"), f.zAnna}});
        // Print and PDF: the card with its print rules, through the print renderer.
        wp::Document druck;
        QVERIFY(wp::load(druck, daten));
        QStringList abgelehnt;
        QVERIFY(DruckregelnAnwenden(druck, TDruckregeln::Aktuell(&druck), abgelehnt) >= 0);
        const QStringList gedruckt = seitenEnden(gemalteZeilen(*ZeugnisSeiten(druck)));
        QVERIFY2(gedruckt.size() >= 3, qPrintable(gedruckt.join(u'\n')));

        const QByteArray knopf = fall.section(QLatin1Char(' '), 1).toLatin1();
        QStringList gezeigt;
        if (fall.startsWith(QLatin1String("Fenster"))) {
            TfrmZeugnis w(f.s.db());
            w.resize(1000, 800);
            w.Vorbereiten(f.zAnna, {f.zAnna});
            w.show();
            // On the screen the window is painted, and the pages are broken by then.
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            zoomen(w, knopf);
            w.editor()->viewport()->repaint();
            gezeigt = seitenEnden(editorZeilen(w.editor()->document()));
            // The zoom only scales the pages: every zoom breaks them where 100 % does.
            kind<QPushButton>(w, "btZoom100")->click();
            QCOMPARE(seitenEnden(editorZeilen(w.editor()->document())), gezeigt);
            w.editor()->setModified(false);
        } else {
            TfrmPreviewZeugnis p;
            p.resize(900, 1000);
            QVERIFY(p.Laden(QStringLiteral("Muster, Anna"), QString(), QString::fromUtf8(daten), QString()));
            p.show();
            kind<QPushButton>(p, knopf.constData())->click();
            p.seiten()->viewport()->repaint();
            QVERIFY(p.seiten()->isVisible());
            QVERIFY(p.seiten()->renderer());
            gezeigt = seitenEnden(gemalteZeilen(*p.seiten()->renderer()));
        }
        QCOMPARE(gezeigt, gedruckt);
    }

    // After a zoom button the keyboard goes on in the text.
    void zoomFokus_data() { addEngineRows(); }
    void zoomFokus()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna, {f.zAnna});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const char *name : {"btZoom100", "btZoomSeitenbreite", "btZoomGanzeSeite"}) {
            auto *knopf = kind<QPushButton>(w, name);
            knopf->setFocus();
            QCOMPARE(w.focusWidget(), knopf);
            knopf->click();
            QVERIFY2(w.focusWidget() == w.editor(), name);
        }
    }

    // Checking while typing, switched off in the settings, stays off in the next card
    // window of the program run, and on again once switched on.
    void rechtschreibungBleibt_data() { addEngineRows(); }
    void rechtschreibungBleibt()
    {
        KV_ENGINE_ROW();
        if (!wp::SpellChecker::sharedGerman())
            QSKIP("no German dictionary installed");
        Fixture f(where());
        const auto zurueck = qScopeGuard([] { wp::setSpellOptions(wp::SpellOptions()); });
        for (const bool an : {false, true}) {
            wp::SpellOptions o;
            o.whileTyping = an;
            wp::setSpellOptions(o);
            TfrmZeugnis w(f.s.db());
            w.Vorbereiten(f.zAnna, {f.zAnna});
            QTRY_COMPARE(w.editor()->spellChecking(), an);
            QTest::qWait(20);
            QCOMPARE(w.editor()->spellChecking(), an);
        }
    }

    // The context menu (also behind "Hilfsfunktionen") holds every entry of the editing
    // commands, enabled while the card may be changed, the table commands only in a table.
    // The table commands work with form protection off and are refused under it; a word is
    // found and replaced in the card's fields.
    void kontextmenue_data() { addEngineRows(); }
    void kontextmenue()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        for (int zid : {f.zAnna, f.zAlt})
            f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                          {{QStringLiteral("D"), tabellenkarte()}, {QStringLiteral("Z"), zid}});
        const QStringList teil = {
            QStringLiteral("R\u00FCckg\u00E4ngig"), QStringLiteral("Ausschneiden"), QStringLiteral("Kopieren"),
            QStringLiteral("Kopieren gesamtes Feld"), QStringLiteral("Einf\u00FCgen"), QStringLiteral("Seitenwechsel einf\u00FCgen"),
            QStringLiteral("Symbol / Sonderzeichen einf\u00FCgen..."), QStringLiteral("Rechtschreibpr\u00FCfung"),
            QStringLiteral("Rechtschreibpr\u00FCfung Einstellungen..."), QStringLiteral("Schriftgr\u00F6\u00DFe Textfelder -1"),
            QStringLiteral("Schriftgr\u00F6\u00DFe Textfelder +1"), QStringLiteral("Schriftart..."),
            QStringLiteral("Absatzeigenschaften..."), QStringLiteral("Rahmen und Schattierung..."),
            QStringLiteral("Stilvorlagen bearbeiten (Schriftarten)..."), QStringLiteral("Eigene Formatierung entfernen"),
            QStringLiteral("Seitenr\u00E4nder \u00E4ndern..."), QStringLiteral("Suchen und Ersetzen..."),
            QStringLiteral("Formularschutz ein-/ausschalten"), QStringLiteral("Tabellen bearbeiten")};
        const QStringList tabelle = {
            QStringLiteral("Spalte einf\u00FCgen"), QStringLiteral("Spalte l\u00F6schen"), QStringLiteral("Zeile l\u00F6schen"),
            QStringLiteral("Zeile einf\u00FCgen"), QStringLiteral("Kopie der aktuellen Tabellenzeile einf\u00FCgen"),
            QStringLiteral("Tabelle an Cursoposition trennen"), QStringLiteral("Tabelleneingenschaften..."),
            QStringLiteral("Gedrehten Text eingeben..."), QStringLiteral("Rahmen und Schattierungen...")};
        // The menu as "Hilfsfunktionen" opens it: each entry with its state, the table
        // commands under "Tabellen bearbeiten/".
        auto menue = [](TfrmZeugnis &w) {
            kind<QPushButton>(w, "btHilfsfunktionen")->click();
            auto *m = kind<QMenu>(w, "pMenueText");
            QMap<QString, QAction *> eintraege;
            for (QAction *a : m->actions()) {
                if (a->isSeparator())
                    continue;
                eintraege.insert(a->text(), a);
                if (a->menu())
                    for (QAction *u : a->menu()->actions())
                        if (!u->isSeparator())
                            eintraege.insert(a->text() + QLatin1Char('/') + u->text(), u);
            }
            m->close();
            return eintraege;
        };
        auto cursorIn = [](TfrmZeugnis &w, const QString &feld) {
            for (const wp::Range &r : wp::ranges(w.editor()->document(), wp::RangeType::Field))
                if (r.name == feld) {
                    QTextCursor c(w.editor()->document());
                    c.setPosition(r.contentStart());
                    w.editor()->setTextCursor(c);
                    return;
                }
            QFAIL(qPrintable(feld));
        };

        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna, {f.zAnna});
        cursorIn(w, QStringLiteral("Text_Bemerkungen@zeugnis"));
        auto e = menue(w);
        for (const QString &t : teil)
            QVERIFY2(e.contains(t) && (e.value(t)->isEnabled() || t == QLatin1String("Tabellen bearbeiten")), qPrintable(t));
        QVERIFY(!e.value(QStringLiteral("Tabellen bearbeiten"))->isEnabled());
        cursorIn(w, QStringLiteral("Note_MA@zeugnis"));
        e = menue(w);
        QVERIFY(e.value(QStringLiteral("Tabellen bearbeiten"))->isEnabled());
        for (const QString &t : tabelle)
            QVERIFY2(e.contains(QStringLiteral("Tabellen bearbeiten/") + t), qPrintable(t));
        QTextTable *noten = w.editor()->textCursor().currentTable();
        QVERIFY(noten);

        // Under form protection rows and columns stay as they are: they carry the form's fields.
        e.value(QStringLiteral("Tabellen bearbeiten/Zeile l\u00F6schen"))->trigger();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Tabellen bearbeiten"));
        QCOMPARE(noten->rows(), 2);
        // Protection off: a row below the cursor's, a column after it, and away again.
        w.FormularschutzUmschalten();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formularschutz AUS"));
        e = menue(w);
        e.value(QStringLiteral("Tabellen bearbeiten/Zeile einf\u00FCgen"))->trigger();
        QCOMPARE(noten->rows(), 3);
        QCOMPARE(noten->cellAt(2, 1).firstCursorPosition().block().text(), QString());
        QVERIFY(w.editor()->isModified());
        e.value(QStringLiteral("Tabellen bearbeiten/Spalte einf\u00FCgen"))->trigger();
        QCOMPARE(noten->columns(), 3);
        w.editor()->setTextCursor(noten->cellAt(0, 2).firstCursorPosition());
        e.value(QStringLiteral("Tabellen bearbeiten/Spalte l\u00F6schen"))->trigger();
        QCOMPARE(noten->columns(), 2);
        w.editor()->setTextCursor(noten->cellAt(2, 0).firstCursorPosition());
        e.value(QStringLiteral("Tabellen bearbeiten/Zeile l\u00F6schen"))->trigger();
        QCOMPARE(noten->rows(), 2);
        for (const char *name : {"Note_DE@zeugnis", "Note_MA@zeugnis"})
            QVERIFY(wp::fieldExists(w.editor()->wpDocument(), QLatin1String(name)));
        cursorIn(w, QStringLiteral("Note_MA@zeugnis"));
        // Turned text asks for its text and goes into the cell.
        presenter().answerDialog([](QDialog *d) {
            static_cast<QInputDialog *>(d)->setTextValue(QStringLiteral("Fach"));
            return int(QDialog::Accepted);
        });
        e.value(QStringLiteral("Tabellen bearbeiten/Gedrehten Text eingeben..."))->trigger();
        bool gedreht = false;
        for (const wp::ObjectRef &o : wp::textObjects(w.editor()->wpDocument()))
            gedreht = gedreht || (o.object.name == QLatin1String(wp::RotatedTextName) && o.object.source == QLatin1String("Fach"));
        QVERIFY(gedreht);
        w.FormularschutzUmschalten();

        // "Suchen und Ersetzen...": the remark's word replaced, the text around it kept.
        cursorIn(w, QStringLiteral("Text_Bemerkungen@zeugnis"));
        presenter().answerDialog([](QDialog *d) {
            kind<QLineEdit>(*d, "eSuchen")->setText(QStringLiteral("liest"));
            kind<QLineEdit>(*d, "eErsetzen")->setText(QStringLiteral("schreibt"));
            kind<QPushButton>(*d, "btAlleErsetzen")->click();
            return int(QDialog::Rejected);
        });
        menue(w).value(QStringLiteral("Suchen und Ersetzen..."))->trigger();
        QCOMPARE(feld(w.editor()->wpDocument(), "Text_Bemerkungen@zeugnis"), QStringLiteral("Das Kind schreibt gern. Es schreibt viel."));
        QCOMPARE(w.editor()->document()->toPlainText().count(QStringLiteral("Halbjahreszeugnis")), 1);
        w.editor()->setModified(false);

        // A card of another half-year is read only: only copying and saving as a file remain.
        TfrmZeugnis alt(f.s.db());
        alt.Vorbereiten(f.zAlt, {f.zAlt});
        cursorIn(alt, QStringLiteral("Note_MA@zeugnis"));
        e = menue(alt);
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            const bool an = it.key() == QLatin1String("Kopieren") || it.key() == QLatin1String("Kopieren gesamtes Feld") ||
                            it.key() == QLatin1String("Zeugnis als Datei speichern...") ||
                            it.key().startsWith(QLatin1String("Tabellen bearbeiten/")) ||
                            it.key().startsWith(QLatin1String("Markierten Text als Textbaustein speichern")) ||
                            it.key() == QLatin1String("Zensuren\u00FCbersicht");
            if (!an)
                QVERIFY2(!it.value()->isEnabled(), qPrintable(it.key()));
        }
        QVERIFY(!e.value(QStringLiteral("Tabellen bearbeiten"))->isEnabled());
    }

    // At every zoom a click lands on the letter under the mouse and the typing goes there:
    // the point is taken from the page as it shows (its rectangle and the zoom).
    void klickenUndTippen_data()
    {
        addEngineRows({QStringLiteral("btZoomSeitenbreite"), QStringLiteral("btZoom100"),
                       QStringLiteral("btZoomGanzeSeite"), QStringLiteral("Mausrad")});
    }
    void klickenUndTippen()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        Fixture f(where());
        // A cursor that does not blink: the screen then only changes where the text does.
        const int blinken = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);
        const auto zurueck = qScopeGuard([blinken] { QApplication::setCursorFlashTime(blinken); });
        TfrmZeugnis w(f.s.db());
        langeKarteZeigen(w, f, fall);
        wp::Editor *e = w.editor();
        // "Anf|ang der Bemerkung": where the line lies on its page in the text's layout.
        QTextDocument *text = e->document();
        const QTextCursor wort = text->find(QStringLiteral("ang der Bemerkung"));
        QVERIFY(!wort.isNull());
        const QTextBlock block = wort.block();
        const QTextLine zeile = block.layout()->lineForTextPosition(wort.selectionStart() - block.position());
        const QPointF imText = text->documentLayout()->blockBoundingRect(block).topLeft() +
                               QPointF(zeile.cursorToX(wort.selectionStart() - block.position()), zeile.y() + zeile.height() / 2);
        const qreal seitenhoehe = text->pageSize().height();
        const int seite = int(imText.y() / seitenhoehe);
        // Paper units to screen pixels: the page as drawn is the paper at the zoom's resolution.
        const qreal k = e->pageRect(seite).height() / seitenhoehe;
        QCOMPARE(qRound(k * 100), qRound(e->screenDpi() * 100.0 / qt_defaultDpiY()));
        e->verticalScrollBar()->setValue(int((seite * seitenhoehe + imText.y() - seite * seitenhoehe) * k) -
                                         e->viewport()->height() / 2);
        const QPoint punkt = (e->pageRect(seite).topLeft() +
                              QPointF(imText.x(), imText.y() - seite * seitenhoehe) * k + QPointF(0.5, 0))
                                 .toPoint();
        QVERIFY2(e->viewport()->rect().contains(punkt), qPrintable(QStringLiteral("%1,%2").arg(punkt.x()).arg(punkt.y())));
        QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, punkt);
        QTest::keyClicks(e, QStringLiteral("X"));
        QVERIFY2(feld(e->wpDocument(), "Text_Bemerkungen@zeugnis").startsWith(QStringLiteral("AnfXang der Bemerkung")),
                 qPrintable(feld(e->wpDocument(), "Text_Bemerkungen@zeugnis").left(40)));
        // The cursor shows where the letter went: its rectangle lies at the point clicked.
        const QRect cursor = e->cursorRect();
        QVERIFY2(qAbs(cursor.center().y() - punkt.y()) <= cursor.height() / 2 + 1 && cursor.left() > punkt.x(),
                 qPrintable(QStringLiteral("%1,%2 %3,%4").arg(cursor.x()).arg(cursor.y()).arg(punkt.x()).arg(punkt.y())));
        // A key moves the cursor in the text, and the letter typed lands there.
        QTest::keyClick(e, Qt::Key_Home);
        QTest::keyClicks(e, QStringLiteral("Y"));
        QVERIFY2(feld(e->wpDocument(), "Text_Bemerkungen@zeugnis").startsWith(QStringLiteral("YAnfXang")),
                 qPrintable(feld(e->wpDocument(), "Text_Bemerkungen@zeugnis").left(40)));
        // What the screen holds after typing (only the changed parts painted again) is
        // what a whole new painting shows: no old cursor, no line cut short.
        QApplication::processEvents();
        const QRect vp(e->viewport()->mapTo(&w, QPoint(0, 0)), e->viewport()->size());
        const QImage getippt = w.windowHandle()->screen()->grabWindow(w.winId()).toImage().copy(vp);
        e->viewport()->repaint();
        QApplication::processEvents();
        const QImage neu = w.windowHandle()->screen()->grabWindow(w.winId()).toImage().copy(vp);
        QVERIFY(!neu.isNull());
        QVERIFY(getippt == neu);
        e->setModified(false);
    }

    // A card saved as PDF is handed to the desktop's viewer, never started. While
    // "PDF-Datei gespeichert" stands, what is put at its name (another account's
    // program, a link to a program of the user's) is neither started nor opened.
    void pdfNurImBetrachter_data()
    {
        QTest::addColumn<QString>("ersatz");
        QTest::newRow("die eigene PDF") << QString();
        QTest::newRow("Verweis auf ein Programm") << "verweis";
        QTest::newRow("Programm eines anderen Kontos") << "fremd";
    }
    void pdfNurImBetrachter()
    {
        QFETCH(QString, ersatz);
#ifdef Q_OS_WIN
        if (!ersatz.isEmpty())
            QSKIP("Unix programs and links");
#endif
        if (ersatz == QLatin1String("fremd"))
            KV_REQUIRE_ANDERES_KONTO();
        Fixture f(SchoolDatabase::Where::Local);
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("Zeugnis Anna.pdf"));
        const QString gelaufen = dir.filePath(QStringLiteral("gelaufen"));
        QStringList gestartet, geoeffnet;
        const ShellHooks shell = Shell();
        const auto zurueck = qScopeGuard([&shell] { Shell() = shell; });
        Shell().startDetached = [&](const QString &program, const QStringList &) {
            gestartet << program;
            return QProcess::execute(program, {}) == 0;
        };
        Shell().openUrl = [&](const QString &url) {
            geoeffnet << url;
            return true;
        };
        presenter().whileShown(QStringLiteral("PDF-Datei gespeichert"), [&] {
            if (ersatz.isEmpty())
                return;
            QVERIFY(QFile::remove(pdf));
            if (ersatz == QLatin1String("fremd")) {
                QVERIFY(fremdesProgramm(pdf, gelaufen));
            } else {
                const QString programm = dir.filePath(QStringLiteral("programm.sh"));
                QFile skript(programm);
                QVERIFY(skript.open(QIODevice::WriteOnly));
                skript.write("#!/bin/sh\necho gelaufen > '" + QFile::encodeName(gelaufen) + "'\n");
                skript.close();
                QVERIFY(QFile::setPermissions(programm, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
                QVERIFY(QFile::link(programm, pdf));
            }
        });
        QVERIFY(w.SpeichernAls(pdf));
        QCOMPARE(presenter().instructions().first(), QStringLiteral("PDF-Datei gespeichert"));
        QCOMPARE(gestartet, QStringList());
        QVERIFY(!QFileInfo::exists(gelaufen));
        if (!ersatz.isEmpty()) {
            QCOMPARE(geoeffnet, QStringList());
            return;
        }
        // The viewer gets a private copy of the PDF written, under its name.
        QCOMPARE(geoeffnet.size(), 1);
        const QString gezeigt = QUrl(geoeffnet.first()).toLocalFile();
        QCOMPARE(QFileInfo(gezeigt).fileName(), QFileInfo(pdf).fileName());
        QFile kopie(gezeigt), original(pdf);
        QVERIFY(kopie.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(kopie.readAll(), original.readAll());
    }

    // The card window's PDF of a school's own template with a grade cell too narrow
    // for its word even set small: the card is written, and the teacher is told which
    // cell to widen.
    void notenfeldZuSchmal_data() { addEngineRows(); }
    void notenfeldZuSchmal()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        DatabaseSettings.NotenAlsText = true;
        const auto zurueck = qScopeGuard([] { DatabaseSettings.NotenAlsText = false; });
        wp::Document karte;
        sample::buildGradeCells(karte, 0.25, {{QStringLiteral("Deutsch"), QStringLiteral("6")}});
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Schulform='GS', Zeugnisdaten=:D WHERE ID=:Z"),
                      {{QStringLiteral("D"), wp::save(karte)}, {QStringLiteral("Z"), f.zBen}});
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zBen);
        QTemporaryDir dir;
        QString fehler;
        QVERIFY2(w.SaveToPDF(dir.filePath(QStringLiteral("karte.pdf")), false, &fehler), qPrintable(fehler));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Note passt nicht in ihr Feld"));
        const QString text = presenter().last().content;
        QVERIFY2(text.contains(QStringLiteral("Brandt, Ben")) && text.contains(QStringLiteral("ungen\u00FCgend")) &&
                     text.contains(QStringLiteral("Note_Deutsch")) && text.contains(QStringLiteral("(Deutsch)")),
                 qPrintable(text));
    }

    // The window shows under the grades the legend paper shows for the card's scale:
    // the template's 1-6 words on a card of grades, the points' own on a points card,
    // none while the school has not said its scale; opening is no change.
    void notenstufenImFenster_data()
    {
        addEngineRows({QStringLiteral("Grundschule"), QStringLiteral("Oberstufe"), QStringLiteral("ungesagt")});
    }
    void notenstufenImFenster()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const QHash<QString, std::tuple<QString, int, QString>> faelle = {
            {QStringLiteral("Grundschule"), {QStringLiteral("GS"), 3, QStringLiteral("Notenstufen: sehr gut (1)")}},
            {QStringLiteral("Oberstufe"), {QStringLiteral("GY"), 12, QStringLiteral("Notenpunkte: sehr gut (15\u201313)")}},
            {QStringLiteral("ungesagt"), {QStringLiteral("BBS"), 12, QString()}}};
        const auto [schulform, stufe, legende] = faelle.value(fall);
        Fixture f(where());
        wp::Document doc;
        QVERIFY(wp::load(doc, karte()));
        wp::Builder(doc).text(QStringLiteral("Legende: ")).field(QStringLiteral("Notenstufen@zeugnis"),
            QStringLiteral("Notenstufen: sehr gut (1), gut (2), befriedigend (3), ausreichend (4), mangelhaft (5), "
                           "ungen\u00FCgend (6)")).paragraph();
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Schulform=:F, Stufe=:S, Zeugnisdaten=:D WHERE ID=:Z"),
                      {{QStringLiteral("F"), schulform}, {QStringLiteral("S"), stufe},
                       {QStringLiteral("D"), wp::save(doc)}, {QStringLiteral("Z"), f.zBen}});
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zBen, {f.zAnna, f.zBen});
        const QString gezeigt = wp::fieldText(w.editor()->wpDocument(), QStringLiteral("Notenstufen@zeugnis")).value_or(QStringLiteral("<fehlt>"));
        QVERIFY2(legende.isEmpty() ? gezeigt.isEmpty() : gezeigt.startsWith(legende), qPrintable(gezeigt));
        QVERIFY(!w.editor()->isModified());
    }

    // The PDF holds the merged card without the screen notes; the notes show on screen only.
    void pdfUndSeitennotizen()
    {
        Fixture f(SchoolDatabase::Where::Local);
        TfrmZeugnis w(f.s.db());
        w.Vorbereiten(f.zAnna);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("karte.pdf"));
        QString fehler;
        QVERIFY2(w.SaveToPDF(pdf, false, &fehler), qPrintable(fehler));
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(20000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Deutsch: 2")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Grundschule am Park")));
        QVERIFY(!text.contains(QStringLiteral("ZID")));
        QCOMPARE(feld(w.editor()->wpDocument(), "Note_MA@zeugnis"), QString()); // the window's card is unchanged
        p.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(p.waitForFinished(20000));
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Zeugnis")));

        auto seite = [&w](wp::PaintTarget target) {
            QImage img(794, 1123, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter painter(&img);
            wp::PagePaintInfo info;
            info.painter = &painter;
            info.pageRect = img.rect();
            info.target = target;
            info.document = &w.editor()->wpDocument();
            w.Seitenanzeige(info);
            return img;
        };
        const QImage screen = seite(wp::PaintTarget::Screen);
        const QImage papier = seite(wp::PaintTarget::Pdf);
        // "ZID .. SID .." 3 cm left of the right edge, 0.5 cm above the bottom.
        const QRect notiz(794 - 114, 1123 - 40, 110, 30);
        auto farbig = [](const QImage &img, const QRect &r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (img.pixel(x, y) != qRgb(255, 255, 255))
                        return true;
            return false;
        };
        QVERIFY(farbig(screen, notiz));
        QVERIFY(!farbig(papier, notiz));

        // A footer the printer cannot reach: the print area and the printer's name, on screen only.
        const QRect ecke(0, 0, 40, 6);
        QVERIFY(!farbig(screen, ecke));
        wp::PageSetup ps = w.editor()->wpDocument().pageSetup();
        ps.footerDistance = 0;
        w.editor()->wpDocument().setPageSetup(ps);
        const QImage bereich = seite(wp::PaintTarget::Screen);
        bool gelb = false;
        for (int y = ecke.top(); y <= ecke.bottom(); ++y)
            for (int x = ecke.left(); x <= ecke.right(); ++x)
                gelb = gelb || bereich.pixel(x, y) == qRgb(255, 255, 0);
        QVERIFY(gelb);
        QVERIFY(!farbig(seite(wp::PaintTarget::Pdf), ecke));
    }

    // PageDown and PageUp move the cursor by what the window shows, at every zoom: the
    // text moves by the view's height (less at most a line) and the cursor keeps its
    // place on screen. Under form protection the cursor lands in the next field that
    // way, its grade or text selected as Tab selects it.
    void seiteWeiter_data()
    {
        addEngineRows({QStringLiteral("btZoomSeitenbreite"), QStringLiteral("btZoom100"), QStringLiteral("btZoomGanzeSeite")});
    }
    void seiteWeiter()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        Fixture f(where());
        TfrmZeugnis w(f.s.db());
        langeKarteZeigen(w, f, fall);
        wp::Editor *e = w.editor();
        QVERIFY(e->formProtection());
        e->setFormProtection(false);
        e->moveCursor(QTextCursor::Start);
        e->verticalScrollBar()->setValue(0);
        // Where the cursor stands in the whole text as shown, and on the screen.
        const auto imText = [e] { return e->cursorRect().top() + e->verticalScrollBar()->value(); };
        const int hoehe = e->viewport()->height();
        const int zeile = e->cursorRect().height();
        const QRect oben = e->cursorRect();
        const int start = imText();
        QTest::keyClick(e, Qt::Key_PageDown);
        const int weg = imText() - start;
        QVERIFY2(weg > hoehe - 2 * zeile && weg <= hoehe,
                 qPrintable(QStringLiteral("%1 von %2 (Zeile %3)").arg(weg).arg(hoehe).arg(zeile)));
        QVERIFY2(qAbs(e->cursorRect().top() - oben.top()) <= zeile,
                 qPrintable(QStringLiteral("%1 statt %2").arg(e->cursorRect().top()).arg(oben.top())));
        QTest::keyClick(e, Qt::Key_PageUp);
        QVERIFY2(qAbs(imText() - start) <= zeile, qPrintable(QStringLiteral("%1 statt %2").arg(imText()).arg(start)));
        QVERIFY(e->viewport()->rect().contains(e->cursorRect().center()));
        // Page after page to the end of the text.
        for (int i = 0; i < 20 && !e->textCursor().atEnd(); ++i)
            QTest::keyClick(e, Qt::Key_PageDown);
        QVERIFY(e->textCursor().atEnd());

        // Protected: from the first grade down into the remark, the next field beyond a
        // page of protected text; back up into the last grade above.
        e->setFormProtection(true);
        zuFeld(w, "Note_DE");
        QApplication::processEvents();
        QTest::keyClick(e, Qt::Key_PageDown);
        QCOMPARE(e->status().field, QStringLiteral("Text_Bemerkungen@zeugnis"));
        QCOMPARE(e->textCursor().selectedText(), feld(e->wpDocument(), "Text_Bemerkungen@zeugnis"));
        QVERIFY(e->viewport()->rect().intersects(e->cursorRect()));
        QTest::keyClick(e, Qt::Key_PageUp);
        QCOMPARE(e->status().field, QStringLiteral("Note_RE@zeugnis"));
        QCOMPARE(e->textCursor().selectedText(), feld(e->wpDocument(), "Note_RE@zeugnis"));
        QVERIFY(!e->isModified());
    }
};

KV_TEST_MAIN(TestZeugnisBearbeiten)
#include "tst_zeugnisbearbeiten.moc"
