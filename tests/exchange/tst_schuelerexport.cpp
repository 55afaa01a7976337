// The pupil export: every file format checked against its layout and read back
// through the pupil import's readers, empty selections, cancelled and refused
// writes, and the window driven through its widgets, on both engines. And the
// round trip of a pupil's values through every file format that leaves the
// school and comes back: pupil files, grade files and the USB stick.

#include "core/ZLEinstellungen.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLSchuelerExport.h"
#include "exchange/ZLSchuelerImport.h"
#include "exchange/ZLNotenImport.h"
#include "exchange/ZLUSBStick.h"
#include "exchange/ZLZeugnisdatenExport.h"
#include "exchange/fSchuelerExport.h"
#include "core/Data.h"
#include "records/ZLSchule.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Formats.h"
#include "platform/formats/Dbf.h"
#include "platform/formats/Sheet.h"
#include "records/PupilsDB.h"
#include "support/FileModes.h"
#include "support/ScriptedPresenter.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <memory>

using namespace kvtest;

namespace {

// Builds the JPEG in memory. Compression is lossy, but the tests compare the encoded bytes and
// never the pixels, so that loss doesn't matter. The picture must stay large enough for xmlFile(),
// which expects its Base64 text to fill more than two lines.
QByteArray foto()
{
    QImage bild(90, 120, QImage::Format_RGB32);
    // Each channel wraps at 256, which gives an uneven pattern that is the same on each run. At
    // x=7, y=24 the colour is 259 % 256 = 3, 264 % 256 = 8 and 168.
    for (int y = 0; y < bild.height(); ++y)
        for (int x = 0; x < bild.width(); ++x)
            bild.setPixel(x, y, qRgb((x * 37) % 256, (y * 11) % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    bild.save(&b, "JPG", 80);
    return bytes;
}

// A file that can't be opened gives an empty array, the same as an empty file. Where existence
// matters, the tests check it separately.
QByteArray lesen(const QString &pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Three pupils; the main list shows Müller and Berg (in this order), not Carl.
struct Schule {
    // Filled in the constructor body, where globalServerRow() decides between the server and the
    // local engine.
    std::unique_ptr<PupilsDB> db;
    // Record IDs as pupil() returned them. They are not the pupil numbers: Müller's SNR is 17
    // whatever her ID is, and dbaseFile() depends on that difference.
    int mueller = 0, berg = 0, carl = 0;
    // Member initialisers run before the constructor body, so the photo already exists when the
    // body stores it in Müller's record.
    QByteArray bild = foto();
    // The record IDs handed to the export, in the order of the main list. Müller stands before
    // Berg, which lets a test tell this order from sorting by name.
    QList<int> auswahl;

    Schule()
    {
        db = std::make_unique<PupilsDB>(globalServerRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        // Müller fills the awkward cases. Her street has outer blanks, a semicolon and quotes: the
        // exchange file keeps it whole, dBase loses the outer blanks, and the semicolon text
        // reduces it to "Weg1 B". The remark has a line break and is stored as UTF-8 bytes.
        mueller = db->pupil(QStringLiteral("Müller"), QStringLiteral("Anna"), QStringLiteral("5a"),
                            {{QStringLiteral("SNR"), 17},
                             {QStringLiteral("Geschlecht"), QStringLiteral("W")},
                             {QStringLiteral("Geburtsdatum"), QDate(2012, 2, 1)},
                             {QStringLiteral("Geburtsort"), QStringLiteral("Celle")},
                             {QStringLiteral("Staat2"), QStringLiteral("PL")},
                             {QStringLiteral("Strasse"), QStringLiteral(" Weg;1 \"B\" ")},
                             {QStringLiteral("Telefon2"), QStringLiteral("0170 1")},
                             {QStringLiteral("Stufe"), 5},
                             {QStringLiteral("Einschuljahr"), 2018},
                             {QStringLiteral("Zugangdatum"), QDate(2022, 8, 1)},
                             {QStringLiteral("FU"), QStringLiteral("Lesen")},
                             {QStringLiteral("NV"), true},
                             {QStringLiteral("EB1Name"), QStringLiteral("Müller")},
                             {QStringLiteral("EB1Vorname"), QStringLiteral("Olaf")},
                             {QStringLiteral("Bemerkung"), QStringLiteral("Zeile 1\nZeile 2").toUtf8()},
                             {QStringLiteral("Bild"), bild}});
        // Berg has no pupil number, birth date or photo, so each format must show how it writes a
        // missing value, and each reader what it makes of that.
        berg = db->pupil(QStringLiteral("Berg"), QStringLiteral("Ben"), QStringLiteral("4b"),
                         {{QStringLiteral("Geschlecht"), QStringLiteral("M")}, {QStringLiteral("Stufe"), 4}});
        // Carl shares class 5a with Müller but stays out of auswahl. An export that took the whole
        // table or the whole class would show him.
        carl = db->pupil(QStringLiteral("Carl"), QStringLiteral("Cem"), QStringLiteral("5a"),
                         {{QStringLiteral("Geburtsdatum"), QDate(2012, 5, 5)}});
        auswahl = {mueller, berg};
    }
};

// An import staging area with a pupil reader working on it. A fresh one is made for each file
// read, so counts and rows come from that file alone.
struct Staging {
    // Declared before leser, which is built on it. Members are destroyed in reverse order, so the
    // reader goes first.
    std::unique_ptr<TImportStaging> staging = NeueSchuelerImportStaging();
    std::unique_ptr<TSchuelerLeser> leser;
    Staging()
    {
        // The staging is opened before a reader is built on it.
        staging->Oeffnen();
        leser = std::make_unique<TSchuelerLeser>(*staging);
    }
    // Staged rows by surname.
    QHash<QString, QSqlRecord> zeilen()
    {
        // The surname is the key, so two staged pupils with the same surname would collapse into
        // the later one. The tests using this stage pupils with different surnames.
        QHash<QString, QSqlRecord> out;
        db::Rows q = staging->DB().query(QStringLiteral("SELECT * FROM ZLS_Import_Schuelerdaten"));
        while (q.next())
            out.insert(q.value(QStringLiteral("Name")).toString(), q.record());
        return out;
    }
};

// A NULL value and a column that doesn't exist both come out as the empty string. Checks that must
// tell NULL from empty text therefore use isNull() on the record instead.
QString w(const QSqlRecord &r, const char *spalte)
{
    return r.value(QLatin1String(spalte)).toString();
}

// A value as text; blobs hold UTF-8.
QString textOf(const QVariant &v)
{
    // A QDate turns into ISO text here, 5 April 2013 into "2013-04-05". That lets rundreise()
    // compare the values it wrote itself with the text columns of the staging.
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

// One grade or text entry under the names the round trip compares ("Note_DE", ...).
void eintragen(QHash<QString, QString> &gelesen, const QString &fach, const QString &note, const QString &kurs,
               const QString &anmerkung, const QString &text)
{
    // Course and remark count only together with a grade. With an empty grade, such as Note_MA in
    // rundreise(), none of the three keys is entered.
    if (!note.isEmpty()) {
        gelesen.insert(QStringLiteral("Note_") + fach, note);
        gelesen.insert(QStringLiteral("Kurs_") + fach, kurs);
        gelesen.insert(QStringLiteral("Anmerkung_") + fach, anmerkung);
    }
    // Independent of the grade, so a subject that has just a text assessment is still recorded.
    if (!text.isEmpty())
        gelesen.insert(QStringLiteral("Text_") + fach, text);
}

// The report cards of 2019/2020-1 in class 5a through the grade export into a
// file, read back by the grade import; the pupils the export names as not
// carried whole in genannt.
void notenRundreise(db::Connection &schule, const QString &datei, QHash<QString, QString> &gelesen,
                    QStringList &genannt)
{
    // Year, half-year and class must match the report card that rundreise() inserts.
    TZeugnisdatenExport ex(schule);
    ex.ASchuljahr = QStringLiteral("2019/2020");
    ex.AHalbjahr = 1;
    ex.AKlasse = QStringLiteral("5a");
    // One pupil has one card, so one is selected. A failing check returns from this helper only;
    // the caller has to ask QTest::currentTestFailed() before it goes on.
    QCOMPARE(ex.SelectZeugnisse(), 1);
    const QString endung = QFileInfo(datei).suffix();
    QString fehler;
    bool ok = false;
    // The ending picks the writer. "txt" and "csv" share the last branch, ExportText().
    if (endung == QLatin1String("dbf"))
        ok = ex.ExportDBF(datei, &fehler);
    else if (endung == QLatin1String("xlsx"))
        ok = ex.ExportXLS(datei, &fehler);
    else if (endung == QLatin1String("zlsnb"))
        ok = ex.WriteGradeBookFile(datei, QStringLiteral("pw")).Ok;
    else
        ok = ex.ExportText(datei, &fehler);
    QVERIFY2(ok, qPrintable(fehler));
    // Read after the writing, and joined without removing duplicates: a pupil found in both lists
    // would appear twice and fail the exact comparison with the column "benannt".
    genannt = ex.Ersetzt + ex.OhneText;
    auto staging = NeueNotenImportStaging();
    staging->Oeffnen();
    TNotenLeser leser(*staging);
    // The same password WriteGradeBookFile() was given above. Without it the reader would have no
    // answer for the "zlsnb" file.
    leser.Kennwort = [](const QString &) { return QStringLiteral("pw"); };
    const TLeseErgebnis r = leser.Lesen(datei);
    QVERIFY2(r.Ok, qPrintable(r.Meldung));
    // A row holds the entry of one subject, together with the pupil's own data.
    db::Rows q = staging->DB().query(QStringLiteral("SELECT * FROM ZLS_Import_Notensammlung ORDER BY ID"));
    while (q.next()) {
        // Reads from the row q stands on at the moment of the call, so it must be used before the
        // next q.next().
        const auto t = [&q](const char *spalte) { return textOf(q.value(QLatin1String(spalte))); };
        // The file's school year comes back as its first year: "2019/2020" was exported and "2019"
        // is staged.
        QCOMPARE(t("SJ"), QStringLiteral("2019"));
        QCOMPARE(t("HJ"), QStringLiteral("1"));
        for (const char *spalte : {"Name", "Vorname", "Geburtsort", "Geburtsdatum", "Geschlecht"})
            gelesen.insert(QLatin1String(spalte), t(spalte));
        // The subject code completes the key: "DE" with grade "2" is stored as "Note_DE" = "2".
        eintragen(gelesen, t("FachKZ"), t("Note"), t("Kurs"), t("Anmerkung"), t("Text"));
    }
}

// The class 5a on a USB stick and its report cards read back as the stick's way
// home gives them.
void stickRundreise(db::Connection &schule, const QString &ordner, QHash<QString, QString> &gelesen)
{
    // The way out and the way home both run here. As in notenRundreise(), a failed check leaves
    // just this function, and the caller tests for it.
    TUSBStickExport ex(schule);
    ex.Optionen.Kennwort = QStringLiteral("Stick-pw");
    // The database folder is made before the copy starts. mkpath() also succeeds when the folder
    // is already there.
    QVERIFY(QDir().mkpath(TUSBStickExport::DatenbankOrdner(ordner)));
    // The password variables are global. The guard empties them on each way out, including the
    // early return of a failed check, so that no later row inherits this stick's password.
    const auto vergessen = qScopeGuard([] {
        ExtraDBPassword.clear();
        ExtraDBPasswordFor.clear();
    });
    QVERIFY2(ex.CopyUSBStickData(ordner, QStringLiteral("5a")), qPrintable(ex.Fehler.join(QLatin1Char('\n'))));
    QString grund;
    // A null pointer means the stick could not be opened; grund then carries the reason into the
    // failure message.
    const std::unique_ptr<db::Connection> stick =
        USBStickOeffnen(TUSBStickExport::DatenbankOrdner(ordner), {}, &grund);
    QVERIFY2(stick, qPrintable(grund));
    const QList<QSqlRecord> karten = USBStickZeugnisse(*stick);
    // The class 5a holds one pupil with one report card, so a second card here would mean that
    // something foreign was copied or that the card was doubled.
    QCOMPARE(karten.size(), 1);
    const QSqlRecord &k = karten.first();
    for (const char *spalte : {"Name", "Vorname", "Geburtsort", "Geburtsdatum", "Geschlecht"})
        gelesen.insert(QLatin1String(spalte), textOf(k.value(QLatin1String(spalte))));
    // The grades are not columns on the stick. They sit in the report card document, which is
    // loaded from the blob and taken apart by ReadZeugnisEintraege(), the function rundreise()
    // also uses to get the expected text.
    wp::Document doc;
    QVERIFY(wp::load(doc, k.value(QStringLiteral("ZG_Zeugnisdaten")).toByteArray()));
    for (const TZeugnisdatenEintrag &e : ReadZeugnisEintraege(doc))
        eintragen(gelesen, e.FachKZ, e.Note, e.Kurs, e.Anmerkung, e.Text);
}

// Files and hidden leftovers of a folder.
QStringList inhalt(const QString &ordner)
{
    // QDir::Hidden is needed so that a temporary file with a leading dot is noticed too. Sorting
    // by name lets callers compare against a fixed list.
    return QDir(ordner).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Most tests here follow one path: build a Schule, export its auswahl with TSchuelerExport, check
// the raw file against the layout, then read it into a Staging and compare what arrived. Later
// ones drive TfrmSchuelerExport through scripted answers, or send one difficult pupil through each
// format and back.
class TestSchuelerExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows added in initTestCase_data() are global: Qt Test runs each test function once for each
    // of them, multiplied by the function's own rows.
    void initTestCase_data() { addEngineRows(); }
    void init() { KV_GLOBAL_ENGINE_ROW(); }
    void cleanup()
    {
        // Must come before clear(), which prepares the presenter for the next row.
        QCOMPARE(presenter().problems(), QStringList());
        presenter().clear();
    }

    void formatByExtension_data()
    {
        // Columns: the name given, the format derived from it, the name really written, and
        // whether a password is required.
        QTest::addColumn<QString>("datei");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("ziel");
        QTest::addColumn<bool>("kennwort");
        using F = TSchuelerExportFormat;
        QTest::newRow("zlsdat") << "a.zlsdat" << int(F::Austausch) << "a.zlsdat" << true;
        // The ending is compared without regard to case, but the target keeps the name as it was
        // typed.
        QTest::newRow("ZLSDAT capitals") << "a.ZLSDAT" << int(F::Austausch) << "a.ZLSDAT" << true;
        // Database endings other than "zlsdat" share its format but need no password.
        QTest::newRow("db") << "a.db" << int(F::Austausch) << "a.db" << false;
        QTest::newRow("sqlite") << "a.SQLite" << int(F::Austausch) << "a.SQLite" << false;
        QTest::newRow("db3") << "a.db3" << int(F::Austausch) << "a.db3" << false;
        QTest::newRow("dbf") << "a.DBF" << int(F::DBase) << "a.DBF" << false;
        QTest::newRow("xml") << "a.xml" << int(F::XML) << "a.xml" << false;
        QTest::newRow("txt") << "a.txt" << int(F::Text) << "a.txt" << false;
        QTest::newRow("csv") << "a.CSV" << int(F::Text) << "a.CSV" << false;
        // The one row where the target differs from the name given; excelFile() checks the same
        // change on disk.
        QTest::newRow("xls written as xlsx") << "a.xls" << int(F::Excel) << "a.xlsx" << false;
        QTest::newRow("xlsx") << "a.xlsx" << int(F::Excel) << "a.xlsx" << false;
        QTest::newRow("other") << "a.pdf" << int(F::Keins) << "a.pdf" << false;
        // The whole name is "zlsdat" without a dot, so it has no ending and no format.
        QTest::newRow("none") << "zlsdat" << int(F::Keins) << "zlsdat" << false;
    }
    void formatByExtension()
    {
        QFETCH(QString, datei);
        QFETCH(int, format);
        QFETCH(QString, ziel);
        QFETCH(bool, kennwort);
        // Compared as int, as the data column holds it.
        QCOMPARE(int(SchuelerExportFormat(datei)), format);
        QCOMPARE(SchuelerExportZiel(datei), ziel);
        QCOMPARE(SchuelerExportMitKennwort(datei), kennwort);
    }

    // The exchange file: its table as fixed, encrypted for ".zlsdat", the
    // selection only, and what the SQLite reader takes back.
    void exchangeFile()
    {
        Schule s;
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("Schuelerdaten.zlsdat"));
        TSchuelerExport ex(s.db->db(), s.auswahl);
        // The missing password has to stop the export before a file appears. The next line checks
        // the disk as well as the result.
        QVERIFY(!ex.Schreiben(datei).Ok); // no password, no file
        QVERIFY(!QFile::exists(datei));
        const TSchuelerExportErgebnis e = ex.Schreiben(datei, QStringLiteral("geheim"));
        QVERIFY2(e.Ok, qPrintable(e.Fehler));
        QCOMPARE(e.Geschrieben, 2);
        // Opening without the password must throw. This is the proof that the content is encrypted
        // and not just named ".zlsdat".
        QVERIFY_THROWS_EXCEPTION(db::Error, AustauschDateiOeffnen(datei, QString()));
        auto c = AustauschDateiOeffnen(datei, QStringLiteral("geheim"));
        // Column order and type words as fixed.
        db::Rows info = c->query(QStringLiteral("PRAGMA table_info(Schueler)"));
        // In SQLite's table_info, column 1 is the name and column 2 the declared type, which gives
        // entries such as "SNR INTEGER".
        QStringList spalten;
        while (info.next())
            spalten << info.value(1).toString() + QLatin1Char(' ') + info.value(2).toString();
        // The layout list does not contain the ID, so it is put in front by hand. The 111 columns
        // are therefore the ID and 110 from AustauschLayout().
        QStringList erwartet{QStringLiteral("ID INTEGER")};
        for (const TAustauschSpalte &sp : TSchuelerExport::AustauschLayout().Spalten)
            erwartet << sp.Name + QLatin1Char(' ') + sp.Typ;
        QCOMPARE(spalten, erwartet);
        QCOMPARE(spalten.size(), 111);
        // Fixed names and positions are checked besides the layout list, because the comparison
        // above would still pass if list and file changed together.
        QCOMPARE(spalten.at(3), QStringLiteral("SNR INTEGER"));
        QCOMPARE(spalten.constLast(), QStringLiteral("Zeugnisformular VARCHAR(200)"));
        // SQLite keeps the CREATE statement as it was written, so this also pins the quoting and
        // the primary key, which table_info compared by name and type does not show.
        QVERIFY(c->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='Schueler'"))
                    .toString()
                    .startsWith(QStringLiteral("CREATE TABLE \"Schueler\" (\"ID\" INTEGER PRIMARY KEY, \"GUID\"")));
        // Müller must have ID 1 and Berg ID 2: the rows follow the selection and are not sorted by
        // surname, unlike in the semicolon text.
        db::Rows q = c->query(QStringLiteral("SELECT ID, Name, SNR, Geburtsdatum, NV, Bild, SIDCode, Bemerkung, FU "
                                              "FROM Schueler ORDER BY ID"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Müller"));
        QCOMPARE(q.value(2).toInt(), 17);
        // Dates are stored as ISO text without a time part.
        QCOMPARE(q.value(3).toString(), QStringLiteral("2012-02-01"));
        QCOMPARE(q.value(4).toInt(), 1);
        QCOMPARE(q.value(5).toByteArray(), s.bild);
        // A value the pupil doesn't have is written as NULL, not as empty text or zero. Berg's
        // birth date below follows the same rule.
        QVERIFY(q.value(6).isNull());
        QCOMPARE(q.value(7).toString(), QStringLiteral("Zeile 1\nZeile 2"));
        QCOMPARE(q.value(8).toString(), QStringLiteral("Lesen"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Berg"));
        QVERIFY(q.value(3).isNull());
        QVERIFY(!q.next());
        // Closes the test's own connection before the reader opens the same file.
        c.reset();

        Staging st;
        // The reader asks for the password through this callback.
        st.leser->Kennwort = [](const QString &) { return QStringLiteral("geheim"); };
        QCOMPARE(st.leser->ReadSchuelerFromSQLite(datei).Gelesen, 2);
        const QSqlRecord m = st.zeilen().value(QStringLiteral("Müller"));
        QCOMPARE(w(m, "SNR"), QStringLiteral("17"));
        QCOMPARE(w(m, "Geburtsdatum"), QStringLiteral("2012-02-01"));
        // The outer blanks, semicolon and quotes all survive, since a database column needs no
        // separators or padding.
        QCOMPARE(w(m, "Strasse"), QStringLiteral(" Weg;1 \"B\" "));
        QCOMPARE(m.value(QStringLiteral("Bild")).toByteArray(), s.bild);

        // The other names stay plain databases for other programs.
        const QString db = dir.filePath(QStringLiteral("andere.DB3"));
        // No password is passed, and the capital ending ".DB3" must still be recognised. Opening
        // the result as a plain file below shows it is not encrypted.
        QVERIFY(ex.Schreiben(db).Ok);
        QCOMPARE(db::Connection::openPlainFile(db, true)->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 2);
    }

    // dBase IV in code page 850: 39 fields as fixed; SNR holds the record ID,
    // which the dBase reader takes as the pupil number.
    void dbaseFile()
    {
        Schule s;
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("Schueler.dbf"));
        TSchuelerExport ex(s.db->db(), s.auswahl);
        QVERIFY(ex.Schreiben(datei).Ok);
        const QByteArray bytes = lesen(datei);
        // Byte 0 of a DBF header is the version byte; byte 29, checked next, is the language
        // driver that tells other programs how to read the letters.
        QCOMPARE(quint8(bytes.at(0)), quint8(0x03));
        QCOMPARE(quint8(bytes.at(29)), quint8(16)); // language driver: German, code page 850
        QVERIFY(bytes.contains(QByteArray("M\x81ller"))); // ü in code page 850
        formats::DbfTable t;
        QVERIFY(formats::readDbf(datei, t));
        QCOMPARE(t.fields.size(), 39);
        // Name, type and length are joined into one text for each field: a character field of 40
        // called NAME reads "NAME:C40".
        QStringList namen;
        for (const formats::DbfField &f : t.fields)
            namen << f.name + QLatin1Char(':') + QLatin1Char(f.type) + QString::number(f.length);
        QCOMPARE(namen.mid(0, 5), QStringList({QStringLiteral("SNR:C6"), QStringLiteral("NAME:C40"),
                                               QStringLiteral("VORNAME:C40"), QStringLiteral("GESCHLECHT:C1"),
                                               QStringLiteral("GEBDATUM:D8")}));
        QCOMPARE(namen.at(10), QStringLiteral("STUFE:N11"));
        QCOMPARE(namen.at(13), QStringLiteral("KLEHRER:C20"));
        QCOMPARE(namen.constLast(), QStringLiteral("EB2EMAIL:C60"));
        QCOMPARE(t.rows.size(), 2);
        const QStringList &m = t.rows.at(0);
        // The record ID is expected, not Müller's pupil number 17.
        QCOMPARE(m.at(0), QString::number(s.mueller));
        // A DBF date field holds eight digits, year first and without separators.
        QCOMPARE(m.at(4), QStringLiteral("20120201"));
        QCOMPARE(m.at(6 + 1), QStringLiteral("PL"));
        QCOMPARE(m.at(10), QStringLiteral("5"));
        QCOMPARE(m.at(14), QStringLiteral("2018"));
        QCOMPARE(t.rows.at(1).at(4), QString()); // no birth date: the empty date

        Staging st;
        QCOMPARE(st.leser->ReadSchuelerFromDBF(datei).Gelesen, 2);
        const QSqlRecord r = st.zeilen().value(QStringLiteral("Müller"));
        QCOMPARE(w(r, "SNR"), QString::number(s.mueller));
        QCOMPARE(w(r, "Geburtsdatum"), QStringLiteral("2012-02-01"));
        // Character fields are padded with blanks to their fixed length, so outer blanks can't be
        // relied on and the reader returns the street without them. The semicolon and the quotes
        // stay.
        QCOMPARE(w(r, "Strasse"), QStringLiteral("Weg;1 \"B\""));
        QCOMPARE(w(r, "EB1Vorname"), QStringLiteral("Olaf"));
        QVERIFY(w(r, "Staat2").isEmpty()); // not read back
        // The empty date field must become NULL in the staging, not some default day.
        QVERIFY(st.zeilen().value(QStringLiteral("Berg")).value(QStringLiteral("Geburtsdatum")).isNull());
    }

    // The pupil XML: declaration, tree, value forms, photo lines; what the XML reader takes back.
    void xmlFile()
    {
        Schule s;
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("Schueler.xml"));
        TSchuelerExport ex(s.db->db(), s.auswahl);
        // Set by the test, so the file's opening lines are the same on each run and can be
        // compared as bytes.
        ex.Programm = QStringLiteral("Prog");
        ex.Version = QStringLiteral("7.1");
        QVERIFY(ex.Schreiben(datei).Ok);
        const QByteArray bytes = lesen(datei);
        // Pins the declaration, the line ends and the indent of two blanks, which the stream
        // reader below would not notice.
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZLS-Schule>\n  <Programm>Prog</Programm>"));

        QXmlStreamReader x(bytes);
        // pfad is the stack of open elements, and its size is the depth: 1 is the root, 2 its
        // children, 3 a pupil, 4 one value of a pupil.
        QStringList pfad, wurzelKinder;
        QList<QHash<QString, QString>> schueler;
        QList<QXmlStreamAttributes> attribute;
        QStringList elementeMueller;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                pfad << x.name().toString();
                if (pfad.size() == 2)
                    wurzelKinder << pfad.constLast();
                // Any element at depth 3 counts as a pupil. The later check for exactly two would
                // therefore also fail if another child of the root had children of its own.
                if (pfad.size() == 3) {
                    schueler.append(QHash<QString, QString>());
                    attribute << x.attributes();
                }
                if (pfad.size() == 4) {
                    // Element order is recorded for the first pupil only, Müller, whose photo must
                    // come last.
                    if (schueler.size() == 1)
                        elementeMueller << pfad.constLast();
                    // readElementText() reads on past the element's end tag, so no end event
                    // follows for it. The name has to be taken off the stack by hand in the next
                    // line, or each later depth would be one too high.
                    schueler.last().insert(pfad.constLast(), x.readElementText());
                    pfad.removeLast();
                }
            } else if (x.isEndElement()) {
                pfad.removeLast();
            }
        }
        // atEnd() is also true after a parse error, so a malformed file would end the loop quietly
        // without this check.
        QVERIFY2(!x.hasError(), qPrintable(x.errorString()));
        QCOMPARE(wurzelKinder, QStringList({QStringLiteral("Programm"), QStringLiteral("Programmversion"),
                                            QStringLiteral("Schule"), QStringLiteral("Schueler")}));
        QCOMPARE(schueler.size(), 2);
        QCOMPARE(attribute.at(0).value(QStringLiteral("ID")).toString(), QString::number(s.mueller));
        QCOMPARE(attribute.at(0).value(QStringLiteral("SNR")).toString(), QStringLiteral("17"));
        QCOMPARE(elementeMueller.mid(0, 5), QStringList({QStringLiteral("Name"), QStringLiteral("Vorname"),
                                                         QStringLiteral("Geschlecht"), QStringLiteral("Geburtsdatum"),
                                                         QStringLiteral("Geburtsort")}));
        QCOMPARE(elementeMueller.constLast(), QStringLiteral("Bild"));
        // These must not appear as elements. The value of FU still leaves the school, under the
        // element name Foerderunterricht, as checked below.
        for (const char *fehlt : {"OEPNV", "MAB", "Kontoinhaber", "IBAN", "LMA_Entgelt", "FU"})
            QVERIFY2(!elementeMueller.contains(QLatin1String(fehlt)), fehlt);
        const auto &m = schueler.at(0);
        QCOMPARE(m.value(QStringLiteral("Geburtsdatum")), QStringLiteral("2012-02-01T00:00:00"));
        // A missing date is written as 1899-12-30T00:00:00. The reader turns this day back into
        // NULL, which the last check of this test shows for Berg.
        QCOMPARE(m.value(QStringLiteral("Einschuldatum")), QStringLiteral("1899-12-30T00:00:00"));
        QCOMPARE(m.value(QStringLiteral("NV")), QStringLiteral("true"));
        QCOMPARE(m.value(QStringLiteral("MIK")), QStringLiteral("false"));
        QCOMPARE(m.value(QStringLiteral("Stufe")), QStringLiteral("5"));
        // A number without a value is written as "0", and a flag without a value, like MIK above,
        // as "false".
        QCOMPARE(m.value(QStringLiteral("ProfilNr")), QStringLiteral("0"));
        QCOMPARE(m.value(QStringLiteral("Foerderunterricht")), QStringLiteral("Lesen"));
        QCOMPARE(m.value(QStringLiteral("Bemerkung")), QStringLiteral("Zeile 1\nZeile 2"));
        // The photo is Base64 broken into lines of at most 76 characters. A full line stands for
        // 57 bytes, as four characters carry three.
        const QStringList bildZeilen = m.value(QStringLiteral("Bild")).split(QLatin1Char('\n'));
        QVERIFY(bildZeilen.size() > 2);
        for (const QString &z : bildZeilen)
            QVERIFY(z.size() <= 76);
        QCOMPARE(bildZeilen.first().size(), 76);
        // The lines are joined before decoding, and the result must equal the stored photo byte
        // for byte.
        QCOMPARE(QByteArray::fromBase64(bildZeilen.join(QString()).toLatin1()), s.bild);
        QCOMPARE(schueler.at(1).value(QStringLiteral("Geburtsdatum")), QStringLiteral("1899-12-30T00:00:00"));
        // Without a photo the element is left out altogether, not written empty.
        QVERIFY(!schueler.at(1).contains(QStringLiteral("Bild")));

        // Back through the XML reader: the flag element "NV" is not one it reads.
        Staging st;
        QCOMPARE(st.leser->ReadSchuelerFromXML(datei).Gelesen, 2);
        const QSqlRecord r = st.zeilen().value(QStringLiteral("Müller"));
        QCOMPARE(w(r, "SNR"), QStringLiteral("17"));
        QCOMPARE(w(r, "Geburtsdatum"), QStringLiteral("2012-02-01"));
        // Written as Foerderunterricht, the value arrives in the staging column FU again.
        QCOMPARE(w(r, "FU"), QStringLiteral("Lesen"));
        QCOMPARE(r.value(QStringLiteral("Bild")).toByteArray(), s.bild);
        QVERIFY(r.value(QStringLiteral("NV")).isNull());
        QVERIFY(st.zeilen().value(QStringLiteral("Berg")).value(QStringLiteral("Geburtsdatum")).isNull());
    }

    // The semicolon text: Windows-1252, CR LF, 37 fields each closed by ";",
    // cleaned values, sorted by name; the selection, not the whole table.
    void textFile()
    {
        Schule s;
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("Schueler.csv"));
        TSchuelerExport ex(s.db->db(), s.auswahl);
        QVERIFY(ex.Schreiben(datei).Ok);
        const QByteArray bytes = lesen(datei);
        // The last line is closed like the others, with its own semicolon and CR LF.
        QVERIFY(bytes.endsWith(";\r\n"));
        QVERIFY(bytes.contains("M\xFCller")); // ü in Windows-1252
        // Cutting off the final CR LF keeps split() from adding an empty fourth entry. The lines
        // before the last keep their "\r", as the expected heading shows.
        const QList<QByteArray> zeilen = bytes.chopped(2).split('\n');
        QCOMPARE(zeilen.size(), 3);
        QCOMPARE(zeilen.at(0), QByteArray("SNR;Name;Vorname;Geschlecht;Geburtsdatum;Geburtsort;Staat;Staat2;Religion;"
                                          "Strasse;PLZ;Ort;Ortsteil;Telefon;Telefon2;Telefon3;Fax;EMail;Schulform;"
                                          "Stufe;Klasse;Einschuljahr;Zugangdatum;Abgangdatum;Abschluss;Muttersprache;"
                                          "Fremdsprachen;Religionsunterricht;AG;WPF;WF;EB1Anrede;EB1Name;EB1Vorname;"
                                          "EB2Anrede;EB2Name;EB2Vorname;\r"));
        QCOMPARE(bytes.count("\r\n"), 3);
        for (const QByteArray &z : zeilen) {
            // Two endings are allowed because the last line lost its "\r" in the cut above.
            QVERIFY(z.endsWith(";\r") || z.endsWith(';'));
            // The layout has no quoting, so a semicolon left inside a value would shift the
            // columns after it. Müller's street contains one and would bring her line to 38.
            QCOMPARE(z.count(';'), 37);
        }
        // Berg comes first although he is second in the selection, which shows the sorting by
        // name.
        QVERIFY(zeilen.at(1).startsWith(";Berg;Ben;M;;")); // no number, no birth date
        QVERIFY(zeilen.at(2).startsWith("17;M\xFCller;Anna;W;01.02.2012;Celle;"));
        // The street " Weg;1 \"B\" " has lost its semicolon, quotes and outer blanks. The empty
        // field before it is Religion.
        QVERIFY(zeilen.at(2).contains(";PL;;Weg1 B;"));
        QVERIFY(zeilen.at(2).contains(";5;5a;2018;01.08.2022;;"));
        QVERIFY(!bytes.contains("Carl"));

        Staging st;
        QCOMPARE(st.leser->ReadSchuelerFromText(datei).Gelesen, 2);
        const QSqlRecord r = st.zeilen().value(QStringLiteral("Müller"));
        QCOMPARE(w(r, "SNR"), QStringLiteral("17"));
        // The file has "01.02.2012"; the reader gives the date back in ISO form, as the readers of
        // the other formats do.
        QCOMPARE(w(r, "Geburtsdatum"), QStringLiteral("2012-02-01"));
        QCOMPARE(w(r, "Telefon2"), QStringLiteral("0170 1"));
        QCOMPARE(w(r, "Zugangdatum"), QStringLiteral("2022-08-01"));
        QCOMPARE(w(r, "EB1Name"), QStringLiteral("Müller"));
    }

    // The spreadsheet: sheet "Schülerdaten", 45 columns, dates only where there
    // are some; the sheet reader skips a pupil without birth date.
    void excelFile()
    {
        Schule s;
        QTemporaryDir dir;
        TSchuelerExport ex(s.db->db(), s.auswahl);
        // The name asks for ".xls" but the writer produces ".xlsx". From here on the test must use
        // e.Datei, because nothing exists under the name it passed in.
        const TSchuelerExportErgebnis e = ex.Schreiben(dir.filePath(QStringLiteral("Schueler.xls")));
        QVERIFY(e.Ok);
        QCOMPARE(e.Datei, dir.filePath(QStringLiteral("Schueler.xlsx")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Schueler.xls"))));
        formats::SheetRows rows;
        QVERIFY(formats::readSheet(e.Datei, QStringLiteral("Schülerdaten"), rows));
        QCOMPARE(rows.size(), 3);
        // One heading row and two pupils. The heading is compared with ExcelKopf(), and again by
        // count and by one fixed name, so that a change to the list itself is noticed.
        QCOMPARE(rows.at(0), TSchuelerExport::ExcelKopf());
        QCOMPARE(rows.at(0).size(), 45);
        QCOMPARE(rows.at(0).at(6), QStringLiteral("Staat 2"));
        const QStringList &m = rows.at(1);
        QCOMPARE(m.value(0), QStringLiteral("17"));
        // Cells are compared as the text the sheet reader gives, here day, month, year.
        QCOMPARE(m.value(4), QStringLiteral("01.02.2012"));
        QCOMPARE(m.value(6), QStringLiteral("PL"));
        QCOMPARE(m.value(11), QStringLiteral("X"));
        QCOMPARE(m.value(17), QStringLiteral("0170 1"));
        // A missing date leaves the cell empty, unlike the XML with its 1899 date.
        QCOMPARE(m.value(22), QString()); // Einschuldatum empty
        QCOMPARE(m.value(23), QStringLiteral("01.08.2022"));
        QCOMPARE(rows.at(2).value(1), QStringLiteral("Berg"));
        QCOMPARE(rows.at(2).value(4), QString());
        QCOMPARE(rows.at(2).value(11), QString());

        Staging st;
        // Berg is in the file, as the rows above show, but the reader passes him over for lack of
        // a birth date. So two are written and one is read.
        QCOMPARE(st.leser->ReadSchuelerFromXLS(e.Datei).Gelesen, 1);
        const QSqlRecord r = st.zeilen().value(QStringLiteral("Müller"));
        QCOMPARE(w(r, "Geburtsdatum"), QStringLiteral("2012-02-01"));
        QCOMPARE(w(r, "Zugangdatum"), QStringLiteral("2022-08-01"));
        QVERIFY(w(r, "Staat2").isEmpty());   // "Staat 2" is not a header the reader knows
        QVERIFY(w(r, "Telefon2").isEmpty()); // nor "Telefon 2"
    }

    // An empty selection gives a valid file without pupils; a cancelled export
    // leaves an older file as it was and no temporary file behind.
    void emptyAndCancelled_data()
    {
        QTest::addColumn<QString>("name");
        // One name for each format, and two for the exchange file, which is written with a
        // password as ".zlsdat" and without one as ".db".
        for (const char *n : {"a.zlsdat", "a.db", "a.dbf", "a.xml", "a.txt", "a.xlsx"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void emptyAndCancelled()
    {
        QFETCH(QString, name);
        Schule s;
        QTemporaryDir dir;
        const QString datei = dir.filePath(name);
        const QString kennwort = QStringLiteral("k");
        // An empty list of IDs means no pupils; it must not be taken as "no filter".
        TSchuelerExport leer(s.db->db(), {});
        QVERIFY(leer.Schreiben(datei, kennwort).Ok);
        // Even without pupils a file must have its full structure, so each format is opened and
        // its table, fields or heading looked for. The default branch is the spreadsheet.
        switch (SchuelerExportFormat(datei)) {
        case TSchuelerExportFormat::Austausch: {
            // The password is passed only where the ending calls for one; the ".db" file is opened
            // with an empty one.
            auto c = AustauschDateiOeffnen(datei, SchuelerExportMitKennwort(datei) ? kennwort : QString());
            QVERIFY(c->tableExists(QStringLiteral("Schueler")));
            QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler")).toInt(), 0);
            break;
        }
        case TSchuelerExportFormat::DBase: {
            formats::DbfTable t;
            QVERIFY(formats::readDbf(datei, t));
            QCOMPARE(t.fields.size(), 39);
            QVERIFY(t.rows.isEmpty());
            break;
        }
        case TSchuelerExportFormat::XML:
            // Without pupils the list element is written in its short, self-closing form.
            QVERIFY(lesen(datei).contains("<Schueler/>"));
            break;
        case TSchuelerExportFormat::Text:
            // A single line feed: the heading line and nothing after it.
            QCOMPARE(lesen(datei).count('\n'), 1);
            break;
        default: {
            formats::SheetRows rows;
            QVERIFY(formats::readSheet(datei, QStringLiteral("Schülerdaten"), rows));
            QCOMPARE(rows.size(), 1);
        }
        }

        // The empty export just written now plays the older file that a cancelled run must not
        // touch.
        const QByteArray vorher = lesen(datei);
        TSchuelerExport ex(s.db->db(), s.auswahl);
        int gefragt = 0;
        // The callback is asked before each pupil, and returning false stops the run. The call
        // with 1 lets the first pupil through and the call with 2 stops, so it is asked twice.
        ex.Fortschritt = [&gefragt](int fertig, const QString &) {
            ++gefragt;
            return fertig == 1; // stop before the second pupil
        };
        const TSchuelerExportErgebnis e = ex.Schreiben(datei, kennwort);
        QVERIFY(!e.Ok);
        // Cancelling is not a success, but it has its own mark, so a caller can tell it from an
        // error.
        QVERIFY(e.Abgebrochen);
        QCOMPARE(gefragt, 2);
        QCOMPARE(lesen(datei), vorher);
        // inhalt() also lists hidden files, so a leftover temporary file would make the list
        // longer than this one name.
        QCOMPARE(inhalt(dir.path()), QStringList{name});
    }

    // The window: count, format list, save dialog, password, message, remembered choice.
    void window()
    {
        Schule s;
        QTemporaryDir dir;
        // The window remembers format and folder in the options. Both are reset first, so that
        // neither an earlier row nor an earlier run decides what is preselected.
        gOptions->WriteDBInteger(QStringLiteral("PROGRAMM"), QStringLiteral("ExportFormatS"), 0);
        gOptions->WriteDBString(QStringLiteral("PROGRAMM"), QStringLiteral("ExportOrdnerS"), QString());
        {
            TfrmSchuelerExport w(s.db->db(), s.auswahl);
            w.Vorbereiten();
            QCOMPARE(w.lbAnzSchueler->text(), QStringLiteral("Schülerdaten für 2 Schüler exportieren"));
            QCOMPARE(w.cbDatenformat->count(), 7);
            // Index 0 comes from the option reset above. It is the ".zlsdat" format, as the
            // suggested file name below shows.
            QCOMPARE(w.cbDatenformat->currentIndex(), 0);
            QCOMPARE(w.cbDatenformat->itemText(3), QStringLiteral("XML-Datei (*.xml)"));
            QCOMPARE(w.windowTitle(), QLatin1Char(' ') + ZLProgName());

            // Cancelled save dialog: nothing written, the window stays.
            presenter().answerFile(QString());
            // An empty answer stands for the cancelled save dialog.
            QVERIFY(!w.btSpeichernClick());
            QCOMPARE(presenter().shown(Shown::SaveFile).first().caption, QStringLiteral("Schülerdaten exportieren"));
            QCOMPARE(w.AExportFile, QStringLiteral("Schuelerdaten.zlsdat"));
            QVERIFY(inhalt(dir.path()).isEmpty());

            // Escape during the run stops it: no file, the window stays open.
            presenter().answerFile(dir.filePath(QStringLiteral("halb.xml")));
            // Posted, not sent: the key waits in the event queue until the running export lets
            // events through. Sent directly, it would reach the window before the export had
            // begun.
            QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QVERIFY(!w.btSpeichernClick());
            QCOMPARE(presenter().last().instruction, QStringLiteral("Export abgebrochen"));
            // halb.xml must not exist, not even partly written.
            QVERIFY(inhalt(dir.path()).isEmpty());
            // The result is still 0, so the dialog has been neither accepted nor closed with
            // another code.
            QCOMPARE(w.result(), 0);

            // An exchange file without a password is refused with the reason.
            const QString zlsdat = dir.filePath(QStringLiteral("Export.ZLSDAT"));
            presenter().answerFile(zlsdat);
            // Queued for the password dialog, which follows the save dialog answered above. The
            // handler fills the fields in place of a user and returns the dialog's result.
            presenter().answerDialog([](QDialog *d) {
                // The dialog is confirmed with an empty field, so the refusal must come from the
                // check of the password and not from a cancelled dialog.
                d->findChild<QLineEdit *>(QStringLiteral("ePasswort"))->clear();
                return int(QDialog::Accepted);
            });
            QVERIFY(!w.btSpeichernClick());
            QCOMPARE(presenter().last().instruction, QStringLiteral("Hinweis Datenschutz"));
            QVERIFY(!QFile::exists(zlsdat));

            // Two different passwords: refused as well.
            presenter().answerFile(zlsdat);
            // The two fields must agree; "a" and "b" don't, and again no file may appear.
            presenter().answerDialog([](QDialog *d) {
                d->findChild<QLineEdit *>(QStringLiteral("ePasswort"))->setText(QStringLiteral("a"));
                d->findChild<QLineEdit *>(QStringLiteral("ePasswortWiederholung"))->setText(QStringLiteral("b"));
                return int(QDialog::Accepted);
            });
            QVERIFY(!w.btSpeichernClick());
            QVERIFY(!QFile::exists(zlsdat));

            // The password twice: the file is written, encrypted, and the window closes confirmed.
            presenter().answerFile(zlsdat);
            presenter().answerDialog([](QDialog *d) {
                // QCOMPARE contains a plain return, which does not compile in a lambda returning
                // int. The inner lambda returns nothing and is called on the spot; if a check
                // fails, the handler still goes on and the test is marked as failed.
                [d] {
                    QCOMPARE(d->objectName(), QStringLiteral("frmSchuelerExportKennwort"));
                    QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("ePasswort"))->echoMode(), QLineEdit::Password);
                }();
                d->findChild<QLineEdit *>(QStringLiteral("ePasswort"))->setText(QStringLiteral("geheim"));
                d->findChild<QLineEdit *>(QStringLiteral("ePasswortWiederholung"))->setText(QStringLiteral("geheim"));
                return int(QDialog::Accepted);
            });
            // The first attempt in this window that succeeds, after four that had to leave it open
            // and usable.
            QVERIFY(w.btSpeichernClick());
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QCOMPARE(presenter().last().instruction, QStringLiteral("Schülerdaten exportiert"));
            // The message is compared word for word and names the file without its folder.
            QCOMPARE(presenter().last().content,
                     QStringLiteral("Die Schülerdaten wurde in die Datei \"Export.ZLSDAT\" gepeichert."));
            QCOMPARE(AustauschDateiOeffnen(zlsdat, QStringLiteral("geheim"))
                         ->scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler"))
                         .toInt(),
                     2);
        }
        // Drops what the first window left in the presenter, so that the next part starts with no
        // old messages or answers.
        presenter().clear();

        // Through Execute: a typed name without extension takes the format's;
        // format and folder are remembered after the export.
        {
            TfrmSchuelerExport w(s.db->db(), s.auswahl);
            const QString ohne = dir.filePath(QStringLiteral("liste"));
            // The handler runs while Execute() shows the window: it picks XML, sets the answer for
            // the save dialog and clicks. It must return w.result(), which the export has set by
            // then, or Execute() would see a different outcome.
            presenter().answerDialog([&](QDialog *) {
                w.cbDatenformat->setCurrentIndex(3);
                presenter().answerFile(ohne);
                w.btSpeichern->click();
                // Wrapped in a lambda without a result for the same reason as the check in the
                // password dialog above. The picture goes into the temporary folder.
                [&] { QVERIFY(w.grab().save(dir.filePath(QStringLiteral("fenster.png")))); }();
                return w.result();
            });
            QVERIFY(w.Execute());
            QVERIFY(QFile::exists(ohne + QStringLiteral(".xml")));
        }
        // The default given here is 0, so a 3 can come only from a value that was really stored.
        QCOMPARE(gOptions->ReadDBInteger(QStringLiteral("PROGRAMM"), QStringLiteral("ExportFormatS"), 0), 3);
        QCOMPARE(gOptions->ReadDBString(QStringLiteral("PROGRAMM"), QStringLiteral("ExportOrdnerS"), QString()),
                 QFileInfo(dir.path()).absoluteFilePath());
        {
            TfrmSchuelerExport w(s.db->db(), s.auswahl);
            // Closing the window makes Execute() return false, but the new window must still have
            // preselected the remembered format.
            presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); }); // "Schließen"
            QVERIFY(!w.Execute());
            QCOMPARE(w.cbDatenformat->currentIndex(), 3);
        }
    }

    // Every format through the window on the sample school: the pupils of the
    // selection land in the file, and the pupil import reads them all back.
    void everyFormatThroughTheWindow_data()
    {
        QTest::addColumn<int>("position");
        // The row's value is the position in the format list. The ending serves as the row name,
        // so a failure shows the format at once.
        for (int i = 0; i < 7; ++i)
            QTest::newRow(qPrintable(TfrmSchuelerExport::FormatEndung(i))) << i;
    }
    void everyFormatThroughTheWindow()
    {
        QFETCH(int, position);
        // Whatever the session's umask, the file is the user's alone.
        kvtest::Umask umask;
        PupilsDB s(globalServerRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        TMusterschuleGroesse g;
        // A small sample school of three classes with three pupils each. No grades are made, as
        // the pupil export doesn't carry them.
        g.Klassen = 3;
        g.SchuelerJeKlasse = 3;
        g.Halbjahre = 1;
        g.NotenJeHalbjahr = 0;
        FillMusterschule(s.db(), g);
        QList<int> ids;
        // Leaves out class 1a, so that the export has something it must not contain. The condition
        // also drops pupils whose class is NULL.
        db::Rows q = s.db().query(QStringLiteral("SELECT ID FROM Schueler WHERE Klasse <> '1a' ORDER BY ID"));
        while (q.next())
            ids << q.value(0).toInt();
        // Guards the test itself: with an empty selection, or one holding the whole school, the
        // comparisons below would prove nothing.
        QVERIFY(ids.size() > 3 && ids.size() < s.count(QStringLiteral("Schueler")));
        QTemporaryDir dir;
        TfrmSchuelerExport w(s.db(), ids);
        // The answers are queued in the order the window asks for them: the file first and then,
        // for position 0 only, the password. A password handler queued for another format would be
        // left over.
        presenter().answerDialog([&](QDialog *) {
            w.cbDatenformat->setCurrentIndex(position);
            presenter().answerFile(dir.filePath(QStringLiteral("Schuelerdaten") + TfrmSchuelerExport::FormatEndung(position)));
            if (position == 0)
                presenter().answerDialog([](QDialog *d) {
                    for (const char *n : {"ePasswort", "ePasswortWiederholung"})
                        d->findChild<QLineEdit *>(QLatin1String(n))->setText(QStringLiteral("k"));
                    return int(QDialog::Accepted);
                });
            w.btSpeichern->click();
            return w.result();
        });
        QVERIFY(w.Execute());
        // Every pupil of the selection was written, and none is reported as a failed row.
        QCOMPARE(w.FErgebnis.Geschrieben, ids.size());
        QVERIFY(w.FErgebnis.Fehlzeilen.isEmpty());
        QCOMPARE(kvtest::filesOpenToOthers(dir.path()), QStringList());
        Staging st;
        // Gives the password only for names that call for one.
        st.leser->Kennwort = [](const QString &f) { return SchuelerExportMitKennwort(f) ? QStringLiteral("k") : QString(); };
        // Reads the name the export reports, as the name chosen may have been changed, for
        // instance from ".xls" to ".xlsx".
        const TLeseErgebnis r = st.leser->Lesen(w.FErgebnis.Datei);
        QVERIFY2(r.Ok, qPrintable(r.Meldung));
        // The sheet reader skips pupils without birth date, so equal numbers also depend on the
        // sample pupils having one. The query below makes sure of that.
        QCOMPARE(r.Gelesen, ids.size());
        QCOMPARE(st.staging->Anzahl(), ids.size());
        // Nobody from the class left out may turn up, and no birth date may have been lost on the
        // way.
        QCOMPARE(st.staging->DB().scalar(QStringLiteral("SELECT COUNT(*) FROM ZLS_Import_Schuelerdaten "
                                                        "WHERE Klasse='1a' OR Geburtsdatum IS NULL")).toInt(),
                 0);
    }

    // Every file format that carries a pupil's data out and back: the pupil export
    // read by the pupil import, the grade export from report cards read by the grade
    // import, and the USB stick read back by the stick's way home. The values hold
    // letters of any script, quotes and separators, CR LF, a very long text and an
    // empty field. Each value the format carries comes back exactly; where a format
    // cannot hold it (a code page, a layout without quoting or without a text
    // column), the pupil is named.
    void rundreise_data()
    {
        QTest::addColumn<QString>("weg");        // "schueler", "noten" or "stick"
        QTest::addColumn<QString>("endung");
        QTest::addColumn<QStringList>("felder"); // compared after the round trip
        QTest::addColumn<QStringList>("benannt"); // pupils named as not carried whole
        // Surname, comma, first names: the form in which an export names a pupil it could not
        // carry whole.
        const QStringList ayse{QStringLiteral("Yılmaz, Ayşe Çağla")};
        // Fields whose letters fit the narrower code pages too. Ortsteil is the empty value.
        // EB1Name is missing here on purpose: "Braun-Łęcka" needs a Polish letter and stands in
        // the next list.
        const QStringList eltern = {QStringLiteral("EB1Anrede"), QStringLiteral("EB1Vorname"),
                                    QStringLiteral("EB2Anrede"), QStringLiteral("EB2Name"),
                                    QStringLiteral("EB2Vorname"), QStringLiteral("Ortsteil")};
        // Names with Turkish or Polish letters. The semicolon text is expected to return these
        // exactly as well; there the pupil is named although the compared fields come back whole.
        const QStringList namen = {QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("EB1Name")};
        const QStringList ort = {QStringLiteral("Geburtsort")};
        const QStringList bemerkung = {QStringLiteral("Bemerkung")};
        QTest::newRow("Schüler SQLite") << QStringLiteral("schueler") << QStringLiteral("db")
                                        << namen + ort + eltern + bemerkung << QStringList();
        // Only the plain parent fields are compared. The names hold letters that one code page
        // can't carry together, so for them it is enough that the pupil is named.
        QTest::newRow("Schüler dBase") << QStringLiteral("schueler") << QStringLiteral("dbf") << eltern << ayse;
        QTest::newRow("Schüler XML") << QStringLiteral("schueler") << QStringLiteral("xml") << namen + ort + bemerkung
                                     << QStringList();
        // The semicolon layout has no quoting: the birthplace loses its quotes and separator.
        QTest::newRow("Schüler Text") << QStringLiteral("schueler") << QStringLiteral("csv") << namen + eltern << ayse;
        // The sheet's layout has no column for the birthplace.
        QTest::newRow("Schüler Tabelle") << QStringLiteral("schueler") << QStringLiteral("xlsx") << namen + eltern
                                         << QStringList();

        const QStringList person = {QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Geburtsort"),
                                    QStringLiteral("Geburtsdatum"), QStringLiteral("Geschlecht")};
        // Kurs_EN is expected to be empty: a grade without a course must not pick up the course of
        // another subject.
        const QStringList noten = {QStringLiteral("Note_DE"), QStringLiteral("Kurs_DE"), QStringLiteral("Anmerkung_DE"),
                                   QStringLiteral("Note_EN"), QStringLiteral("Kurs_EN")};
        const QStringList text = {QStringLiteral("Text_DE")};
        // The text layout has no column for text assessments.
        QTest::newRow("Noten TXT") << QStringLiteral("noten") << QStringLiteral("txt") << person + noten << ayse;
        QTest::newRow("Noten CSV") << QStringLiteral("noten") << QStringLiteral("csv") << person + noten << ayse;
        // dBase: no code page holds Turkish and Polish letters together, in the
        // names and the text alike.
        QTest::newRow("Noten dBase") << QStringLiteral("noten") << QStringLiteral("dbf")
                                     << QStringList{QStringLiteral("Geburtsdatum"), QStringLiteral("Geschlecht")} + noten
                                     << ayse;
        // The sheet and the grade book file have room for the text assessment and any letter, so
        // nobody may be named.
        QTest::newRow("Noten Tabelle") << QStringLiteral("noten") << QStringLiteral("xlsx") << person + noten + text
                                       << QStringList();
        QTest::newRow("Notenbuchdatei") << QStringLiteral("noten") << QStringLiteral("zlsnb") << person + noten + text
                                        << QStringList();
        QTest::newRow("USB-Stick") << QStringLiteral("stick") << QString() << person + noten + text << QStringList();
    }
    void rundreise()
    {
        QFETCH(QString, weg);
        QFETCH(QString, endung);
        QFETCH(QStringList, felder);
        PupilsDB db(globalServerRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        // Letters of three scripts, quotes and separators, CR LF, and a text longer
        // than any fixed-width field.
        QString lang = QStringLiteral("Ayşe arbeitet „zügig“; sagt \"gut\", in Łódź\r\nZeile 2: ");
        // Whole pieces are added until 4000 characters are reached, so the text ends a little
        // above that. The closing "Ende." makes a cut-off tail visible.
        while (lang.size() < 4000)
            lang += QStringLiteral("Öl, Straße; İstanbul \"ğ\" ż ");
        lang += QStringLiteral("Ende.");
        // Used twice: written into the pupil's record and, through textOf(), as the expected
        // values. The remark is stored as UTF-8 bytes, which textOf() turns back into text.
        const db::Params werte = {{QStringLiteral("Geburtsdatum"), QDate(2013, 4, 5)},
                                  {QStringLiteral("Geburtsort"), QStringLiteral("Łódź; \"Bałuty\"")},
                                  {QStringLiteral("Ortsteil"), QString()},
                                  {QStringLiteral("EB1Anrede"), QStringLiteral("Frau")},
                                  {QStringLiteral("EB1Name"), QStringLiteral("Braun-Łęcka")},
                                  {QStringLiteral("EB1Vorname"), QStringLiteral("Emma")},
                                  {QStringLiteral("EB2Anrede"), QStringLiteral("Herr")},
                                  {QStringLiteral("EB2Name"), QStringLiteral("Braun")},
                                  {QStringLiteral("EB2Vorname"), QStringLiteral("Jonas")},
                                  {QStringLiteral("Bemerkung"), lang.toUtf8()}};
        const int id = db.pupil(QStringLiteral("Yılmaz"), QStringLiteral("Ayşe Çağla"), QStringLiteral("5a"), werte);
        // Name and first names are arguments of pupil() and not part of werte, so they are entered
        // here with the grades. Text_DE is replaced further down by the text as the card returns
        // it.
        QHash<QString, QString> erwartet = {{QStringLiteral("Name"), QStringLiteral("Yılmaz")},
                                            {QStringLiteral("Vorname"), QStringLiteral("Ayşe Çağla")},
                                            {QStringLiteral("Note_DE"), QStringLiteral("2")},
                                            {QStringLiteral("Kurs_DE"), QStringLiteral("E")},
                                            {QStringLiteral("Anmerkung_DE"), QStringLiteral("*")},
                                            {QStringLiteral("Text_DE"), lang},
                                            {QStringLiteral("Note_EN"), QStringLiteral("1")},
                                            {QStringLiteral("Kurs_EN"), QString()}};
        for (auto it = werte.cbegin(); it != werte.cend(); ++it)
            erwartet.insert(it.key(), textOf(it.value()));
        QTemporaryDir dir;
        QHash<QString, QString> gelesen;
        QStringList genannt;
        if (weg == QLatin1String("schueler")) {
            const QString datei = dir.filePath(QStringLiteral("Schueler.") + endung);
            // No password is given, as none of the pupil rows uses the ".zlsdat" ending.
            const TSchuelerExportErgebnis e = TSchuelerExport(db.db(), {id}).Schreiben(datei);
            QVERIFY2(e.Ok, qPrintable(e.Fehler));
            // Replaced letters and cleaned values both count as "not carried whole". The lists are
            // simply joined, so a pupil found in both would be named twice and fail the
            // comparison.
            genannt = e.Ersetzt + e.Bereinigt;
            Staging st;
            // Makes sure the reader accepts the ending the exporter wrote, before reading by it.
            QVERIFY(TSchuelerLeser::ErweiterungBekannt(datei));
            QCOMPARE(st.leser->Lesen(datei).Gelesen, 1);
            const QList<QSqlRecord> zeilen = st.zeilen().values();
            QCOMPARE(zeilen.size(), 1);
            // Takes each staged column under its own name. The lists in rundreise_data() use these
            // same names, so no translation is needed.
            for (int i = 0; i < zeilen.first().count(); ++i)
                gelesen.insert(zeilen.first().fieldName(i), textOf(zeilen.first().value(i)));
        } else {
            // A report card of the pupil: a grade with course and remark, the
            // text assessment, a grade without course, an empty grade.
            gSchule->Schuljahr = QStringLiteral("2019/2020");
            // The same year and half-year as the card inserted below and as notenRundreise()
            // selects.
            gSchule->Halbjahr = 1;
            wp::Document karte;
            wp::Builder b(karte);
            // Field names consist of kind, subject and a fixed ending. The remark is a bookmark
            // instead: "A_DE" with "*" is what comes back as Anmerkung_DE.
            b.field(QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2"))
                .field(QStringLiteral("Kurs_DE@zeugnis"), QStringLiteral("E"))
                .bookmark(QStringLiteral("A_DE"), QStringLiteral("*"))
                .paragraph();
            b.field(QStringLiteral("Text_DE@zeugnis"), lang).paragraph();
            // English has a grade with an empty course, and MA an empty grade, which eintragen()
            // passes over.
            b.field(QStringLiteral("Note_EN@zeugnis"), QStringLiteral("1"))
                .field(QStringLiteral("Kurs_EN@zeugnis"), QString())
                .field(QStringLiteral("Note_MA@zeugnis"), QString());
            // Class, year and half-year must agree with the selection in the two round-trip
            // helpers, or no card would be found.
            db.db().exec(QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schulform, Stufe, "
                                        "Schuljahr, Halbjahr, Formulartyp, Zeugnisdaten, Ausstellungsdatum) VALUES "
                                        "(:S, 'Yılmaz', 'Ayşe Çağla', '5a', 'RS', 5, '2019/2020', 1, 'KVZ', :D, :A)"),
                         {{QStringLiteral("S"), id},
                          {QStringLiteral("D"), wp::save(karte)},
                          {QStringLiteral("A"), QDate(2020, 1, 31)}});
            // The text assessment as the card holds it is what must come back.
            for (const TZeugnisdatenEintrag &e : ReadZeugnisEintraege(karte))
                if (!e.Text.isEmpty())
                    erwartet.insert(QStringLiteral("Text_") + e.FachKZ, e.Text);
            // Both helpers fill gelesen. Only the grade export fills genannt; for the stick it
            // stays empty, as its row expects.
            if (weg == QLatin1String("noten"))
                notenRundreise(db.db(), dir.filePath(QStringLiteral("noten.") + endung), gelesen, genannt);
            else
                stickRundreise(db.db(), dir.path(), gelesen);
            // A failed check inside a helper returns from the helper only. Without this question
            // the test would go on to compare half-filled values and bury the real cause.
            if (QTest::currentTestFailed())
                return;
        }
        // Compares the whole list with the column "benannt", including order and duplicates.
        QTEST(genannt, "benannt");
        for (const QString &f : felder) {
            // A key that isn't there gives an empty string. For Ortsteil and Kurs_EN, which are
            // expected empty, a missing value therefore counts as equal.
            const QString ist = gelesen.value(f), soll = erwartet.value(f);
            // Finds the first position where the two texts differ. "Ayse" against "Ayşe" gives 2;
            // if one text is the start of the other, it is the length of the shorter.
            qsizetype ab = 0;
            while (ab < ist.size() && ab < soll.size() && ist[ab] == soll[ab])
                ++ab;
            // Prints 40 characters from the first difference, percent-encoded so that line ends
            // and foreign letters can be told apart in a plain log: "ş" appears as "%C5%9F".
            // Blanks are left as they are.
            QVERIFY2(ist == soll, qPrintable(f + QStringLiteral(" from character %1: ").arg(ab) +
                                             QString::fromLatin1(ist.mid(ab, 40).toUtf8().toPercentEncoding(" ")) +
                                             QStringLiteral(" instead of ") +
                                             QString::fromLatin1(soll.mid(ab, 40).toUtf8().toPercentEncoding(" "))));
        }
    }

    // Tried as a new user would: the export read back through the pupil import
    // into another school adds the same pupils.
    void exportThenImport()
    {
        Schule s;
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("a.db"));
        QVERIFY(TSchuelerExport(s.db->db(), s.auswahl).Schreiben(datei).Ok);
        // Emptying the table lets the same database play the other school, so whatever is found
        // afterwards came out of the file.
        s.db->db().exec(QStringLiteral("DELETE FROM Schueler"));
        Staging st;
        QCOMPARE(st.leser->ReadSchuelerFromSQLite(datei).Gelesen, 2);
        TSchuelerUebernahme u(s.db->db(), *st.staging);
        // The IDs are fetched once and used for both loops, so changes to the staging during the
        // takeover can't disturb the walk through the rows.
        const QList<qint64> ids = st.staging->IDs(false, QStringLiteral("Name"));
        // All rows are marked first and taken over in a second pass, as a user would tick the list
        // and then start.
        for (qint64 id : ids)
            st.staging->SetM(id, true);
        for (qint64 id : ids)
            u.MergeImportedSchueler(id);
        // Two were staged and marked, but one arrives.
        QCOMPARE(s.db->count(QStringLiteral("Schueler")), 1); // Berg has no birth date: not taken over
        QCOMPARE(s.db->value(QStringLiteral("SELECT SNR FROM Schueler WHERE Vorname='Anna'")).toInt(), 17);
        // The photo has passed through the file, the staging and the takeover and must still be
        // the same bytes.
        QCOMPARE(s.db->value(QStringLiteral("SELECT Bild FROM Schueler WHERE Vorname='Anna'")).toByteArray(), s.bild);
    }
};

KV_TEST_MAIN(TestSchuelerExport)
#include "tst_schuelerexport.moc"
