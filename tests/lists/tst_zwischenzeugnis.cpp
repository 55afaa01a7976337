// Interim report cards: frozen copies of the open card kept as documents,
// shown, loaded back into the report-card window and deleted.

#include "core/ZLProg.h"
#include "lists/documents/ZLDokument.h"
#include "lists/documents/fZwischenzeugnis.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "reportcards/fZeugnis.h"

#include <QPushButton>
#include <QRadioButton>

using namespace kvtest;

namespace {

// A small card with one filled field, Note_DE holding 2, and one empty field for remarks. The
// saved bytes go straight into the Zeugnisdaten column.
QByteArray karte()
{
    wp::Document doc;
    wp::Builder b(doc);
    b.bold(QStringLiteral("Halbjahreszeugnis")).paragraph();
    b.text(QStringLiteral("Deutsch: ")).field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2")).paragraph();
    b.text(QStringLiteral("Bemerkungen: ")).field(QStringLiteral("Text_Bemerkungen@zeugnis")).paragraph();
    return wp::save(doc);
}

// A field that isn't in the document gives <fehlt>, so a failed comparison tells a missing field
// from an empty one.
QString feld(const wp::Document &doc, const char *name)
{
    return wp::fieldText(doc, QLatin1String(name)).value_or(QStringLiteral("<fehlt>"));
}

} // namespace

// One long test follows a card through saving, loading and deleting. Its steps build on each
// other: the documents saved first are the ones counted, loaded and deleted later.
class TestZwischenzeugnis : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { presenter().clear(); }

    void speichernLadenLoeschen_data() { addEngineRows(); }
    void speichernLadenLoeschen()
    {
        KV_PUPILS_DB(s);
        // The clock stands still, so both saves fall into the same minute and the time in the
        // document's name is known in advance.
        FixedClock clock(QDateTime(QDate(2024, 2, 5), QTime(10, 15)));
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        gProg->ReadOnly = false;
        // Checked before use because gDokumente is dereferenced for both windows below.
        QVERIFY(gDokumente);
        const int anna = s.pupil(QStringLiteral("Muster"), QStringLiteral("Anna"), QStringLiteral("3a"));
        const int zid = int(s.db().insert(
            QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Schuljahr, Halbjahr, Stufe, Klasse, Formulartyp, "
                           "Formular, Zeugnisdaten) VALUES (:P, 'Muster', 'Anna', '2024/2025', 1, 3, '3a', 'KVZ', "
                           "'Zeugnis GS 3.1.kvz', :D)"),
            {{QStringLiteral("P"), anna}, {QStringLiteral("D"), karte()}}));
        TfrmZeugnis zeugnis(s.db());
        zeugnis.Vorbereiten(zid);
        // A reference to the document in the open window, used later to change the card. After
        // loading, the checks ask the editor again and don't rely on this one.
        wp::Document &doc = zeugnis.editor()->wpDocument();
        QCOMPARE(feld(doc, "Note_DE@zeugnis"), QStringLiteral("2"));

        // Counts Anna's stored interim cards of one type directly in the table, independent of
        // what the window's grid shows.
        auto zahl = [&](const char *typ) {
            return s.db()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM Dokumente WHERE PID=:P AND Kategorie='Zwischenzeugnis' AND Typ=:T"),
                        {{QStringLiteral("P"), anna}, {QStringLiteral("T"), QLatin1String(typ)}})
                .toInt();
        };
        // Format() returns a reference to a setting shared by all these windows, so it can be
        // assigned and decides which radio button the next window starts with.
        TfrmZwischenzeugnis::Format() = QStringLiteral("PDF");
        {
            TfrmZwischenzeugnis w(zeugnis, *gDokumente);
            w.Vorbereiten(anna);
            QVERIFY(w.findChild<QRadioButton *>(QStringLiteral("rbPDF"))->isChecked());
            // The window is never shown at this point, so isVisible() would be false for every
            // child. isVisibleTo() asks whether the button would appear with the window; with no
            // document stored yet it must not.
            QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("btLaden"))->isVisibleTo(&w));

            // Twice as PDF within one minute: the second replaces the first, no dialog asked.
            w.btSpeichernClick();
            w.btSpeichernClick();
            QCOMPARE(zahl("PDF"), 1);
            QVERIFY(presenter().shown(Shown::Dialog).isEmpty());
            const QByteArray pdf = s.db()
                                       .scalar(QStringLiteral("SELECT Daten FROM Dokumente WHERE PID=:P AND Typ='PDF'"),
                                               {{QStringLiteral("P"), anna}})
                                       .toByteArray();
            QVERIFY(pdf.startsWith("%PDF"));
            QCOMPARE(s.db()
                         .scalar(QStringLiteral("SELECT Bezeichnung FROM Dokumente WHERE PID=:P AND Typ='PDF'"),
                                 {{QStringLiteral("P"), anna}})
                         .toString(),
                     QStringLiteral("Zwischenzeugnis 05.02.2024 10:15"));

            // A PDF is shown, never loaded back.
            QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btLaden"))->isVisibleTo(&w));
            QVERIFY(!w.Laden());
            QCOMPARE(presenter().last().instruction, QStringLiteral("Zwischenzeugnis laden"));
            QVERIFY(presenter().last().content.contains(QStringLiteral("<b>PDF-Datei</b>")));

            // As text twice: two documents.
            w.findChild<QRadioButton *>(QStringLiteral("rbText"))->setChecked(true);
            w.btSpeichernClick();
            w.btSpeichernClick();
            QCOMPARE(zahl("WDT"), 2);
            w.reject();
        }
        // The last choice outlives the window it was made in.
        QCOMPARE(TfrmZwischenzeugnis::Format(), QStringLiteral("WDT"));

        // Loading a text copy back replaces the window's card and marks it for saving.
        FieldSetText(doc, QStringLiteral("Note_DE@zeugnis"), QStringLiteral("5"));
        TfrmZwischenzeugnis w(zeugnis, *gDokumente);
        w.Vorbereiten(anna);
        QVERIFY(w.findChild<QRadioButton *>(QStringLiteral("rbText"))->isChecked());
        ui::StringGrid *sg = w.findChild<ui::StringGrid *>(QStringLiteral("sgDokumente"));
        // One header row, one PDF and two text copies.
        QCOMPARE(sg->grid()->gridRows(), 4);
        // Row 0 is the header, and column 1 holds the type. There is no break, so the last text
        // copy ends up selected.
        for (int r = 1; r < 4; ++r)
            if (sg->grid()->cell(r, 1) == QLatin1String("WDT"))
                sg->setCurrentCell(r, 3);
        // Button 2 declines the question and the card must keep its 5; button 1 further down
        // confirms and brings back the 2.
        presenter().answerButton(2);
        QVERIFY(!w.Laden());
        QCOMPARE(feld(zeugnis.editor()->wpDocument(), "Note_DE@zeugnis"), QStringLiteral("5"));
        presenter().answerButton(1);
        QVERIFY(w.Laden());
        QCOMPARE(feld(zeugnis.editor()->wpDocument(), "Note_DE@zeugnis"), QStringLiteral("2"));
        QVERIFY(zeugnis.editor()->isModified());

        // Deleting asks once, here.
        const int fragen = int(presenter().shown(Shown::Message).size());
        presenter().answerButton(1);
        QVERIFY(w.Loeschen());
        QCOMPARE(int(presenter().shown(Shown::Message).size()), fragen + 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Eintrag aus Dokumentensammlung löschen?"));
        QCOMPARE(zahl("WDT"), 1);
        // The header, the PDF and the remaining text copy: the grid follows the deletion without
        // being reloaded by the test.
        QCOMPARE(sg->grid()->gridRows(), 3);

        // Only on request through the environment. The picture's result isn't checked, so it can't
        // make the test fail.
        if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR")) {
            w.show();
            QApplication::processEvents();
            w.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/zwischenzeugnis.png"));
        }
    }
};

KV_TEST_MAIN(TestZwischenzeugnis)
#include "tst_zwischenzeugnis.moc"
