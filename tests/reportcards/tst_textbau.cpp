/*
 * Checks report card text modules from the filling of placeholders, through the bytes of ".tbs"
 * streams, to the stored table and the file formats it is exported to and imported from. The
 * filling and byte tests need no database: they work on global pupil and school data or on streams
 * built in memory. The store and file tests put rows into a test database s, act through the
 * global gTextbausteine and then compare what s reads from the table with the expected rows. A
 * test whose data function is addEngineRows runs once for each row that function supplies.
 * Messages to the user are looked up in presenter(), which is emptied after each run.
 */
#include "TextbauDB.h"
#include "core/Data.h"
#include "core/ZLFortschritt.h"
#include "core/ZLProg.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "platform/formats/Sheet.h"
#include "platform/formats/TextDecode.h"
#include "reportcards/ZLTextbauMuster.h"
#include "reportcards/ZLTextbauTBS.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

using namespace kvtest;

namespace {

// Lets expected bytes stand in the tests as readable hex pairs: hex("0205") is the two bytes 0x02
// and 0x05. fromHex skips characters that are no hex digits, so a typing slip shortens the result
// instead of failing here.
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// Assigning a fresh TZLSchueler first puts the other fields back to their defaults, so nothing of
// an earlier pupil leaks into a row. It also means that further fields, such as Stufe, have to be
// set after this call. gSchueler must already point to a live object.
void setPupil(const QString &vorname, const QString &name, const QString &geschlecht)
{
    *gSchueler = TZLSchueler();
    gSchueler->Vorname = vorname;
    gSchueler->Name = name;
    gSchueler->Geschlecht = geschlecht;
}

// Gives the byte tests a well-formed stream made by the writer itself, which they then compare,
// cut or patch. Since reader and writer could share a mistake, tbsString_data and tbsInt_data hold
// fixed bytes as well.
QByteArray stream(const QList<TZLTextbaustein> &modules)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    tbs::write(b, modules);
    return b.data();
}

// Only code and text are required; without the other arguments the module has no subject area and
// rating 0. Fields not named here keep the defaults of TZLTextbaustein.
TZLTextbaustein module(const QString &code, const QString &text, const QString &bereich = QString(), int wertung = 0)
{
    TZLTextbaustein m;
    m.Code = code;
    m.Text = text;
    m.Bereich = bereich;
    m.Wertung = wertung;
    return m;
}

}  // namespace

// Qt Test runs the private slots as tests and calls a slot named like a test plus "_data"
// beforehand to get its rows. A new test therefore needs no registration, but the suffix and the
// column names read by QFETCH must match exactly.
class TestTextbau : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed one.
    // Without it a message from one run would count in the next, for example in setupFillsSample,
    // which expects none.
    void cleanup() { presenter().clear(); }

    // ------------------------------------------------------------ filling (no database)

    void trimTBString_data()
    {
        QTest::addColumn<QString>("vorname");
        QTest::addColumn<QString>("geschlecht");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The typographic apostrophe U+2019, not the ASCII one. It is the whole genitive ending
        // for names that already end in an s sound.
        const QString apo = QString(QChar(0x2019));
        QTest::newRow("name") << "Anna" << "W" << "<Schülervorname> <Schülername>" << "Anna Muster";
        // The variant with 1 takes the part of the first name before the blank, so "Anna Maria"
        // gives "Anna".
        QTest::newRow("first first name") << "Anna Maria" << "W" << "<Schülervorname1>!" << "Anna!";
        QTest::newRow("genitive s") << "Anna" << "W" << "<Schülervornames> Heft" << "Annas Heft";
        // The next three rows cover the endings s, x and z, which take the apostrophe instead of
        // another s: "Hans" becomes "Hans’", while "Anna" above becomes "Annas".
        QTest::newRow("genitive Hans") << "Hans" << "M" << "<Schülervornames>" << "Hans" + apo;
        QTest::newRow("genitive Max") << "Max" << "M" << "<Schülervornames>" << "Max" + apo;
        QTest::newRow("genitive Fritz") << "Fritz" << "M" << "<Schülervornames>" << "Fritz" + apo;
        // An empty first name still gets the ending, so the result is a bare "s". The row pins
        // this down as the present behaviour.
        QTest::newRow("genitive empty") << "" << "M" << "<Schülervornames>" << "s";
        // The gender letter is compared without case, and the male form stands before the slash.
        // Any value tested here other than m or M, the empty one included, takes the form after
        // the slash.
        QTest::newRow("male m") << "Tom" << "m" << "<Er/Sie> lacht." << "Er lacht.";
        QTest::newRow("male M") << "Tom" << "M" << "<Sein/Ihr> Heft" << "Sein Heft";
        QTest::newRow("female") << "Eva" << "W" << "<Er/Sie> lacht." << "Sie lacht.";
        QTest::newRow("gender empty") << "Kim" << "" << "<Er/Sie>" << "Sie";
        QTest::newRow("every occurrence") << "Tom" << "M" << "<Er/Sie> und <Er/Sie>" << "Er und Er";
        // A ">" that closes nothing must not end the search for placeholders. The "#" after the
        // real one becomes a line break in the same pass, giving "Er", a line feed and "Ja".
        QTest::newRow("stray > first") << "Tom" << "M" << "3 > 2, <Er/Sie>#Ja" << "3 > 2, Er\nJa";
        // A part in angle brackets that is neither a known placeholder nor a pair with a slash is
        // kept as written, and filling goes on behind it.
        QTest::newRow("part without slash stays") << "Tom" << "M" << "A <Schülernames> B <Er/Sie> C"
                                                  << "A <Schülernames> B Er C";
        // Two traps in one row: the unknown "<x>" must not swallow the text up to the next slash,
        // and the later lone ">" after "c" must not cut off anything. Only the pair in the middle
        // changes.
        QTest::newRow("unknown part female keeps text") << "Eva" << "W" << "a <x> b <Er/Sie> c> d"
                                                        << "a <x> b Sie c> d";
        QTest::newRow("lone <") << "Eva" << "W" << "a < b" << "a < b";
        // The lone "<" must not be taken as the start of the pair: the part to fill reaches from
        // the last "<" before the slash, so "1 < 2 " stays in front of "Sie".
        QTest::newRow("< before part") << "Eva" << "W" << "1 < 2 <Er/Sie>" << "1 < 2 Sie";
        // setPupil leaves the birth date unset. Both placeholders must then vanish, and the
        // brackets around them make it visible that no zero year or other filler is left.
        QTest::newRow("unset birth year") << "Eva" << "W" << "[<SchülerGeburtsjahr>][<SchülerGeburtsdatum>]"
                                          << "[][]";
        QTest::newRow("hash lines") << "Eva" << "W" << "Zeile 1#Zeile 2" << "Zeile 1\nZeile 2";
        // A line break at the very end is dropped, so that a module does not bring an empty line
        // along, while breaks inside the text are kept as a single line feed.
        QTest::newRow("trailing break") << "Eva" << "W" << "Text\r\n" << "Text";
        QTest::newRow("CR only") << "Eva" << "W" << "a\rb" << "a\nb";
        // Of the two blanks after the break one is removed and one stays.
        QTest::newRow("two blanks keep one") << "Eva" << "W" << "a#  b" << "a\n b";
        // Text beginning with the RTF mark is returned untouched, placeholder and "#" included.
        QTest::newRow("rich unchanged") << "Eva" << "W" << "{\\rtf1 <Er/Sie>#}" << "{\\rtf1 <Er/Sie>#}";
        // The test sets Stufe to 4, and the new level is one higher, so 5 is expected.
        QTest::newRow("new level") << "Eva" << "W" << "Klasse <SchülerNeueStufe>" << "Klasse 5";
        QTest::newRow("school") << "Eva" << "W" << "<Schulname1>, <Schuljahr>" << "Lindenschule, 2026/2027";
        QTest::newRow("date") << "Eva" << "W" << "<Datum> <Jahr>" << "03.11.2026 2026";
    }
    void trimTBString()
    {
        QFETCH(QString, vorname);
        QFETCH(QString, geschlecht);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Stands first because setPupil and the assignments to gSchule below write through global
        // pointers.
        ProgramGlobals globals;
        // Pins the day, so the row "date" can expect "03.11.2026 2026" whenever the tests run.
        FixedClock clock(QDate(2026, 11, 3));
        setPupil(vorname, QStringLiteral("Muster"), geschlecht);
        gSchueler->Stufe = 4;
        gSchule->schulname1 = QStringLiteral("Lindenschule");
        gSchule->Schuljahr = QStringLiteral("2026/2027");
        QCOMPARE(gTextbausteine->TrimTBString(text), expected);
    }

    void recentlyUsed()
    {
        // A local object is enough, as the list of recently used modules is kept in the object and
        // this test stores nothing.
        TZLTextbausteine tb;
        tb.ListeLetzteBausteineAdd(QString());
        QVERIFY(tb.ListeLetzteBausteine.isEmpty());
        // One more than the list holds: after 21 entries it has 20, the newest "T21" in front, and
        // the oldest, "T1", has dropped out, which leaves "T2" at the end.
        for (int i = 1; i <= 21; ++i)
            tb.ListeLetzteBausteineAdd(QStringLiteral("T%1").arg(i));
        QCOMPARE(tb.ListeLetzteBausteine.size(), 20);
        QCOMPARE(tb.ListeLetzteBausteine.first(), QStringLiteral("T21"));
        QCOMPARE(tb.ListeLetzteBausteine.last(), QStringLiteral("T2"));
        // "t5" equals the stored "T5" except for letter case. It moves to the front in its new
        // spelling and replaces the old entry, so the size stays 20 and no "T5" is left.
        tb.ListeLetzteBausteineAdd(QStringLiteral("t5"));
        QCOMPARE(tb.ListeLetzteBausteine.size(), 20);
        QCOMPARE(tb.ListeLetzteBausteine.first(), QStringLiteral("t5"));
        QCOMPARE(tb.ListeLetzteBausteine.count(QStringLiteral("T5")), 0);
    }

    // ------------------------------------------------------------ ".tbs" bytes

    void tbsString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Each row pairs a text with the one encoding the writer must choose for it. An empty
        // string is written with a four-byte length of zero and not as a short string with length
        // 0.
        QTest::newRow("empty") << QString() << hex("1200000000");
        QTest::newRow("ascii") << QStringLiteral("AB") << hex("06024142");
        // The length counts the bytes after it, not the letters: "Ü" takes two bytes in UTF-8, so
        // the five letters of "Übung" give 6.
        QTest::newRow("Übung") << QStringLiteral("Übung") << hex("1406000000") + QStringLiteral("Übung").toUtf8();
        // 300 does not fit the one-byte length of the short form, so the tag changes and the
        // length takes four bytes, low byte first: 300 is 0x012C, written 2C 01 00 00.
        QTest::newRow("300 ascii") << QString(300, QLatin1Char('a')) << hex("0C2C010000") + QByteArray(300, 'a');
        // Here the length counts UTF-16 units and not bytes: 3 for "Мир", followed by six bytes,
        // each unit with its low byte first.
        QTest::newRow("cyrillic") << QStringLiteral("Мир") << hex("12030000001C0438044004");
    }
    void tbsString()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(tbs::encodeString(text).toHex(), bytes.toHex());
        // The buffer reads from the fetched array itself and does not own it, so the array has to
        // live as long as the buffer.
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        QCOMPARE(tbs::readString(b), text);
        // The reader must stop exactly behind the string. A byte too many or too few would shift
        // everything that follows in a real stream.
        QVERIFY(b.atEnd());
    }

    void tbsInt_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("bytes");
        // The writer takes the shortest form that holds the value: 5 and -1 fit one signed byte,
        // 300 needs two and 70000 needs four. The bytes run low to high, so 70000, which is
        // 0x00011170, becomes 70 11 01 00.
        QTest::newRow("5") << 5 << hex("0205");
        QTest::newRow("-1") << -1 << hex("02FF");
        QTest::newRow("300") << 300 << hex("032C01");
        QTest::newRow("70000") << 70000 << hex("0470110100");
    }
    void tbsInt()
    {
        QFETCH(int, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(tbs::encodeInt(value).toHex(), bytes.toHex());
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        QCOMPARE(tbs::readInt(b), value);
    }

    void tbsStream()
    {
        // The second module carries the area "*DEL*", which marks it as deleted. It must not come
        // back, so one module is expected below although two were handed over.
        const QByteArray data = stream({module(QStringLiteral("A"), QStringLiteral("Text A"), QStringLiteral("AV"), 2),
                                        module(QStringLiteral("X"), QStringLiteral("weg"), QStringLiteral("*DEL*"))});
        // The header is a string like any other in the stream: its length byte 0x12 is 18, the
        // number of characters in "Textbausteine - V1". tbsBroken_data relies on this layout for
        // its byte positions.
        QVERIFY(data.startsWith(hex("0612") + "Textbausteine - V1" + hex("01")));
        // The stream ends with a closing byte and the string "ENDE", seven bytes in all.
        QVERIFY(data.endsWith(hex("000604") + "ENDE"));
        QBuffer b;
        b.setData(data);
        b.open(QIODevice::ReadOnly);
        const QList<TZLTextbaustein> back = tbs::read(b);
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0].Code, QStringLiteral("A"));
        QCOMPARE(back[0].Text, QStringLiteral("Text A"));
        QCOMPARE(back[0].Bereich, QStringLiteral("AV"));
        QCOMPARE(back[0].Wertung, 2);
    }

    // Strings of older files in the ANSI code page: Latin-1, with the code page's own
    // characters from 0x80 to 0x9F.
    void tbsAnsi_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << hex("06024142") << QStringLiteral("AB");
        QTest::newRow("umlauts") << hex("0605") + QByteArray("Gr\xFC\xDF\xE4") << QStringLiteral("Grüßä");
        // Plain Latin-1 would turn 0x80 and 0x96 into control characters; the code page makes them
        // the euro sign and the dash. The "x" in the byte literal ends the hex escape before it,
        // as it is no hex digit.
        QTest::newRow("euro, dash") << hex("0603") + QByteArray("\x80\x96x") << QStringLiteral("\u20AC\u2013x");
        QTest::newRow("long") << hex("0C2C010000") + QByteArray(299, 'a') + QByteArray("\xC4")
                              << QString(299, QLatin1Char('a')) + QStringLiteral("Ä");
    }
    void tbsAnsi()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        QCOMPARE(tbs::readString(b), text);
        QVERIFY(b.atEnd());
        // The same string as a module's text in a whole stream.
        QByteArray data = stream({module(QStringLiteral("A"), QStringLiteral("x"))});
        // In the written stream the text "x" is 06 01 78, and these three bytes are exchanged for
        // the string under test. The pattern occurs just once: the "x" in the header word has an
        // "e" before it, and the code is "A".
        data.replace(hex("060178"), bytes);
        QBuffer whole(&data);
        whole.open(QIODevice::ReadOnly);
        const QList<TZLTextbaustein> back = tbs::read(whole);
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0].Code, QStringLiteral("A"));
        QCOMPARE(back[0].Text, text);
    }

    // A small corpus of broken streams: each is refused with a German message.
    void tbsBroken_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("wrongHeader");
        const QByteArray good = stream({module(QStringLiteral("A"), QStringLiteral("Text"))});
        QByteArray v2 = good;
        // The new mark has the same length, so the length byte in front of the header stays right
        // and only the version differs.
        v2.replace("V1", "V2");
        QTest::newRow("V2") << v2 << true;
        QTest::newRow("empty file") << QByteArray() << true;
        // The ending is seven bytes long, so taking off eight also cuts the last byte of the data
        // before it. A reader that merely tolerates a lost ending would still fail here.
        QTest::newRow("truncated") << good.left(good.size() - 8) << false;
        // The header string takes 20 bytes and one more byte follows it, so 26 keeps just five
        // bytes of the module.
        QTest::newRow("cut in module") << good.left(26) << false;
        QByteArray badTag = good;
        // Indexes 0 to 19 hold the header string and 20 the byte after it. Index 21 is therefore
        // the tag of the first value in the module, and it is replaced by one the reader must
        // refuse.
        badTag[21] = char(0x33);
        QTest::newRow("bad tag") << badTag << false;
        // A valid start followed by a string that claims 0x7FFFFFFF bytes, with none behind it.
        // The reader must raise its format error instead of relying on the length given.
        QByteArray huge = hex("0612") + "Textbausteine - V1" + hex("01") + hex("0CFFFFFF7F");
        QTest::newRow("huge length") << huge << false;
    }
    void tbsBroken()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, wrongHeader);
        QBuffer b(&data);
        b.open(QIODevice::ReadOnly);
        // An exception of another type would leave the function and fail the test, so an error
        // from a lower layer does not pass as a refusal. The handler for the wrong header comes
        // first and keeps such an error away from the general one below.
        try {
            tbs::read(b);
            QFAIL("no error");
        } catch (const tbs::WrongHeader &e) {
            QVERIFY(wrongHeader);
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Ungültiges Format der Textbausteindatei"));
        } catch (const TBSFormatError &e) {
            QVERIFY(!wrongHeader);
            QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("Textbausteindatei")));
        }
    }

    // A file just past the bound a file from outside may have is refused before it
    // is read, with the sentence every reader says.
    void tbsTooLarge()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("riesig.tbs")));
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray good = stream({module(QStringLiteral("A"), QStringLiteral("Text"))});
        // The operands run from left to right: a valid stream is written, the file is stretched
        // one byte past the bound, and the position goes back to the start. Because the beginning
        // is valid, only the size can be the ground for refusing it.
        QVERIFY(f.write(good) == good.size() && f.resize(formats::MaxForeignFileBytes + 1) && f.seek(0));
        QElapsedTimer uhr;
        uhr.start();
        try {
            tbs::read(f);
            QFAIL("read");
        } catch (const TBSFormatError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Die Datei ist zu groß."));
        }
        // Reading the whole file first and complaining afterwards would give the same sentence;
        // the time limit is there to tell the two apart.
        QVERIFY2(uhr.elapsed() < 1000, qPrintable(QString::number(uhr.elapsed())));
    }

    // ------------------------------------------------------------ store on both engines

    void lookup_data() { addEngineRows(); }
    // Covers how a code finds its row: by exact spelling, then without case, and only inside the
    // collection chosen in ASammlungID. Codes joined with "+" are looked up one by one.
    void lookup()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        // The order of adding matters: "AB" gets the lower ID, which decides the lookup of "Ab"
        // further down.
        const int upper = s.add(QStringLiteral("AB"), QStringLiteral("gross"));
        const int lower = s.add(QStringLiteral("ab"), QStringLiteral("klein"));
        s.add(QStringLiteral("A"), QStringLiteral("Text A"));
        s.add(QStringLiteral("B"), QStringLiteral("Text B"));
        s.add(QStringLiteral("C"), QStringLiteral("in zwei"), QString(), 0, 2);
        QCOMPARE(tb.GetBausteinIDFromCode(QStringLiteral("AB"), 1), upper);
        QCOMPARE(tb.GetBausteinIDFromCode(QStringLiteral("ab"), 1), lower);
        // Neither spelled exactly: the lowest ID.
        QCOMPARE(tb.GetBausteinIDFromCode(QStringLiteral("Ab"), 1), upper);
        QCOMPARE(tb.GetTBText(QStringLiteral("a")), QStringLiteral("Text A"));
        // An unknown part is left out together with its separator, so no blank is left at the end.
        QCOMPARE(tb.GetTBTextFromCodes(QStringLiteral("A+X")), QStringLiteral("Text A"));
        QCOMPARE(tb.GetTBTextFromCodes(QStringLiteral("A+B")), QStringLiteral("Text A Text B"));
        QCOMPARE(tb.GetTBTextFromCodes(QStringLiteral("A +B")), QStringLiteral("Text B"));  // parts keep blanks
        // Switches the separator between joined modules from a blank to a line break. The recently
        // used list keeps the unfilled form, where the same break is written as "#".
        tb.NeueZeile = true;
        QCOMPARE(tb.GetTBFromCode(QStringLiteral("A+B")), QStringLiteral("Text A\nText B"));
        QCOMPARE(tb.ListeLetzteBausteine.first(), QStringLiteral("Text A#Text B"));
        // "C" is stored in collection 2 only, so it is not found while collection 1 is the chosen
        // one. The value 0 matches no row here, and -1 searches across collections.
        QVERIFY(!tb.TBExists(QStringLiteral("C")));
        tb.ASammlungID = 0;
        QVERIFY(!tb.TBExists(QStringLiteral("A")));
        tb.ASammlungID = -1;
        QVERIFY(tb.TBExists(QStringLiteral("C")));
        // A long code string is not cut.
        tb.ASammlungID = 1;
        QString many;
        for (int i = 0; i < 100; ++i)
            many += QStringLiteral("X+");
        // A hundred unknown parts make a code string of 201 characters. The only known code stands
        // at the very end, so any cut would lose it.
        QCOMPARE(tb.GetTBTextFromCodes(many + QStringLiteral("B")), QStringLiteral("Text B"));
        QCOMPARE(tb.Sammlungen, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    }

    void addAndUpdate_data() { addEngineRows(); }
    // Adding doubles as updating: the row is looked up by code, or by text when there is no code,
    // and a new one is made only if nothing matches.
    void addAndUpdate()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        // With 0 no collection is chosen, and the new module goes into collection 1.
        tb.ASammlungID = 0;
        tb.AddTBString(QStringLiteral("ab"), QStringLiteral("x"), QStringLiteral("AV"), 2);
        QCOMPARE(s.count(QStringLiteral("SammlungID=1")), 1);
        // The code differs from the stored "ab" only in case, so the same row is rewritten: the
        // count stays 1 and the text is found under "AB".
        tb.AddTBString(QStringLiteral("AB"), QStringLiteral("y"), QString(), 0);
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.text(QStringLiteral("AB")), QStringLiteral("y"));
        // A module without text is not stored, hence the unchanged count.
        tb.AddTBString(QStringLiteral("neu"), QString(), QString(), 0);
        QCOMPARE(s.count(), 1);
        QCOMPARE(tb.AddTBABaustein(), 0);
        // Without a code the text finds the module.
        tb.ASammlungID = 1;
        tb.AddTBString(QString(), QStringLiteral("ohne"), QStringLiteral("BM"), 0);
        // Same text but another area and rating: these do not make it a new module, so one row
        // remains.
        tb.AddTBString(QString(), QStringLiteral("ohne"), QStringLiteral("SV"), 3);
        QCOMPARE(s.count(QStringLiteral("Text='ohne'")), 1);
        // Save by ID, load back.
        const int id = s.add(QStringLiteral("K"), QStringLiteral("alt"), QStringLiteral("DE"), 1);
        // Loading fills the object's working copy. The changes below are made in ABaustein and
        // reach the table only through ABausteinSaveID.
        tb.ABausteinLoadID(id);
        QCOMPARE(tb.ABereich, QStringLiteral("DE"));
        QCOMPARE(tb.AWertung, 1);
        tb.ABaustein.Text = QStringLiteral("neu");
        tb.ABaustein.Bereich = QStringLiteral("NEUBEREICH");
        QVERIFY(tb.ABausteinSaveID(id));
        QCOMPARE(s.text(QStringLiteral("K")), QStringLiteral("neu"));
        // A subject area first used in a saved module must show up in the list without a reload by
        // the caller.
        QVERIFY(tb.Bereiche.contains(QStringLiteral("NEUBEREICH")));
        // An empty text is refused with false, as when adding.
        tb.ABaustein.Text.clear();
        QVERIFY(!tb.ABausteinSaveID(id));
    }

    void deleting_data() { addEngineRows(); }
    void deleting()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        // Two collections with one marked and one unmarked module each, so that a deletion
        // reaching too far shows in the counts. The rows go from 4 to 3, then to 1, rise to 2 with
        // "C1" and end at 0.
        s.add(QStringLiteral("A1"), QStringLiteral("a"), QStringLiteral("AV"), 0, 1, true);
        s.add(QStringLiteral("A2"), QStringLiteral("b"), QStringLiteral("AV"), 0, 1, false);
        s.add(QStringLiteral("B1"), QStringLiteral("c"), QStringLiteral("SV"), 0, 2, true);
        s.add(QStringLiteral("B2"), QStringLiteral("d"), QStringLiteral("SV"), 0, 2, false);
        // Marked modules of the shown collection only.
        QCOMPARE(tb.DeleteBausteinAllMark(2, tb.MarkierteIDs(2)).Geloescht, 1);
        QCOMPARE(s.count(QStringLiteral("KZ='A1'")), 1);
        // No Fachbereich: nothing, never the whole collection.
        QCOMPARE(tb.FachbereichIDs(1, QString()), QList<int>());
        // The full list of IDs is handed over on purpose: even then an empty subject area must
        // delete nothing.
        QCOMPARE(tb.DeleteBausteinFachbereich(1, QString(), tb.SammlungIDs(1)).Geloescht, 0);
        QCOMPARE(tb.DeleteBausteinFachbereich(1, QStringLiteral("AV"), tb.FachbereichIDs(1, QStringLiteral("AV"))).Geloescht, 2);
        // "B2" with the area "SV" still exists in collection 2, so the list covers the shown
        // collection and not the whole table.
        QCOMPARE(tb.Bereiche, QStringList{});
        tb.ASammlungID = 2;
        tb.ABaustein.Bereich = QStringLiteral("SV");
        // The ID is read from the table because s.add's result was not kept. The move that follows
        // acts on marked rows, and "B1", the other marked one of this collection, is already gone.
        tb.BausteinMarkID(s.db().scalar(QStringLiteral("SELECT ID FROM Textbausteine WHERE KZ='B2'")).toInt(), true);
        tb.BausteinMoveFachbereichMark(QStringLiteral("NEU"));
        QCOMPARE(s.count(QStringLiteral("Fachbereich='NEU'")), 1);
        // One collection's modules, then all of them: another collection's stay until then.
        s.add(QStringLiteral("C1"), QStringLiteral("e"), QStringLiteral("AV"), 0, 1, false);
        // Collection 2 holds just "B2" by now, so "C1" in collection 1 is the row that remains.
        // The value -1 then stands for all collections.
        QCOMPARE(tb.DeleteAll(2), 1);
        QCOMPARE(s.count(), 1);
        QCOMPARE(tb.DeleteAll(-1), 1);
        QCOMPARE(s.count(), 0);
        QCOMPARE(tb.Sammlungen, QStringList{});
    }

    // ------------------------------------------------------------ files on both engines

    void tbsRoundTrip_data() { addEngineRows(); }
    // The texts cover the cases that break easily: an umlaut, a placeholder and a "#" that must be
    // stored unfilled, and letters outside Latin-1.
    void tbsRoundTrip()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        s.add(QStringLiteral("A"), QStringLiteral("Übung <Er/Sie>#macht"), QStringLiteral("AV"), 2);
        s.add(QStringLiteral("Z"), QStringLiteral("Мир"), QStringLiteral("SV"), 0);
        s.add(QStringLiteral("D"), QStringLiteral("gelöscht"), QStringLiteral("*DEL*"), 0);
        const QString file = s.folder().file(QStringLiteral("out/liste.tbs"));
        // Three rows are stored but two are counted, as the module marked "*DEL*" is not exported.
        QCOMPARE(tb.ExportTo(file, {}), 2);
        s.db().exec(QStringLiteral("DELETE FROM Textbausteine"));
        // The second argument is the target collection: the rows came from collection 1 and now
        // belong to 3.
        QCOMPARE(tb.ImportTBS(file, 3, 0, QString()), 2);
        QCOMPARE(s.count(QStringLiteral("SammlungID=3")), 2);
        QCOMPARE(s.text(QStringLiteral("A"), 3), QStringLiteral("Übung <Er/Sie>#macht"));
        QCOMPARE(s.text(QStringLiteral("Z"), 3), QStringLiteral("Мир"));
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT Wertung FROM Textbausteine WHERE KZ='A'")).toInt(), 2);
        // A file with the wrong header stores nothing.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray v2 = f.readAll();
        f.close();
        v2.replace("V1", "V2");
        const QString bad = s.folder().write(QStringLiteral("bad.tbs"), v2);
        // Two rows are there before this import and two after it, so the header is checked before
        // anything is written.
        QVERIFY_THROWS_EXCEPTION(tbs::WrongHeader, tb.ImportTBS(bad, 1, 0, QString()));
        QCOMPARE(s.count(), 2);
    }

    // A file of several Fachbereiche with a code repeated in other letter case, read
    // twice: the second reading changes no row and adds none.
    void tbsReadTwice_data() { addEngineRows(); }
    void tbsReadTwice()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        s.add(QStringLiteral("AV1"), QStringLiteral("alt"), QStringLiteral("AV"), 1);
        QList<TZLTextbaustein> modules;
        // Areas change with i % 3 and ratings with i % 4, so neighbours in the file differ in
        // both. A value carried over from the module before would show.
        for (int i = 0; i < 40; ++i)
            modules << module(QStringLiteral("K%1").arg(i), QStringLiteral("<Schülervorname> übt %1.#Zeile").arg(i),
                              QStringList{QStringLiteral("AV"), QStringLiteral("DE:LS"), QStringLiteral("SV")}.at(i % 3),
                              i % 4);
        // "av1" meets the row stored before the import, "k7" meets a row the same import has just
        // made, and "leer" has no text and is not stored.
        modules << module(QStringLiteral("av1"), QStringLiteral("neu für AV1"), QStringLiteral("AV"), 2)
                << module(QStringLiteral("k7"), QStringLiteral("Мир ändert K7"), QStringLiteral("SV"), 0)
                << module(QStringLiteral("leer"), QString(), QStringLiteral("SV"), 0);
        const QString file = s.folder().write(QStringLiteral("zweimal.tbs"), stream(modules));
        // The ID is part of each line, so deleting and adding the same module again would count as
        // a change. Sorting by it makes two calls comparable.
        auto rows = [&] {
            QStringList out;
            db::Rows q = s.db().query(QStringLiteral("SELECT ID, SammlungID, Fachbereich, KZ, Text, Wertung FROM "
                                                     "Textbausteine ORDER BY ID"));
            while (q.next()) {
                QStringList r;
                for (int c = 0; c < 6; ++c)
                    r << q.value(c).toString();
                out << r.join(QLatin1Char('|'));
            }
            return out;
        };
        // "k7" of the file ends in the row of "K7": 42 modules, 41 rows stored.
        QCOMPARE(tb.ImportTBS(file, 1, 0, QString()), 41);
        const QStringList first = rows();
        QCOMPARE(first.size(), 41);
        // The repeated codes took over the rows, spelling and Fachbereich included.
        QCOMPARE(s.text(QStringLiteral("av1")), QStringLiteral("neu für AV1"));
        QCOMPARE(s.text(QStringLiteral("k7")), QStringLiteral("Мир ändert K7"));
        // 13 of the 40 modules have i % 3 equal to 1, from K1 to K37. K7 is one of them and moves
        // to "SV" through "k7", which leaves 12 here and makes 13 + 1 = 14 below.
        QCOMPARE(s.count(QStringLiteral("Fachbereich='DE:LS'")), 12);
        QCOMPARE(s.count(QStringLiteral("Fachbereich='SV'")), 14);
        // The result counts the rows the file ended in, not the rows that changed, so the second
        // reading gives 41 again.
        QCOMPARE(tb.ImportTBS(file, 1, 0, QString()), 41);
        QCOMPARE(rows(), first);
    }

    // An import merges by code without case: the exact spelling wins, else the lowest
    // ID; a code repeated in the file updates the row its first occurrence stored.
    void importMerges_data() { addEngineRows(); }
    void importMerges()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        // In collection 2 "b" has the lowest ID and "ab" comes before "AB". If the lowest ID were
        // taken before the exact spelling, the "AB" of the file would end in the row of "ab". The
        // "C" in collection 1 must not be touched by an import into 2.
        const int lowerB = s.add(QStringLiteral("b"), QStringLiteral("alt b"), QString(), 0, 2);
        s.add(QStringLiteral("ab"), QStringLiteral("alt ab"), QString(), 0, 2);
        const int exactAB = s.add(QStringLiteral("AB"), QStringLiteral("alt AB"), QString(), 0, 2);
        s.add(QStringLiteral("C"), QStringLiteral("andere Sammlung"), QString(), 0, 1);
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QList<TZLTextbaustein> modules;
        for (const auto &[code, text] : {std::pair{"AB", "neu AB"}, {"B", "neu B"}, {"C", "neu C"}, {"c", "neu c"}}) {
            TZLTextbaustein m;
            m.Code = QLatin1String(code);
            m.Text = QLatin1String(text);
            modules << m;
        }
        tbs::write(buffer, modules);
        const QString file = s.folder().write(QStringLiteral("merge.tbs"), buffer.data());
        // Stopped by the user after two modules: the file is taken back whole.
        TZLFortschritt::TestAbbruchNach(3);
        // The stop must come out as the error code Cancelled, so that a caller can tell it from a
        // real failure.
        try {
            tb.ImportTBS(file, 2, 0, QString());
            QFAIL("the stopped import went through");
        } catch (const db::Error &e) {
            QCOMPARE(e.code(), db::ErrorCode::Cancelled);
        }
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT Text FROM Textbausteine WHERE ID=:I"), {{QStringLiteral("I"), exactAB}}).toString(),
                 QStringLiteral("alt AB"));
        // The three rows from the start are still the only ones, so modules handled before the
        // stop were undone too.
        QCOMPARE(s.count(QStringLiteral("SammlungID=2")), 3);
        QCOMPARE(tb.ImportTBS(file, 2, 0, QString()), 3); // "c" ends in the row of "C"
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT Text FROM Textbausteine WHERE ID=:I"), {{QStringLiteral("I"), exactAB}}).toString(),
                 QStringLiteral("neu AB"));
        QCOMPARE(s.text(QStringLiteral("ab"), 2), QStringLiteral("alt ab"));
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT Text FROM Textbausteine WHERE ID=:I"), {{QStringLiteral("I"), lowerB}}).toString(),
                 QStringLiteral("neu B"));
        // "AB" and "B" update rows, "C" finds none in this collection and is added, and "c" then
        // rewrites that new row: 3 + 1 = 4.
        QCOMPARE(s.count(QStringLiteral("SammlungID=2")), 4);
        QCOMPARE(s.text(QStringLiteral("c"), 2), QStringLiteral("neu c"));
        QCOMPARE(s.text(QStringLiteral("C"), 1), QStringLiteral("andere Sammlung"));
    }

    void sqliteRoundTrip_data() { addEngineRows(); }
    void sqliteRoundTrip()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        s.add(QStringLiteral("A"), QStringLiteral("eins"), QStringLiteral("AV"), 1, 1, true);
        s.add(QStringLiteral("B"), QStringLiteral("zwei"), QStringLiteral("SV"), 2, 2);
        s.add(QStringLiteral("R"), QStringLiteral("{\\rtf1 x}"), QStringLiteral("BM"), 0, 2, false, QStringLiteral("RTF"));
        const QString file = s.folder().file(QStringLiteral("ZLS_Textbausteine.zltbs"));
        QCOMPARE(tb.ExportTo(file, {}), 3);
        const QString marked = s.folder().file(QStringLiteral("markiert.zltbs"));
        // An empty selection exports all three modules; with this flag only the marked "A" is
        // written.
        TZLTextbausteine::Auswahl nurMarkierte;
        nurMarkierte.NurMarkierte = true;
        QCOMPARE(tb.ExportTo(marked, nurMarkierte), 1);
        s.db().exec(QStringLiteral("DELETE FROM Textbausteine"));
        // Collections of the file kept.
        QCOMPARE(tb.ImportSQLite(file, -1, 0, QString()), 3);
        QCOMPARE(s.count(QStringLiteral("SammlungID=2")), 2);
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT Format FROM Textbausteine WHERE KZ='R'")).toString(),
                 QStringLiteral("RTF"));
        // Into collection 3, codes matching in any letter case are updated.
        s.add(QStringLiteral("a"), QStringLiteral("alt"), QString(), 0, 3);
        // A collection and a subject area given by the caller override those in the file. "A"
        // lands in the existing row "a", so three modules make three rows.
        QCOMPARE(tb.ImportSQLite(file, 3, 0, QStringLiteral("NEU")), 3);
        QCOMPARE(s.count(QStringLiteral("SammlungID=3")), 3);
        QCOMPARE(s.text(QStringLiteral("A"), 3), QStringLiteral("eins"));
        QCOMPARE(s.count(QStringLiteral("SammlungID=3 AND Fachbereich='NEU'")), 3);
        // A file without the table: a note, nothing imported.
        const QString other = s.folder().file(QStringLiteral("leer.db"));
        db::Connection::openPlainFile(other)->exec(QStringLiteral("CREATE TABLE x (a INTEGER)"));
        // A database without the table is no error for the caller: the result is 0 and the user
        // gets a message, where ImportTBS throws for a wrong header.
        QCOMPARE(tb.ImportSQLite(other, 1, 0, QString()), 0);
        QVERIFY(presenter().last().content.contains(QStringLiteral("enthält keine verwendbaren Textbausteine")));
    }

    // dBase: collections and groups come back (both spellings of the field
    // names), codes are not cut at 20, a broken table imports nothing.
    void dbfRoundTrip_data() { addEngineRows(); }
    void dbfRoundTrip()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        // 36 characters, well over 20 but inside the 40 that the column for the code holds.
        const QString langerCode = QStringLiteral("K") + QString(35, QLatin1Char('x'));
        s.add(QStringLiteral("A"), QStringLiteral("Übung <Er/Sie>\nzweite Zeile"), QStringLiteral("DE:LS"), 2, 2, true);
        s.add(langerCode, QString(900, QLatin1Char('t')), QStringLiteral("AV"), 0, 3);
        s.add(QStringLiteral("Z"), QStringLiteral("Мир"), QStringLiteral("SV"), 0, 3);
        const QString file = s.folder().file(QStringLiteral("tb.dbf"));
        QStringList lost;
        // The count includes "Z", whose letters the table cannot hold. It is written all the same,
        // and its code is reported in lost, so the caller can warn the user.
        QCOMPARE(tb.ExportTo(file, {}, &lost), 3);
        QCOMPARE(lost, QStringList{QStringLiteral("Z")});
        // The long texts live in a second file beside the table, and both are needed to read it
        // back.
        QVERIFY(QFile::exists(s.folder().file(QStringLiteral("tb.dbt"))));
        s.db().exec(QStringLiteral("DELETE FROM Textbausteine"));
        // Here 0 takes the collection from the table itself, which is why "A" is looked for in 2
        // and the long code in 3.
        QCOMPARE(tb.ImportDBF(file, 0, 0, QString()), 3);
        QCOMPARE(s.text(QStringLiteral("A"), 2), QStringLiteral("Übung <Er/Sie>\nzweite Zeile"));
        QCOMPARE(s.text(langerCode, 3), QString(900, QLatin1Char('t')));
        QCOMPARE(s.count(QStringLiteral("SammlungID=3 AND Fachbereich='AV'")), 1);
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT Wertung FROM Textbausteine WHERE KZ='A'")).toInt(), 2);
        // Into one collection and Fachbereich: codes matching in any case are updated.
        s.add(QStringLiteral("a"), QStringLiteral("alt"), QString(), 0, 5);
        // A collection other than 0 gathers all three modules there, whatever the table says, and
        // "A" updates the row "a".
        QCOMPARE(tb.ImportDBF(file, 5, 0, QStringLiteral("NEU")), 3);
        QCOMPARE(s.count(QStringLiteral("SammlungID=5")), 3);
        QCOMPARE(s.count(QStringLiteral("SammlungID=5 AND Fachbereich='NEU'")), 3);
        // A damaged table: a German reason, nothing stored.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Cuts the table to 200 bytes, too short for the records it announces.
        QVERIFY(f.resize(200));
        f.close();
        const int vorher = s.count();
        try {
            tb.ImportDBF(file, 1, 0, QString());
            QFAIL("a damaged table was read");
        } catch (const std::exception &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("dBase")), e.what());
        }
        QCOMPARE(s.count(), vorher);
    }

    // The spreadsheet: written as ".xlsx" and read back; headers must match exactly.
    void xlsRoundTrip_data() { addEngineRows(); }
    void xlsRoundTrip()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        s.add(QStringLiteral("A"), QStringLiteral("eins"), QStringLiteral("AV"), 1);
        s.add(QStringLiteral("B"), QStringLiteral("zwei"), QStringLiteral("SV"), 0);
        const QString file = s.folder().file(QStringLiteral("tb.xlsx"));
        QCOMPARE(tb.ExportTo(file, {}), 2);
        formats::SheetRows rows;
        QVERIFY(formats::readSheet(file, QStringLiteral("Textbausteine"), rows));
        // The sheet holds four columns, and the collection is not among them. The reading side
        // therefore has to name the target, here 4.
        QCOMPARE(rows.value(0), QStringList({QStringLiteral("KZ"), QStringLiteral("Text"), QStringLiteral("Fachbereich"),
                                             QStringLiteral("Wertung")}));
        s.db().exec(QStringLiteral("DELETE FROM Textbausteine"));
        QCOMPARE(tb.ImportXLS(file, 4, 0, QString()), 2);
        QCOMPARE(s.count(QStringLiteral("SammlungID=4 AND Fachbereich='AV' AND Wertung=1")), 1);
        // Rows without code or text are skipped, a rating that is no number counts 0,
        // the rightmost of two equal headers wins.
        const QString hand = s.folder().file(QStringLiteral("hand.xlsx"));
        // Code and text are written with blanks around them and are expected without. The second
        // "Text" column must win over the first, "x" counts as rating 0, and the last row has no
        // code and is skipped.
        QVERIFY(formats::writeSheet(hand, QStringLiteral("Textbausteine"),
                                    {{QStringLiteral("KZ"), QStringLiteral("Text"), QStringLiteral("Wertung"), QStringLiteral("Text")},
                                     {QStringLiteral(" C "), QStringLiteral("links"), QStringLiteral("x"), QStringLiteral(" rechts ")},
                                     {QString(), QStringLiteral("ohne Code"), QString(), QString()}}));
        QCOMPARE(tb.ImportXLS(hand, 1, 0, QString()), 1);
        QCOMPARE(s.text(QStringLiteral("C")), QStringLiteral("rechts"));
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT Wertung FROM Textbausteine WHERE KZ='C'")).toInt(), 0);
        // "kz" is not "KZ": refused, nothing stored.
        const QString klein = s.folder().file(QStringLiteral("klein.xlsx"));
        QVERIFY(formats::writeSheet(klein, QStringLiteral("Textbausteine"),
                                    {{QStringLiteral("kz"), QStringLiteral("Text")}, {QStringLiteral("D"), QStringLiteral("d")}}));
        const int vorher = s.count();
        QVERIFY_THROWS_EXCEPTION(TBSFormatError, tb.ImportXLS(klein, 1, 0, QString()));
        QCOMPARE(s.count(), vorher);
    }

    // A module whose code or subject area is longer than its column holds is left
    // out on every engine, named by its place in the file and the column in one
    // sentence; the others are stored.
    void zuLangeEintraege_data() { addEngineRows(); }
    void zuLangeEintraege()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        const QString file = s.folder().file(QStringLiteral("lang.xlsx"));
        QVERIFY(formats::writeSheet(file, QStringLiteral("Textbausteine"),
                                    {{QStringLiteral("KZ"), QStringLiteral("Text"), QStringLiteral("Fachbereich")},
                                     {QStringLiteral("A"), QStringLiteral("eins"), QStringLiteral("AV")},
                                     {QString(41, u'K'), QStringLiteral("zwei"), QStringLiteral("AV")},
                                     {QStringLiteral("C"), QStringLiteral("drei"), QString(101, u'F')},
                                     {QStringLiteral("D"), QStringLiteral("vier"), QString(100, u'F')}}));
        // Four modules, two of them too long: 41 characters against the 40 of the code and 101
        // against the 100 of the subject area. "D" with exactly 100 fits, which fixes the bound as
        // inclusive.
        QCOMPARE(tb.ImportXLS(file, 1, 0, QString()), 2);
        // The number counts modules and not sheet rows: the header row is left out, so the module
        // in the second data row is number 2.
        QCOMPARE(tb.ZuLang,
                 QStringList({QStringLiteral("Textbaustein 2 der Datei wurde nicht eingelesen, weil der Eintrag in der "
                                             "Spalte \"KZ\" länger ist als die 40 Zeichen, die dort Platz haben."),
                              QStringLiteral("Textbaustein 3 der Datei wurde nicht eingelesen, weil der Eintrag in der "
                                             "Spalte \"Fachbereich\" länger ist als die 100 Zeichen, die dort Platz "
                                             "haben.")}));
        QCOMPARE(s.text(QStringLiteral("A")), QStringLiteral("eins"));
        QCOMPARE(s.text(QStringLiteral("D")), QStringLiteral("vier"));
        QCOMPARE(s.count(QStringLiteral("Text IN ('zwei','drei')")), 0);
        // Drops whatever the import may have shown, so that the next count covers
        // NichtUebernommenMelden alone.
        presenter().clear();
        tb.NichtUebernommenMelden(nullptr);
        // Both left-out modules share one message; the check below looks for the second of them in
        // it.
        QCOMPARE(presenter().shown(Shown::Message).size(), 1);
        QVERIFY(presenter().shown(Shown::Message).first().content.contains(QStringLiteral("Textbaustein 3 der Datei")));
    }

    void csvExport_data() { addEngineRows(); }
    void csvExport()
    {
        KV_TEXTBAU_DB(s);
        s.add(QStringLiteral("A"), QStringLiteral("eins; zwei\r\ndrei"), QStringLiteral("AV"), 1);
        s.add(QStringLiteral("Z"), QStringLiteral("Мир"), QStringLiteral("SV"), 0);
        const QString file = s.folder().file(QStringLiteral("liste.txt"));
        QStringList lost;
        QCOMPARE(gTextbausteine->ExportTo(file, {}, &lost), 2);
        QCOMPARE(lost, QStringList{QStringLiteral("Z")});
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        // One line per module, so the separator and the line break inside a text must go: ";"
        // becomes "," and CR LF becomes "#". The file is in a single-byte code page with "ü" as
        // 0xFC, and each letter it cannot hold becomes one question mark, three for "Мир".
        QCOMPARE(data, QByteArray("K\xFCrzel;Text;Gruppe;Wertung\r\nA;eins, zwei#drei;AV;1\r\nZ;???;SV;0\r\n"));
    }

    // Every file format the collection both writes and reads: each text comes back
    // exactly (letters of any script, CR LF, quotes and separators, a long text),
    // or the export names the module whose letters the file could not hold.
    void rundreise_data()
    {
        addEngineRows({QStringLiteral("tbs"), QStringLiteral("zltbs"), QStringLiteral("dbf"), QStringLiteral("xlsx")});
    }
    void rundreise()
    {
        QFETCH(QString, fall);
        // The name of the case is also the file extension, and ExportTo picks the format by it.
        const QString datei = QStringLiteral("t.") + fall;
        // Turkish and Polish letters are in neither code page of a dBase table.
        const QStringList benannt = fall == QLatin1String("dbf") ? QStringList{QStringLiteral("TR")} : QStringList();
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        // "_x0041_" looks like the escape that spreadsheet files use for a character, so a writer
        // that does not protect it would get "A" back. The CR LF pairs must survive as they are,
        // and the long text goes past what a short field or a one-byte length can hold.
        const QHash<QString, QString> texte = {
            {QStringLiteral("TR"), QStringLiteral("Ayşe Yılmaz liest zügig.\r\nŁukasz rechnet \"sicher\"; gut, klar.")},
            {QStringLiteral("DE"), QStringLiteral("Übt täglich;\r\n\"Lesen\" & Schreiben, _x0041_ #1")},
            {QStringLiteral("LANG"), QString(5000, u'ä') + QStringLiteral("\r\nEnde")}};
        for (auto it = texte.cbegin(); it != texte.cend(); ++it)
            s.add(it.key(), it.value(), QStringLiteral("AV"), 1);
        const QString file = s.folder().file(datei);
        QStringList verloren;
        QCOMPARE(tb.ExportTo(file, {}, &verloren), 3);
        // Compares the whole list, so a format that reports a module it could in fact hold fails
        // as well.
        QCOMPARE(verloren, benannt);
        s.db().exec(QStringLiteral("DELETE FROM Textbausteine"));
        // Unlike the export, the import has a separate method per format, so a new case in
        // rundreise_data also needs a branch here; otherwise it falls through to ImportXLS.
        const int n = fall == QLatin1String("tbs")     ? tb.ImportTBS(file, 1, 0, QString())
                      : fall == QLatin1String("zltbs") ? tb.ImportSQLite(file, 1, 0, QString())
                      : fall == QLatin1String("dbf")   ? tb.ImportDBF(file, 1, 0, QString())
                                                       : tb.ImportXLS(file, 1, 0, QString());
        QCOMPARE(n, 3);
        // Modules named as lost are left out of the comparison, since their text cannot come back
        // whole.
        for (auto it = texte.cbegin(); it != texte.cend(); ++it)
            if (!benannt.contains(it.key()))
                QCOMPARE(s.text(it.key()), it.value());
    }

    // ------------------------------------------------------------ set-up

    void setupFillsSample_data() { addEngineRows(); }
    void setupFillsSample()
    {
        KV_TEXTBAU_DB(s);
        TZLTextbausteine &tb = *gTextbausteine;
        QCOMPARE(tb.TBAnzahl(), 0);
        QVERIFY(tb.Setup());
        // Compared with the size of the built-in list and not with a fixed number, so the sample
        // can grow without a change here.
        QCOMPARE(tb.TBAnzahl(), int(MusterTextbausteine().size()));
        QVERIFY(tb.TBExists(QStringLiteral("VS1")));
        QVERIFY(tb.Bereiche.contains(QStringLiteral("AV")));
        // A filled table is left alone.
        QVERIFY(tb.Setup());
        QCOMPARE(tb.TBAnzahl(), int(MusterTextbausteine().size()));
        QCOMPARE(presenter().messageCount(), 0);
    }

    void setupPrefersSchoolFile()
    {
        // Has no data function, so it runs once on the database that TextbauDB opens by default.
        TextbauDB s;
        const QString folder = dmData->GetDBDir() + QStringLiteral("/Textbausteine.tbs");
        QFile f(folder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        tbs::write(f, {module(QStringLiteral("EIGEN"), QStringLiteral("eigener Text"), QStringLiteral("AV"))});
        // Closing writes out buffered bytes before Setup opens the file by its name.
        f.close();
        QVERIFY(gTextbausteine->Setup());
        // Exactly one module: the school's own file replaces the built-in sample and is not added
        // to it.
        QCOMPARE(gTextbausteine->TBAnzahl(), 1);
        QCOMPARE(s.text(QStringLiteral("EIGEN")), QStringLiteral("eigener Text"));
    }
};

// The generated moc code has to follow the class in this source, because the class with Q_OBJECT
// is declared here and not in a header.
KV_TEST_MAIN(TestTextbau)
#include "tst_textbau.moc"
