/*
 * Tests how pupil rows are loaded into the global gSchueler, looked up and counted, and how a
 * record is normalised or given defaults. init() opens a fresh SQLite file, creates the table and
 * hands the connection over with SetSchuelerTabelle(); insert() adds rows, and the loading and
 * counting functions then reach them through that connection. The settings in gSchule and a fixed
 * date steer some results, so both are in place before a test body starts. The last test checks
 * the hooks through which the import and export windows are opened.
 */
#include "platform/db/Connection.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "support/TestApp.h"

#include <QSqlField>
#include <QSqlRecord>

namespace {
// Some columns are read into members with other names: SchulempfehlungRM into SchulempfehlungKM,
// Monatsbeitrag into Beitrag, MFahrschueler into Fahrschueler. Others come in pairs for one
// member, such as OEPNV and Linie, and both columns are needed to test which one wins.
const char *const kTabelle =
    "CREATE TABLE Schueler (ID INTEGER PRIMARY KEY AUTOINCREMENT, GUID TEXT, PIDCode TEXT, SNR INTEGER, M "
    "BOOLEAN,"
    " MLock BOOLEAN, Name TEXT, Vorname TEXT, Geschlecht TEXT, Geburtsdatum DATE, Geburtsort TEXT, Kreis "
    "TEXT,"
    " Staat TEXT, Staat2 TEXT, Klasse TEXT, Stufe INTEGER, Schulform TEXT, Fremdsprachen TEXT,"
    " Zugangschule TEXT, ZugangVon TEXT, Zugangstufe INTEGER, Abgangdatum DATE, Abgangschule TEXT, "
    "AbgangNach TEXT,"
    " AG TEXT, FU TEXT, FOE TEXT, OEPNV TEXT, Linie TEXT, NV BOOLEAN, MFahrschueler BOOLEAN,"
    " SchulempfehlungRM TEXT, Monatsbeitrag REAL, Ankommzeit TIME, Bemerkung BLOB, EB1Name TEXT, MAB BOOLEAN,"
    " Einschuljahr INTEGER, Einschuldatum DATE, Abschluss TEXT, Zugangdatum DATE)";
} // namespace

class TestSchuelerDB : public QObject {
    Q_OBJECT

    std::unique_ptr<kvtest::CaseFolder> m_folder;
    // Owned here; SetSchuelerTabelle() gets the bare pointer, so it must be given nullptr before
    // this is reset.
    std::unique_ptr<db::Connection> m_db;
    // Holds the date at 15 May 2025 for the whole run, since normalize() compares leaving dates
    // with today.
    std::unique_ptr<kvtest::FixedClock> m_clock;

    // Names and placeholders are built in one pass and so stay in step: Name and Vorname give
    // "(Name,Vorname) VALUES (:Name,:Vorname)". Columns not named stay NULL, apart from the ID,
    // which SQLite assigns and which is returned. At least one value is needed, as SQLite takes no
    // empty column list.
    int insert(const QVariantMap &values)
    {
        QStringList cols, params;
        db::Params p;
        for (auto it = values.begin(); it != values.end(); ++it) {
            cols << it.key();
            params << QLatin1Char(':') + it.key();
            p.insert(it.key(), it.value());
        }
        return int(m_db->insert(
            QStringLiteral("INSERT INTO Schueler (%1) VALUES (%2)").arg(cols.join(','), params.join(',')),
            p));
    }

private slots:
    void initTestCase()
    {
        m_clock = std::make_unique<kvtest::FixedClock>(QDate(2025, 5, 15));
        ZLSchuleInit();
    }
    void cleanupTestCase()
    {
        ZLSchuleFinalize();
        m_clock.reset();
    }
    void init()
    {
        kvtest::presenter().clear();
        m_folder = std::make_unique<kvtest::CaseFolder>();
        m_db = db::Connection::openPlainFile(m_folder->file(QStringLiteral("schule.db")));
        m_db->exec(QString::fromLatin1(kTabelle));
        SetSchuelerTabelle(m_db.get());
        // Set anew for each test because defaultLanguage() changes the state. The order of the
        // school types matters too: defaults() expects the first one, OBS.
        gSchule->bundesland = QStringLiteral("NI");
        gSchule->schulformen = QStringLiteral("OBS,GS");
    }
    void cleanup()
    {
        // The order matters: first the functions under test let go of the connection, then it is
        // closed, and last goes the folder that holds its file.
        SetSchuelerTabelle(nullptr);
        m_db.reset();
        m_folder.reset();
    }

    void loadAlternativesAndTypes()
    {
        // Pairs of columns that feed one member are filled differently on purpose: both with text
        // (Abgangschule and AbgangNach, FU and FOE), one empty (ZugangVon) and one NULL (Linie).
        // Fremdsprachen is empty so that the default language has to step in.
        const int id = insert({{"Name", "Meier"},
                               {"Vorname", "Anna"},
                               {"Geschlecht", "W"},
                               {"SNR", 12},
                               {"Geburtsdatum", QDate(2014, 3, 9)},
                               {"Kreis", "Celle-Land"},
                               {"Staat2", "PL"},
                               {"Zugangschule", "GS West"},
                               {"ZugangVon", ""},
                               {"Zugangstufe", 2},
                               {"Abgangschule", "alt"},
                               {"AbgangNach", "IGS"},
                               {"FU", "LRS"},
                               {"FOE", "DAZ"},
                               {"OEPNV", "Bus 3"},
                               {"Linie", QVariant()},
                               {"NV", true},
                               {"MFahrschueler", true},
                               {"SchulempfehlungRM", "GY"},
                               {"Monatsbeitrag", 25.5},
                               {"Ankommzeit", QTime(7, 45)},
                               {"Bemerkung", QByteArray("M\xfcnster")},
                               {"Stufe", 3},
                               {"Fremdsprachen", ""}});
        QVERIFY(LoadSchueler(id));
        QCOMPARE(gSchueler->ID, id);
        QCOMPARE(gSchueler->SNR, 12);
        QCOMPARE(gSchueler->Geburtsdatum, QDate(2014, 3, 9));
        QCOMPARE(gSchueler->Kreis, QStringLiteral("Celle-Land"));
        QCOMPARE(gSchueler->Staat2, QStringLiteral("PL"));
        QCOMPARE(gSchueler->Zugangschule, QStringLiteral("GS West")); // empty alternative does not win
        QCOMPARE(gSchueler->Zugangstufe, 2);
        // With both columns filled, AbgangNach beats Abgangschule and FOE beats FU. A NULL in
        // Linie leaves the place to OEPNV.
        QCOMPARE(gSchueler->Abgangschule, QStringLiteral("IGS"));
        QCOMPARE(gSchueler->FU, QStringLiteral("DAZ"));
        QCOMPARE(gSchueler->Linie, QStringLiteral("Bus 3"));
        QVERIFY(gSchueler->NV);
        QVERIFY(gSchueler->Fahrschueler);
        QCOMPARE(gSchueler->SchulempfehlungKM, QStringLiteral("GY"));
        // The amount is held as an integer in ten-thousandths: 25.5 * 10000 = 255000.
        QCOMPARE(gSchueler->Beitrag, qint64(255000));
        QCOMPARE(gSchueler->Ankommzeit, QTime(7, 45));
        // The note was stored as bytes with ü as the single byte 0xfc, which is Latin-1 and not
        // valid UTF-8, so the loader must not decode it as UTF-8 alone.
        QCOMPARE(gSchueler->Bemerkung, QStringLiteral("Münster"));
        QCOMPARE(gSchueler->Fremdsprachen, QStringLiteral("EN")); // level 3 in NI
        QVERIFY(!gSchueler->Abgangdatum.isValid());

        // The same row read from a query prints the same.
        db::Rows q = m_db->query(QStringLiteral("SELECT * FROM Schueler WHERE ID=:ID"), {{"ID", id}});
        QVERIFY(q.next());
        const QStringList names = TZLSchueler::FieldNames();
        // Keeps the texts of the first load, because the next load overwrites the same global
        // gSchueler.
        QHash<QString, QString> geladen;
        for (const QString &n : names)
            geladen.insert(n, gSchueler->GetFieldText(n, QStringLiteral("<alt>"), QStringLiteral("\n")));
        QVERIFY(LoadSchuelerFromDataSet(q.record()));
        for (const QString &n : names)
            QCOMPARE(gSchueler->GetFieldText(n, QStringLiteral("<alt>"), QStringLiteral("\n")),
                     geladen.value(n));

        // And from its names and values, in the query's column order, then in the
        // reverse order, then in the first again: the positions found for one column
        // list must not serve another.
        QStringList spalten;
        QVariantList werte;
        for (int i = 0; i < q.record().count(); ++i) {
            spalten << q.record().fieldName(i);
            werte << q.value(i);
        }
        QStringList rueckwaerts(spalten.crbegin(), spalten.crend());
        QVariantList werteRueckwaerts(werte.crbegin(), werte.crend());
        for (const auto &[c, w] : {std::pair{spalten, werte}, std::pair{rueckwaerts, werteRueckwaerts}, std::pair{spalten, werte}}) {
            // Without this, a field that the next load fails to read would still hold the right
            // value from the pass before, and the comparison would pass.
            gSchueler->Clear();
            // The callback gets a position in c, so names and values have to be reversed together.
            QVERIFY(LoadSchuelerFromRow(c, [&w](int i) { return w.at(i); }));
            for (const QString &n : names)
                QCOMPARE(gSchueler->GetFieldText(n, QStringLiteral("<alt>"), QStringLiteral("\n")), geladen.value(n));
        }
    }

    // English is filled in for level 3 in NI, but not for level 7, for a level of 0 or in another
    // state. The column is left NULL here, whereas loadAlternativesAndTypes() stores an empty
    // text; both count as no language.
    void defaultLanguage_data()
    {
        QTest::addColumn<QString>("land");
        QTest::addColumn<int>("stufe");
        QTest::addColumn<QString>("sprachen");
        QTest::newRow("NI 3") << "NI" << 3 << "EN";
        QTest::newRow("NI 7") << "NI" << 7 << "";
        QTest::newRow("NI no level") << "NI" << 0 << "";
        QTest::newRow("BY 3") << "BY" << 3 << "";
    }
    void defaultLanguage()
    {
        QFETCH(QString, land);
        QFETCH(int, stufe);
        gSchule->bundesland = land;
        const int id = insert({{"Name", "A"}, {"Vorname", "B"}, {"Stufe", stufe}});
        QVERIFY(LoadSchueler(id));
        QTEST(gSchueler->Fremdsprachen, "sprachen");
    }

    // An unknown ID is an ordinary result: false and no message. The pupil loaded before must not
    // linger, so the name is emptied and SNR becomes -1.
    void loadMissing()
    {
        gSchueler->Name = QStringLiteral("x");
        QVERIFY(!LoadSchueler(4711));
        QCOMPARE(gSchueler->SNR, -1);
        QVERIFY(gSchueler->Name.isEmpty());
        QCOMPARE(kvtest::presenter().messageCount(), 0);
        // With no connection set, loading has to return false instead of using the pointer.
        SetSchuelerTabelle(nullptr);
        QVERIFY(!LoadSchueler(1));
    }

    // Dropping the table makes the query itself fail. Unlike an unknown ID this shows one warning,
    // which names the ID asked for, and gSchueler is again left without a pupil.
    void loadError()
    {
        m_db->exec(QStringLiteral("DROP TABLE Schueler"));
        QVERIFY(!LoadSchueler(3));
        QCOMPARE(kvtest::presenter().messageCount(), 1);
        QCOMPARE(kvtest::presenter().last().instruction,
                 QStringLiteral("Fehler beim Laden der Schülerdaten"));
        QVERIFY(kvtest::presenter().last().content.startsWith(QStringLiteral("Schüler ID: 3<br><br>")));
        QCOMPARE(kvtest::presenter().last().icon, ui::Icon::Warning);
        QCOMPARE(gSchueler->SNR, -1);
    }

    void dataSetNeedsNames()
    {
        QSqlRecord row;
        row.append(QSqlField(QStringLiteral("Name"), QMetaType(QMetaType::QString)));
        row.setValue(0, QStringLiteral("Meier"));
        QVERIFY(!LoadSchuelerFromDataSet(row));
        row.append(QSqlField(QStringLiteral("Vorname"), QMetaType(QMetaType::QString)));
        row.append(QSqlField(QStringLiteral("ID"), QMetaType(QMetaType::Int)));
        row.append(QSqlField(QStringLiteral("SID"), QMetaType(QMetaType::Int)));
        // Positions follow the order of the append calls: 2 is ID and 3 is SID. Vorname has no
        // value, yet the record loads, so what counts is that the column is there.
        row.setValue(2, 5);
        row.setValue(3, 9);
        QVERIFY(LoadSchuelerFromDataSet(row));
        QCOMPARE(gSchueler->ID, 9); // SID overrides ID
        const QStringList ohneVorname{QStringLiteral("Name"), QStringLiteral("ID")};
        QVERIFY(!LoadSchuelerFromRow(ohneVorname, [](int) { return QVariant(1); }));
        // Column names match without regard to case. The callback gives 4 for position 2, the ID.
        QVERIFY(LoadSchuelerFromRow({QStringLiteral("name"), QStringLiteral("VORNAME"), QStringLiteral("ID")},
                                    [](int i) { return QVariant(i == 2 ? 4 : 0); }));
        QCOMPARE(gSchueler->ID, 4);
    }

    void pupilExists()
    {
        const int c = insert({{"Name", "Kurz"}, {"Vorname", "Udo"}, {"Geschlecht", "M"}, {"Geburtsdatum", QDate(2013, 4, 5)}});
        QVERIFY(LoadSchueler(c));
        QCOMPARE(gSchueler->Geburtsdatum, QDate(2013, 4, 5));
        QVERIFY(SchuelerExists("Kurz", "Udo", QDate(2013, 4, 5)));
        QVERIFY(!SchuelerExists("Kurz", "Udo", QDate(2013, 4, 6)));
    }

    // The arguments are school type, level and class, and they narrow the count together. "<alle>"
    // or an empty school type, level 0 and an empty class set no limit, while <AB> and <M> pick
    // the pupils in that class and the marked ones.
    void counts()
    {
        insert({{"Name", "A"},
                {"Vorname", "1"},
                {"Klasse", "4a"},
                {"Stufe", 4},
                {"Schulform", "GS"},
                {"M", true}});
        insert({{"Name", "B"},
                {"Vorname", "2"},
                {"Klasse", "4a"},
                {"Stufe", 4},
                {"Schulform", "GS"},
                {"M", false}});
        insert({{"Name", "C"}, {"Vorname", "3"}, {"Klasse", "<AB>"}, {"Schulform", "OBS"}});
        insert({{"Name", "D"},
                {"Vorname", "4"},
                {"Klasse", "7b"},
                {"Stufe", 7},
                {"Schulform", "OBS"},
                {"M", true}});
        // 4 includes C, who has the class <AB> and no level: level 0 must not be compared with the
        // column.
        QCOMPARE(SchuelerAnzahl("<alle>", 0, "<ALLE>"), 4);
        QCOMPARE(SchuelerAnzahl("", 0, "<AB>"), 1);
        QCOMPARE(SchuelerAnzahl("", 0, "<M>"), 2);
        QCOMPARE(SchuelerAnzahl("GS", 4, ""), 2);
        QCOMPARE(SchuelerAnzahl("OBS", 0, "7b"), 1);
        QCOMPARE(SchuelerAnzahl("OBS", 5, ""), 0);
    }

    void updates()
    {
        const int id = insert({{"Name", "A"}, {"Vorname", "B"}, {"SNR", 7}, {"NV", true}});
        const int id2 = insert({{"Name", "C"}, {"Vorname", "D"}, {"NV", true}});
        QCOMPARE(GetSchuelerSNR(id), 7);
        // A NULL number and an unknown ID both give 0, so a caller cannot tell them apart by the
        // result.
        QCOMPARE(GetSchuelerSNR(id2), 0);
        QCOMPARE(GetSchuelerSNR(999), 0);
    }

    // The list passed in is emptied first, even when there is no year to add, so "x" disappears.
    // Later 2023 occurs twice but is listed once, the newest year comes first, and the pupil
    // without a leaving date adds nothing.
    void leavingYears()
    {
        QStringList jahre{QStringLiteral("x")};
        AbgangsjahreListe(jahre);
        QVERIFY(jahre.isEmpty());
        insert({{"Name", "A"}, {"Vorname", "1"}, {"Abgangdatum", QDate(2023, 7, 1)}});
        insert({{"Name", "B"}, {"Vorname", "2"}, {"Abgangdatum", QDate(2024, 7, 1)}});
        insert({{"Name", "C"}, {"Vorname", "3"}, {"Abgangdatum", QDate(2023, 1, 1)}});
        insert({{"Name", "D"}, {"Vorname", "4"}});
        AbgangsjahreListe(jahre);
        QCOMPARE(jahre, QStringList({"2024", "2023"}));
    }

    void normalize()
    {
        // Gives a record with the table's fields and no values, so what is not set below reaches
        // NormalizeSchuelerRecord() as NULL.
        QSqlRecord row = m_db->database().record(QStringLiteral("Schueler"));
        row.setValue("Name", "Meier");
        row.setValue("Klasse", "ab");
        row.setValue("Stufe", 5);
        row.setValue("SNR", "x");
        row.setValue("Abschluss", "---");
        row.setValue("Einschuljahr", 0);
        row.setValue("Einschuldatum", "2017-09-05");
        row.setValue("NV", QVariant());
        QVERIFY(NormalizeSchuelerRecord(row));
        QCOMPARE(row.value("Klasse").toString(), QStringLiteral("<AB>"));
        QVERIFY(row.isNull("Stufe"));
        QCOMPARE(row.value("MAB").toBool(), true);
        QVERIFY(row.isNull("SNR"));
        QVERIFY(row.isNull("Abschluss"));
        // Year and date of starting school complete each other: a year of 0 is taken from the
        // date, here 2017, and further down the year 2016 alone gives 1 August 2016.
        QCOMPARE(row.value("Einschuljahr").toInt(), 2017);
        QCOMPARE(row.value("NV").toBool(), false);
        // toBool() turns NULL into false as well, so this line is what proves that a real false
        // was written.
        QVERIFY(!row.isNull("NV"));
        QVERIFY(row.isNull("Geburtsdatum"));

        QSqlRecord zwei = m_db->database().record(QStringLiteral("Schueler"));
        zwei.setValue("Name", "Kurz");
        zwei.setValue("Klasse", "4a");
        zwei.setValue("Stufe", 4);
        zwei.setValue("Einschuljahr", 2016);
        zwei.setValue("Abgangdatum", "2025-05-15"); // today: has left
        QVERIFY(NormalizeSchuelerRecord(zwei));
        QCOMPARE(zwei.value("Einschuldatum").toDate(), QDate(2016, 8, 1));
        QCOMPARE(zwei.value("Klasse").toString(), QStringLiteral("<AB>"));

        QSqlRecord drei = m_db->database().record(QStringLiteral("Schueler"));
        drei.setValue("Name", "Lang");
        drei.setValue("Klasse", "4a");
        drei.setValue("Abgangdatum", "2025-05-16"); // tomorrow: still here
        QVERIFY(NormalizeSchuelerRecord(drei));
        QCOMPARE(drei.value("Klasse").toString(), QStringLiteral("4a"));

        QSqlRecord ohne = m_db->database().record(QStringLiteral("Schueler"));
        ohne.setValue("Name", " ");
        QVERIFY(!NormalizeSchuelerRecord(ohne));
    }

    void defaults()
    {
        QSqlRecord row = m_db->database().record(QStringLiteral("Schueler"));
        row.setValue("NV", true);
        row.setValue("MFahrschueler", true);
        // The defaults replace values already present: both flags go in as true and come out as
        // false.
        SetSchuelerDefaults(row);
        QCOMPARE(row.value("NV").toBool(), false);
        QCOMPARE(row.value("MFahrschueler").toBool(), false);
        QCOMPARE(row.value("Geschlecht").toString(), QStringLiteral("M"));
        QCOMPARE(row.value("Staat").toString(), QStringLiteral("DE"));
        QCOMPARE(row.value("Schulform").toString(), QStringLiteral("OBS"));
    }

    void windowSeams()
    {
        QVERIFY(!ShowSchuelerImport(QStringLiteral("csv")));
        QVERIFY(!ShowSchuelerExport());
        // Static, so the lambdas can write to it without capturing it.
        static QString gerufen;
        SchuelerFenster f;
        f.import = [](const QString &datei) { gerufen = datei; };
        f.fotoImport = [](const QString &tabelle) { gerufen = tabelle; };
        SetSchuelerFenster(f);
        QVERIFY(ShowSchuelerImport(QStringLiteral("csv")));
        QCOMPARE(gerufen, QStringLiteral("csv"));
        QVERIFY(ShowFotoImport());
        QCOMPARE(gerufen, QStringLiteral("Schueler"));
        // This hook was left empty in f, so the call reports false although others are set.
        QVERIFY(!ShowSchuelerImportTabelle());
        // The hooks outlive the test and cleanup() does not touch them, so they are taken out
        // here.
        SetSchuelerFenster({});
    }
};

KV_TEST_MAIN(TestSchuelerDB)
#include "tst_schuelerdb.moc"
