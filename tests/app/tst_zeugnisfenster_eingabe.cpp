// What a teacher ticks and types in the report-card window is kept: a tick box
// clicked on a verbal card of the sample school is saved and printed, from the
// window and from the print window alike; keys at the start and the end of a text
// field stay in the field; and every edit field of every sample template takes
// what is typed into it, reached by Home, End, a click and a double click.

#include "records/ZLNotenskala.h"
#include "app/Wiring.h"
#include "app/fmain.h"
#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/formats/Zip.h"
#include "platform/ui/Ribbon.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLMusterZeugnisse.h"
#include "reportcards/ZLZeugnisFenster.h"
#include "reportcards/fZeugnis.h"
#include "support/PdfText.h"
#include "support/SchoolDatabase.h"
#include "support/ScriptedPresenter.h"
#include "support/TestApp.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <optional>

using namespace kvtest;

namespace {

const QString kVerbal = QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Verbal Klasse 2.kvz");

template <class T> T *kind(QObject *parent, const char *name)
{
    T *c = parent->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("missing %s", name);
    return c;
}

QStringList dialogsShown()
{
    QStringList names;
    for (const Shown &s : presenter().shown(Shown::Dialog))
        names << s.objectName;
    return names;
}

// The tick boxes of the body in document order: U+2612 ticked, U+2610 not.
QString kaestchen(const wp::Document &doc)
{
    QString out;
    for (const wp::ObjectRef &o : wp::textObjects(doc.body())) {
        if (o.object.name == QLatin1String("ANKREUZFELD"))
            out += o.object.parameter == QLatin1String("true") ? QChar(0x2612) : QChar(0x2610);
    }
    return out;
}

// The box characters of a PDF's text layer (pdfText), line by line as on the page.
QString kaestchenIn(const QString &text)
{
    QString out;
    for (const QChar ch : text) {
        if (ch == QChar(0x2610) || ch == QChar(0x2612))
            out += ch;
    }
    return out;
}

// The fonts of a PDF that are not embedded ("pdffonts" lists "emb" as the fourth
// column from the right).
QStringList nichtEingebettet(const QString &pdf)
{
    QStringList out;
    const QStringList zeilen = runTool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &zeile : zeilen.mid(2)) {
        const QStringList spalten = zeile.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (spalten.size() >= 5 && spalten.at(spalten.size() - 5) != QLatin1String("yes"))
            out << zeile;
    }
    return out;
}

// The viewport rectangle of the character at a position (the editor scrolls to it first).
QRect zeichenRect(wp::Editor *editor, int position)
{
    QTextCursor c(editor->document());
    c.setPosition(position);
    editor->setTextCursor(c);
    editor->ensureCursorVisible();
    const QRect links = editor->cursorRect(c);
    c.setPosition(position + 1);
    const QRect rechts = editor->cursorRect(c);
    return QRect(QPoint(links.left(), links.top()), QPoint(qMax(links.left(), rechts.left()), links.bottom()));
}

// Typed as the keyboard delivers it, letters outside ASCII too.
void tippen(QWidget *w, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// A double click as the system delivers it: press and release, then the double click and its release.
void doppelklick(wp::Editor *editor, const QPoint &at)
{
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(editor->viewport(), Qt::LeftButton, {}, at);
}

// The middle of the caret at a position, in viewport coordinates (the editor scrolls to it first).
QPoint caretPunkt(wp::Editor *editor, int position)
{
    QTextCursor c(editor->document());
    c.setPosition(position);
    editor->setTextCursor(c);
    editor->ensureCursorVisible();
    return editor->cursorRect(c).center();
}

std::optional<wp::Range> feldNamens(wp::Editor *editor, const QString &name)
{
    for (const wp::Range &r : wp::ranges(editor->document(), wp::RangeType::Field))
        if (r.name == name)
            return r;
    return std::nullopt;
}

// The document's characters without the content of its fields: what protection keeps.
QString geschuetzterText(wp::Editor *editor)
{
    QTextDocument *text = editor->document();
    QString out;
    int pos = 0;
    for (const wp::Range &r : wp::ranges(text, wp::RangeType::Field)) {
        for (; pos < r.contentStart(); ++pos)
            out += text->characterAt(pos);
        pos = qMax(pos, r.contentEnd());
    }
    for (; pos < text->characterCount(); ++pos)
        out += text->characterAt(pos);
    return out;
}

QByteArray musterVorlage(const QString &name)
{
    QFile archiv(FindDataResource(QStringLiteral("ZIP_Musterzeugnisse")));
    formats::ZipReader zip;
    if (archiv.fileName().isEmpty() || !archiv.open(QIODevice::ReadOnly) || !zip.openData(archiv.readAll()))
        return {};
    return zip.read(name);
}

QStringList musterVorlagen()
{
    QFile archiv(FindDataResource(QStringLiteral("ZIP_Musterzeugnisse")));
    formats::ZipReader zip;
    if (archiv.fileName().isEmpty() || !archiv.open(QIODevice::ReadOnly) || !zip.openData(archiv.readAll()))
        return {};
    QStringList out;
    for (const formats::ZipEntry &e : zip.entries())
        if (!e.isDir && e.name.endsWith(QLatin1String(".kvz"), Qt::CaseInsensitive))
            out << e.name;
    return out;
}

} // namespace

class TestZeugnisfensterEingabe : public QObject {
    Q_OBJECT

    std::unique_ptr<SchoolDatabase> m_school;
    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;

    TfrmMain &window() { return *m_window; }
    db::Connection &db() { return m_school->db(); }

    // The card of this half-year of the first pupil of a class, its document
    // replaced by a sample template as it is shipped.
    int karteAusVorlage(const QString &vorlage, const QString &klasse = QStringLiteral("2a"))
    {
        const int zid = db().scalar(QStringLiteral("SELECT MIN(z.ID) FROM Zeugnisse z JOIN Schueler s ON s.ID = z.SchuelerID "
                                                   "WHERE s.Klasse=:K AND z.Schuljahr=:SJ AND z.Halbjahr=:HJ"),
                                    {{QStringLiteral("K"), klasse},
                                     {QStringLiteral("SJ"), gSchule->Schuljahr},
                                     {QStringLiteral("HJ"), gSchule->Halbjahr}})
                            .toInt();
        const QByteArray daten = musterVorlage(vorlage);
        if (zid <= 0 || daten.isEmpty())
            return -1;
        db().exec(QStringLiteral("UPDATE Zeugnisse SET Formulartyp='KVZ', Formular=:F, Zeugnisdaten=:D WHERE ID=:ID"),
                  {{QStringLiteral("F"), QFileInfo(vorlage).fileName()}, {QStringLiteral("D"), daten}, {QStringLiteral("ID"), zid}});
        return zid;
    }

    // The report-card window with the card, shown, the cursor in the field.
    std::unique_ptr<TfrmZeugnis> fenster(int zid)
    {
        auto w = std::make_unique<TfrmZeugnis>(db());
        w->Vorbereiten(zid);
        w->resize(1300, 900);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }

private Q_SLOTS:
    // Every test runs on SQLite and on the PostgreSQL test server.
    void initTestCase_data() { addEngineRows(); }
    void init()
    {
        KV_GLOBAL_ENGINE_ROW();
        presenter().clear();
        m_school = std::make_unique<SchoolDatabase>(globalServerRow() ? SchoolDatabase::Where::Server
                                                                      : SchoolDatabase::Where::Local);
        QVERIFY(m_school->isOpen());
        WireProgram();
        m_window = std::make_unique<TfrmMain>();
        m_school->useOwnFolders();
        FillMusterschule(db(), TMusterschuleGroesse{});
        LoadSchuldaten();
        m_window->FillKlassenListen(true);
        m_window->SetKlassenFilter(QStringLiteral("<Alle>"));
        m_dir = std::make_unique<QTemporaryDir>();
        UserSettings.FormularschutzAUS = false;
        UserSettings.Absatz = false;
    }

    void cleanup()
    {
        m_window.reset();
        m_school.reset();
        m_dir.reset();
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(QLatin1Char('\n'))));
    }

    // A verbal card of class 2a opened from the main window: a click ticks a box, the
    // card is saved, and its PDF from the window and from the print window shows the
    // same boxes as the stored card.
    void ankreuzfeldKlickenSpeichernDrucken()
    {
        QVERIFY(MusterZeugnisseAnlegen(db()).Angelegt > 0);
        const ShellHooks shell = Shell();
        Shell().openUrl = [](const QString &) { return true; };
        Shell().startDetached = [](const QString &, const QStringList &) { return true; };
        const auto zurueck = qScopeGuard([&shell] { Shell() = shell; });
        window().SetKlassenFilter(QStringLiteral("2a"));
        window().ListZeugnisse();
        window().RefreshView();
        window().Ribbon()->setCurrentPage(mainpage::Zeugnis);
        auto *grid = kind<QTableView>(&window(), "dbgZeugnisse");
        QVERIFY(grid && grid->model()->rowCount() > 0);
        grid->setCurrentIndex(grid->model()->index(0, 1));

        const QString ausFenster = m_dir->filePath(QStringLiteral("fenster.pdf"));
        const QString ausDruck = m_dir->filePath(QStringLiteral("druckfenster.pdf"));
        QString erwartet, fehler;
        int zid = -1;
        presenter().answerDialog([&](QDialog *d) {
            auto *w = qobject_cast<TfrmZeugnis *>(d);
            if (!w) {
                fehler = QStringLiteral("Zeugnisfenster erwartet: ") + d->objectName();
                return int(QDialog::Rejected);
            }
            zid = w->FZID;
            d->resize(1300, 900);
            QCoreApplication::processEvents();
            wp::Editor *editor = w->editor();
            // The first box not ticked yet, clicked where it is drawn.
            std::optional<wp::ObjectRef> box;
            for (const wp::ObjectRef &o : wp::textObjects(editor->document()))
                if (o.object.name == QLatin1String("ANKREUZFELD") && o.object.parameter != QLatin1String("true")) {
                    box = o;
                    break;
                }
            if (!box) {
                fehler = QStringLiteral("Karte ohne freies Ankreuzfeld");
                return int(QDialog::Rejected);
            }
            const QRect r = zeichenRect(editor, box->position);
            if (r.width() < 3)
                fehler += QStringLiteral("Ankreuzfeld ohne Breite gezeichnet\n");
            QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, r.center());
            if (wp::textObjectAt(editor->document(), box->position)->parameter != QLatin1String("true"))
                fehler += QStringLiteral("Klick hat nicht angekreuzt\n");
            erwartet = kaestchen(editor->wpDocument());
            kind<QPushButton>(d, "btSpeichern")->click();
            // The PDF of the window: clicked as a teacher does, the card has the focus afterwards.
            presenter().answerFile(ausFenster);
            QTest::mouseClick(kind<QPushButton>(d, "btPDF"), Qt::LeftButton);
            if (d->focusWidget() != editor)
                fehler += QStringLiteral("Fokus nach PDF nicht im Zeugnis\n");
            // The print window, reached from the window's print menu, for this card.
            presenter().answerDialog([&](QDialog *p) {
                if (p->objectName() != QLatin1String("frmPrintZeugnis"))
                    fehler += QStringLiteral("Druckfenster erwartet: ") + p->objectName() + QLatin1Char('\n');
                presenter().answerFile(ausDruck);
                kind<QPushButton>(p, "btPDF")->click();
                kind<QPushButton>(p, "btClose")->click();
                return p->result();
            });
            kind<QPushButton>(d, "btPrint")->click();
            QMenu *menu = kind<QMenu>(d, "pmnuPrint");
            QAction *zwischen = nullptr;
            for (QAction *a : menu->actions())
                if (a->text().startsWith(QLatin1String("Zwischenzeugnis")))
                    zwischen = a;
            if (!zwischen || !zwischen->isEnabled())
                fehler += QStringLiteral("Druckmenü ohne Zwischenzeugnis\n");
            else
                zwischen->trigger();
            menu->hide();
            kind<QPushButton>(d, "btClose")->click();
            return d->result();
        });
        QVERIFY(walkthroughActivate("btZeugnis"));
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
        QCOMPARE(dialogsShown(), (QStringList{QStringLiteral("frmZeugnis"), QStringLiteral("frmPrintZeugnis")}));
        QCOMPARE(erwartet.size(), 18);
        QCOMPARE(erwartet.count(QChar(0x2612)), 7); // one a row from the grades, and the one clicked

        // Stored as shown, and printed as stored.
        wp::Document gespeichert;
        QVERIFY(wp::load(gespeichert, db().scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:ID"),
                                                  {{QStringLiteral("ID"), zid}})
                                          .toByteArray()));
        QCOMPARE(kaestchen(gespeichert), erwartet);
        QCOMPARE(kaestchenIn(pdfText(ausFenster)), erwartet);
        // The print window wrote the cards of the class, one page each: the pupil's page.
        const QString schueler = db().scalar(QStringLiteral("SELECT s.Vorname || ' ' || s.Name FROM Schueler s JOIN Zeugnisse z "
                                                            "ON z.SchuelerID = s.ID WHERE z.ID=:ID"),
                                             {{QStringLiteral("ID"), zid}})
                                     .toString();
        QString gedruckt;
        for (int seite = 1; seite <= pdfPages(ausDruck); ++seite) {
            const QString text = pdfText(ausDruck, seite);
            if (text.contains(schueler))
                gedruckt += kaestchenIn(text);
        }
        QCOMPARE(gedruckt, erwartet);
        for (const QString &pdf : {ausFenster, ausDruck})
            QVERIFY2(nichtEingebettet(pdf).isEmpty(), qPrintable(nichtEingebettet(pdf).join(QLatin1Char('\n'))));
    }


    // Keys at the start and the end of "Bemerkungen" (preset "keine"), after a click
    // into the field list: the cursor never leaves the field and no key is refused.
    void tastenImTextfeld_data()
    {
        QTest::addColumn<QString>("tasten");
        QTest::addColumn<QString>("erwartet");
        // Steps separated by "|": a key ("S-" Shift, "C-" Ctrl) or "=" and the text typed.
        QTest::newRow("Ende, tippen") << "End|= gut" << "keine gut";
        QTest::newRow("Ende, Rueck") << "End|Backspace" << "kein";
        QTest::newRow("Ende, Umschalt+Pos1 ersetzt") << "End|S-Home|=gut" << "gut";
        QTest::newRow("Pos1, tippen") << "End|Home|=Sehr " << "Sehr keine";
        QTest::newRow("Umschalt+Pfeile") << "End|S-Left|S-Left|=X" << "keiX";
        QTest::newRow("Umschalt+Rechts ueber das Ende") << "End|S-Left|S-Right|S-Right|=Z" << "keineZ";
        QTest::newRow("Umschalt+Ende") << "Home|S-End|=x" << "x";
        QTest::newRow("Strg+A waehlt das Feld") << "C-A|=neu" << "neu";
        QTest::newRow("Strg+Rueck am Ende") << "End|C-Backspace|=ok" << "ok";
        QTest::newRow("Strg+Entf am Anfang") << "Home|C-Delete|=ja" << "ja";
        QTest::newRow("Rechts am Ende bleibt im Feld") << "End|Right|Right|=!" << "keine!";
        QTest::newRow("Links am Anfang bleibt im Feld") << "Home|Left|=(" << "(keine";
    }
    void tastenImTextfeld()
    {
        QFETCH(QString, tasten);
        QFETCH(QString, erwartet);
        const int zid = karteAusVorlage(kVerbal);
        QVERIFY(zid > 0);
        const auto w = fenster(zid);
        wp::Editor *editor = w->editor();
        const QString feld = QStringLiteral("Text_Bemerkungen@zeugnis");
        auto *liste = kind<QListWidget>(w.get(), "lbxFeldliste");
        const QList<QListWidgetItem *> items = liste->findItems(QStringLiteral("Text_Bemerkungen"), Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(items.first()).center());
        QCOMPARE(wp::fieldText(editor->wpDocument(), feld).value_or(QString()), QStringLiteral("keine"));
        const QString geschuetzt = geschuetzterText(editor);
        static const QHash<QString, Qt::Key> namen{{QStringLiteral("End"), Qt::Key_End},
                                                   {QStringLiteral("Home"), Qt::Key_Home},
                                                   {QStringLiteral("Left"), Qt::Key_Left},
                                                   {QStringLiteral("Right"), Qt::Key_Right},
                                                   {QStringLiteral("Backspace"), Qt::Key_Backspace},
                                                   {QStringLiteral("Delete"), Qt::Key_Delete},
                                                   {QStringLiteral("A"), Qt::Key_A}};
        for (const QString &schritt : tasten.split(QLatin1Char('|'))) {
            if (schritt.startsWith(QLatin1Char('='))) {
                QTest::keyClicks(editor, schritt.mid(1));
                continue;
            }
            Qt::KeyboardModifiers mod;
            QString taste = schritt;
            if (taste.startsWith(QLatin1String("S-")))
                mod = Qt::ShiftModifier;
            else if (taste.startsWith(QLatin1String("C-")))
                mod = Qt::ControlModifier;
            if (mod)
                taste = taste.mid(2);
            QVERIFY2(namen.contains(taste), qPrintable(taste));
            QTest::keyClick(editor, namen.value(taste), mod);
            QCOMPARE(w->editor()->status().field, feld);
        }
        QCOMPARE(wp::fieldText(editor->wpDocument(), feld).value_or(QString()), erwartet);
        QCOMPARE(geschuetzterText(editor), geschuetzt);
        QCOMPARE(presenter().messageCount(), 0);
        QVERIFY(editor->isModified());
    }

    // The mouse in "Bemerkungen": a double click selects the word, a click just behind
    // the last letter puts the cursor at the field's end, where the first name (F5) goes in.
    void mausImTextfeld()
    {
        const int zid = karteAusVorlage(kVerbal);
        QVERIFY(zid > 0);
        const auto w = fenster(zid);
        wp::Editor *editor = w->editor();
        const QString feld = QStringLiteral("Text_Bemerkungen@zeugnis");
        const QString geschuetzt = geschuetzterText(editor);
        auto text = [&] { return wp::fieldText(editor->wpDocument(), feld).value_or(QString()); };
        std::optional<wp::Range> r = feldNamens(editor, feld);
        QVERIFY(r);
        doppelklick(editor, zeichenRect(editor, r->contentStart() + 2).center());
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("keine"));
        QTest::keyClicks(editor, QStringLiteral("gut"));
        QCOMPARE(text(), QStringLiteral("gut"));
        r = feldNamens(editor, feld);
        const QRect letzter = zeichenRect(editor, r->contentEnd() - 1);
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(letzter.right() + 2, letzter.center().y()));
        QCOMPARE(editor->textCursor().position(), r->contentEnd());
        QTest::keyClick(editor, Qt::Key_F5);
        QVERIFY2(text().startsWith(QStringLiteral("gut")) && text().size() > 4, qPrintable(text()));
        QCOMPARE(geschuetzterText(editor), geschuetzt);
        QCOMPARE(presenter().messageCount(), 0);
    }

    // Every edit field of every sample template, one card each: a double click, a
    // click, Home and End after a click, and a click behind the last letter, each
    // followed by a typed letter, which must land in that field (at its start after
    // Home, at its end after End and the click behind it); nothing else changes.
    void jedesFeldJederVorlage()
    {
        const QStringList vorlagen = musterVorlagen();
        QVERIFY(vorlagen.size() >= 5);
        const QChar ch(0x0436); // a letter no template holds
        QStringList fehler;
        for (const QString &vorlage : vorlagen) {
            const int zid = karteAusVorlage(vorlage);
            QVERIFY2(zid > 0, qPrintable(vorlage));
            const auto w = fenster(zid);
            wp::Editor *editor = w->editor();
            const QString name = QFileInfo(vorlage).completeBaseName();
            const QString geschuetzt = geschuetzterText(editor);
            QStringList felder;
            for (const wp::Range &r : wp::ranges(editor->document(), wp::RangeType::Field))
                if (r.kind == wp::FieldKind::Edit)
                    felder << r.name;
            QVERIFY2(!felder.isEmpty(), qPrintable(name));
            for (int i = 0; i < felder.size(); ++i) {
                const QString &feld = felder.at(i);
                // The i-th edit field (names may repeat).
                auto bereich = [&] {
                    int n = 0;
                    for (const wp::Range &r : wp::ranges(editor->document(), wp::RangeType::Field))
                        if (r.kind == wp::FieldKind::Edit && n++ == i)
                            return r;
                    return wp::Range();
                };
                auto inhalt = [&] { return bereich().plainText(); };
                const QString ursprung = inhalt();
                enum Wo { Irgendwo, Anfang, Ende };
                auto pruefen = [&](const QString &wie, int vorher, Wo wo) {
                    const QString t = inhalt();
                    const QString wer = name + QStringLiteral(": ") + feld + QStringLiteral(": ") + wie + QStringLiteral(": ");
                    if (t.count(ch) != vorher + 1)
                        fehler << wer + QStringLiteral("Taste nicht im Feld angekommen (\"") + t + QStringLiteral("\")");
                    else if ((wo == Anfang && !t.startsWith(ch)) || (wo == Ende && !t.endsWith(ch)))
                        fehler << wer + QStringLiteral("an falscher Stelle (\"") + t + QStringLiteral("\")");
                    if (const QString jetzt = geschuetzterText(editor); jetzt != geschuetzt) {
                        int ab = 0;
                        while (ab < jetzt.size() && ab < geschuetzt.size() && jetzt.at(ab) == geschuetzt.at(ab))
                            ++ab;
                        fehler << wer + QStringLiteral("Text außerhalb der Felder verändert: \"") + jetzt.mid(qMax(0, ab - 20), 40) +
                                      QStringLiteral("\" statt \"") + geschuetzt.mid(qMax(0, ab - 20), 40) + QLatin1Char('"');
                    }
                    if (presenter().messageCount() > 0)
                        fehler << wer + presenter().last().instruction + QLatin1Char(' ') + presenter().last().content;
                    presenter().clear();
                };
                // Where the caret stands between the middle letters (in an empty field: between its marks).
                auto mitte = [&] {
                    const wp::Range r = bereich();
                    return caretPunkt(editor, r.contentStart() + (r.contentEnd() - r.contentStart()) / 2);
                };
                if (!IstKopfFussFeld(feld) && !inhalt().trimmed().isEmpty()) {
                    doppelklick(editor, mitte());
                    if (!editor->textCursor().hasSelection())
                        fehler << name + QStringLiteral(": ") + feld + QStringLiteral(": Doppelklick wählt kein Wort");
                    tippen(editor, QString(ch));
                    pruefen(QStringLiteral("Doppelklick"), 0, Irgendwo);
                }
                const struct {
                    const char *wie;
                    Qt::Key taste;
                    Wo wo;
                } wege[] = {{"Klick", Qt::Key_unknown, Irgendwo}, {"Pos1", Qt::Key_Home, Anfang}, {"Ende", Qt::Key_End, Ende}};
                for (const auto &weg : wege) {
                    const int vorher = int(inhalt().count(ch));
                    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, mitte());
                    if (weg.taste != Qt::Key_unknown)
                        QTest::keyClick(editor, weg.taste);
                    tippen(editor, QString(ch));
                    pruefen(QLatin1String(weg.wie), vorher, weg.wo);
                }
                // Just behind the last letter.
                const int vorher = int(inhalt().count(ch));
                QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, caretPunkt(editor, bereich().contentEnd()) + QPoint(1, 0));
                tippen(editor, QString(ch));
                pruefen(QStringLiteral("Klick hinter den letzten Buchstaben"), vorher, Ende);
                // A grade field keeps grades only: the letters typed here go again before the cursor leaves.
                if (feld.endsWith(QLatin1String("@zeugnis")) && !NotenfeldFach(feld.section(QLatin1Char('@'), 0, 0)).isEmpty()) {
                    QTextCursor c = editor->textCursor();
                    const wp::Range r = bereich();
                    c.setPosition(r.contentStart());
                    c.setPosition(r.contentEnd(), QTextCursor::KeepAnchor);
                    editor->setTextCursor(c);
                    if (ursprung.isEmpty())
                        QTest::keyClick(editor, Qt::Key_Delete);
                    else
                        tippen(editor, ursprung);
                    QCoreApplication::processEvents();
                }
            }
            w->editor()->setModified(false);
        }
        for (const QString &f : fehler)
            qWarning().noquote() << f;
        QVERIFY2(fehler.isEmpty(), qPrintable(QString::number(fehler.size()) + QStringLiteral(" Eingaben gingen fehl, die ersten: ") +
                                              fehler.mid(0, 3).join(QLatin1Char('\n'))));
    }

private:
    bool walkthroughActivate(const char *name)
    {
        auto *b = window().findChild<QAbstractButton *>(QLatin1String(name));
        if (b && b->isEnabled()) {
            b->click();
            return true;
        }
        auto *a = window().findChild<QAction *>(QLatin1String(name));
        if (a && a->isEnabled()) {
            a->trigger();
            return true;
        }
        return false;
    }
};

KV_TEST_MAIN(TestZeugnisfensterEingabe)
#include "tst_zeugnisfenster_eingabe.moc"
