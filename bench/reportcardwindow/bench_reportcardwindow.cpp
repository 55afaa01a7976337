// Times the report-card window on a two-page lower-secondary card:
//  - one keystroke in a "Note_" field, from the key event to the repainted page,
//    averages included (goal: median < 8 ms, within 3x of the same keystroke in
//    a bare form editor on the same document, the two keyed in turns);
//  - opening the card up to its first paint (goal < 150 ms, and within 2x of the
//    bare load plus one layout: loading the document and counting its pages).
//
//   bench_reportcardwindow [runs] [--quick]     (default 25; medians are printed)

#include "app/ZLStartup.h"
#include "core/Data.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "reportcards/fZeugnis.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "../BenchCards.h"
#include "../BenchSchool.h"
#include "../BenchTiming.h"
#include "../BenchUnattended.h"

using bench::report;

namespace {
// Puts the cursor at the end of the first field of that name.
bool zuFeld(wp::Editor &e, const QString &name)
{
    for (const wp::Range &r : wp::ranges(e.document(), wp::RangeType::Field)) {
        if (r.name == name) {
            QTextCursor c(e.document());
            c.setPosition(r.contentEnd());
            e.setTextCursor(c);
            return true;
        }
    }
    return false;
}

// One key to the editor and the repaint it causes, synchronously.
void taste(wp::Editor &e, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&e, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&e, &release);
    e.viewport()->repaint();
}

// Keystrokes alternate a digit and Backspace, so the field stays as it was.
class Tasten {
public:
    explicit Tasten(wp::Editor &e) : m_e(e) {}
    void operator()()
    {
        if (m_n++ % 2 == 0)
            taste(m_e, Qt::Key_2, QStringLiteral("2"));
        else
            taste(m_e, Qt::Key_Backspace, QString());
    }

private:
    wp::Editor &m_e;
    int m_n = 0;
};
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const bench::Options opt = bench::options(argc, argv);
    const int runs = opt.quick ? 2 : opt.runs(25);
    bench::UnattendedPresenter presenter;

    bench::ProgramHome home;
    gProg->FAFileName = QStringLiteral("Zeugnisschule");
    dmData->DBOpen();
    if (!gProg->DBOpen || !dmData->Connection()) {
        std::fprintf(stderr, "opening the school failed\n");
        return 1;
    }
    db::Connection &c = *dmData->Connection();

    const QByteArray vorlage = bench::twoPageTemplate();
    if (vorlage.isEmpty())
        return 1;
    wp::Document doc;
    wp::load(doc, vorlage);
    // The card of a pupil: grades filled and a remark.
    for (const char *k : {"DE", "MA", "EN", "GE", "EK", "BI", "PH", "CH", "MU", "KU", "SP", "RE"})
        FieldSetText(doc, QStringLiteral("Note_%1@zeugnis").arg(QLatin1String(k)), QStringLiteral("2"));
    FieldSetText(doc, QStringLiteral("Text_Bemerkungen@zeugnis"),
                 QStringLiteral("Er arbeitet im Unterricht aufmerksam und zuverl\u00E4ssig mit. ").repeated(4));
    const QByteArray daten = wp::save(doc);
    std::printf("the card has %d pages\n", bench::pageCount(daten));

    gSchule->Schuljahr = QStringLiteral("2024/2025");
    gSchule->Halbjahr = 1;
    const int sid = int(c.insert(QStringLiteral("INSERT INTO Schueler (Name, Vorname, Klasse, Stufe) VALUES "
                                                "('Bank', 'Ben', '7a', 7)")));
    const int zid = int(c.insert(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, "
                                                "Stufe, Klasse, Formulartyp, Zeugnisdaten) VALUES (:P, 'Bank', 'Ben', "
                                                "'2024/2025', 1, 7, '7a', 'KVZ', :D)"),
                                 {{QStringLiteral("P"), sid}, {QStringLiteral("D"), daten}}));

    // --- opening
    // The pages the window shows, once its editor has laid out the whole card (it lays out
    // what is not on the screen after the first paint); this opening is not timed.
    int seiten = 0;
    {
        TfrmZeugnis w(c);
        w.resize(1000, 800);
        w.Vorbereiten(zid);
        w.show();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        seiten = w.editor()->pageCount();
        w.hide();
    }
    const bench::Paired oeffnen = bench::pairedMedianMs(
        runs,
        [&] {
            TfrmZeugnis w(c);
            w.resize(1000, 800);
            w.Vorbereiten(zid);
            w.show();
            w.editor()->viewport()->repaint();
            w.hide();
        },
        [&] {
            wp::Document d;
            wp::load(d, daten);
            wp::PageRenderer r(d);
            r.pageCount();
        });
    bench::target(qPrintable(QStringLiteral("opening a %1-page card to its first paint").arg(seiten)), oeffnen.a, 150);
    report("bare load plus one layout (wp::load + PageRenderer::pageCount)", oeffnen.b);
    bench::ratio("opening / bare load plus one layout", oeffnen.ratio, 2);

    // --- a keystroke in a grade field
    TfrmZeugnis w(c);
    w.resize(1000, 800);
    w.Vorbereiten(zid);
    w.show();
    QApplication::processEvents();
    if (!zuFeld(*w.editor(), QStringLiteral("Note_DE@zeugnis"))) {
        std::fprintf(stderr, "no Note_DE field in the sample card\n");
        return 1;
    }

    wp::Editor bare;
    bare.resize(780, 760);
    bare.loadData(daten, wp::Format::Native);
    bare.setFormProtection(true);
    bare.setZoomMode(wp::Editor::ZoomMode::PageWidth);
    bare.show();
    QApplication::processEvents();
    zuFeld(bare, QStringLiteral("Note_DE@zeugnis"));
    // The window and the bare editor key by key in turns (each pair of keys leaves both
    // fields as they were), so that load from elsewhere falls on both alike.
    Tasten imFenster(*w.editor()), imEditor(bare);
    const bench::Paired tasten = bench::pairedMedianMs(runs * 4, std::ref(imFenster), std::ref(imEditor));
    bench::target("keystroke in Note_DE, window (averages, repaint)", tasten.a, 8);
    report("keystroke in Note_DE, bare form editor", tasten.b);
    bench::ratio("window / bare editor", tasten.ratio, 3);

    w.editor()->setModified(false); // no save prompt on the way out
    w.hide();
    dmData->DBClose();
    return bench::exitCode(presenter.problems() == 0);
}
