// Only grades reach a card: the school's grade scale, and every road that writes
// a grade into the grade collection or hands one from it to a card refuses a
// grade the scale does not know ("43" typed after the "4" already there), says
// which and where, and writes none of it.

#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "grades/ZLNotensammlung.h"
#include "core/ZLFiles.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fPrintZeugnis.h"
#include "reportcards/ZLDruckregeln.h"
#include "reportcards/fPreviewZeugnis.h"
#include "grades/ZLNotenzellen.h"
#include "grades/ZLNotensammlungZeugnis.h"
#include "grades/fImportNotensammlungEinzelnoten.h"
#include "grades/fNotensammlung.h"
#include "grades/fNotensammlungInZeugnisse.h"
#include "grades/fZeugnisseInNotensammlung.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/ZLZensurenuebersicht.h"
#include "grades/fZensurentabelle.h"
#include "grades/fZensurenuebersicht.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLZeugnisdatei.h"
#include "grades/ZLSchulempfehlung.h"
#include "exchange/fZeugnisDateiEinlesen.h"
#include "core/Progini.h"
#include "reportcards/fZeugnis.h"
#include "reportcards/fZeugnisseAnlegen.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLNotenskala.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "support/PdfText.h"
#include "support/ScriptedPresenter.h"

#include <QComboBox>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QDialog>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlRecord>
#include <QSqlField>
#include <QUuid>
#include <QRegularExpression>
#include <QStackedWidget>

using namespace kvtest;

namespace {
const QString kDE = QStringLiteral("Note_DE@zeugnis");

// A card with its German grade and text.
QByteArray karte(const QString &note, const QString &text = QString())
{
    wp::Document doc;
    wp::Builder(doc).field(kDE, note).paragraph().field(QStringLiteral("Text_DE@zeugnis"), text);
    return wp::save(doc);
}

const QString kAV = QStringLiteral("Note_AV@zeugnis");

// A card with these fields, one per paragraph.
QByteArray karteMit(const QList<QPair<QString, QString>> &felder)
{
    wp::Document doc;
    wp::Builder b(doc);
    for (const auto &[name, text] : felder)
        b.field(name, text).paragraph();
    return wp::save(doc);
}

QString feld(db::Connection &c, int zid, const QString &name = kDE)
{
    wp::Document doc;
    wp::load(doc, c.scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}})
                      .toByteArray());
    return wp::fieldText(doc, name).value_or(QStringLiteral("<fehlt>"));
}
} // namespace

class TestNotenskala : public QObject {
    Q_OBJECT

    struct Fixture {
        PupilsDB s;
        int anna, ben, zAnna;
        explicit Fixture(SchoolDatabase::Where w) : s(w)
        {
            gSchule->Schuljahr = QStringLiteral("2024/2025");
            gSchule->Halbjahr = 1;
            s.db().exec(QStringLiteral("DELETE FROM Faecher"));
            s.db().exec(QStringLiteral("INSERT INTO Faecher (Name, Bezeichnung, Gruppe, MNotenfeld, MTextfeld, Aktiv, POS) "
                                       "VALUES ('DE', 'Deutsch', 'HF', :MN, :MT, :A, 1)"),
                        {{QStringLiteral("MN"), true}, {QStringLiteral("MT"), false}, {QStringLiteral("A"), true}});
            s.db().exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('NKZ', 'NE', 'nicht erteilt')"));
            const db::Params geboren{{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}};
            anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"), geboren);
            ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"), geboren);
            zAnna = int(s.db().insert(
                QStringLiteral("INSERT INTO Zeugnisse (GUID, SchuelerID, Name, Vorname, Geburtsdatum, Klasse, Schuljahr, SJ, "
                               "Halbjahr, Stufe, Schulform, Formulartyp, Formular, Zeugnisdaten, Ausstellungsdatum) VALUES "
                               "(:G, :P, 'Albers', 'Anna', :GEB, '3a', '2024/2025', 2024, 1, 3, 'GS', 'KVZ', 'Test.kvz', :D, :A)"),
                {{QStringLiteral("G"), QUuid::createUuid().toString().toUpper()},
                 {QStringLiteral("P"), anna},
                 {QStringLiteral("GEB"), QDate(2015, 3, 1)},
                 {QStringLiteral("D"), karte(QStringLiteral("4"))},
                 {QStringLiteral("A"), QDate(2025, 1, 31)}}));
        }
        void setzeKarte(int zid, const QByteArray &daten)
        {
            s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                        {{QStringLiteral("D"), daten}, {QStringLiteral("Z"), zid}});
        }
        // A card of the pupil in 3a for the half-year.
        int karteVon(int sid, const QByteArray &daten)
        {
            const std::optional<QSqlRecord> p = s.db().firstRow(
                QStringLiteral("SELECT Name, Vorname FROM Schueler WHERE ID=:P"), {{QStringLiteral("P"), sid}});
            return int(s.db().insert(
                QStringLiteral("INSERT INTO Zeugnisse (GUID, SchuelerID, Name, Vorname, Geburtsdatum, Klasse, Schuljahr, SJ, "
                               "Halbjahr, Stufe, Schulform, Formulartyp, Formular, Zeugnisdaten, Ausstellungsdatum) VALUES "
                               "(:G, :P, :N, :V, :GEB, '3a', '2024/2025', 2024, 1, 3, 'GS', 'KVZ', 'Test.kvz', :D, :A)"),
                {{QStringLiteral("G"), QUuid::createUuid().toString().toUpper()},
                 {QStringLiteral("P"), sid},
                 {QStringLiteral("N"), p->value(0)},
                 {QStringLiteral("V"), p->value(1)},
                 {QStringLiteral("GEB"), QDate(2015, 3, 1)},
                 {QStringLiteral("D"), daten},
                 {QStringLiteral("A"), QDate(2025, 1, 31)}}));
        }
        QString note(int sid)
        {
            const auto z = TNotensammlungRepository(s.db()).find(sid, 2024, 1, QStringLiteral("DE"));
            return z ? z->Note : QStringLiteral("<keine>");
        }
    };

private Q_SLOTS:
    void cleanup() { presenter().clear(); }

    // The rule's table, row by row, on the scale of the card: what schools write is
    // kept, only a slip is refused, with its reason; a value the card's scale cannot
    // hold ("13" on a card of grades 1 to 6, "2-" on one of points) is a slip.
    void skala_data()
    {
        QTest::addColumn<QString>("fach");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("punkte");
        QTest::addColumn<QString>("grund"); // empty: kept
        const QString ueber15 = QStringLiteral("\u00FCber 15");
        const QString dezimal = QStringLiteral("zwischen 1,0 und 6,0");
        const QString anzahl = QStringLiteral("Anzahl");
        const QString ohneO = QStringLiteral("Ziffer 0");
        const QString ziffern = QStringLiteral("Ziffern 0 bis 9");
        const QString nurNoten = QStringLiteral("Noten von 1 bis 6");
        const QString nurPunkte = QStringLiteral("Punkte von 0 bis 15, ohne Tendenz");
        const QString leer = QStringLiteral("kein Leerzeichen");
        const struct {
            const char *fach, *note;
            QString grund;
            const char *skalen = "NP"; // N: a card of grades 1 to 6, P: of points
        } faelle[] = {
            // kept on every card: grades 1 to 6, decimals, dashes, codes, conduct letters, words
            {"DE", "3", {}}, {"DE", "2,5", {}}, {"DE", "6,0", {}}, {"DE", "1.0", {}}, {"DE", "0", {}},
            {"DE", "05", {}}, {"RE", "---", {}}, {"DE", "ne", {}}, {"DE", "TG", {}}, {"DE", "", {}},
            {"AV", "B", {}}, {"SV", "f", {}}, {"KZ-AV", "b", {}}, {"KZ-SV", "G", {}}, {"DE", "sehr gut", {}},
            {"DE", "gut", {}}, {"DE", "XY", {}}, {"DE", "2+-", {}}, {"DE", "2-3", {}}, {"FTGE", "12", {}},
            {"FSTE", "52", {}}, {"ftg", "0", {}}, {"AKTB_Nr0", "X", {}}, {"FTGE", "3,5", {}}, {"FST", "______", {}},
            {"DE", "____", {}}, {"DE", "5.", {}}, {"AV", "2-", {}},
            // kept on a card of grades 1 to 6: tendencies and the grade table's suffixes
            {"DE", " 2- ", {}, "N"}, {"DE", "1+", {}, "N"}, {"DE", "3*", {}, "N"}, {"DE", "4 (1)", {}, "N"},
            {"DE", "2**)", {}, "N"},
            // kept on a card of points: points 0 to 15 with a suffix
            {"DE", "12", {}, "P"}, {"DE", "15", {}, "P"}, {"DE", "7", {}, "P"}, {"DE", "12*", {}, "P"},
            {"DE", "12.", {}, "P"}, {"AV", "12", {}, "P"},
            // an absence is a count: "no absence" is written in several ways, half days too
            {"FTG", "---", {}}, {"FTGE", "-", {}}, {"FTG", "keine", {}}, {"FTGUE", "x", {}}, {"FSTUE", "2,5", {}},
            // refused on every card: slips
            {"DE", "43", ueber15}, {"SP", "52", ueber15}, {"DE", "16", ueber15}, {"DE", "43-", ueber15},
            {"DE", "52*", ueber15}, {"AV", "52", ueber15}, {"DE", "123456", ueber15}, {"DE", "6,5", dezimal},
            {"DE", "0,7", dezimal}, {"DE", "12,5", dezimal}, {"FTG", "drei", anzahl}, {"FTGE", "3 Tage", anzahl},
            {"DE", "52.", ueber15}, {"DE", "5 2", ueber15}, {"MA", "1 6", ueber15},
            {"DE", "52,", ueber15}, {"DE", "5/2", ueber15}, {"DE", "52/", ueber15}, {"DE", "52'", ueber15},
            {"DE", "5'2", ueber15}, {"DE", "52\u00B4", ueber15}, {"DE", "52#", ueber15}, {"DE", "52;", ueber15},
            {"DE", "1O", ohneO}, {"DE", "O5", ohneO},
            {"DE", "1o-", ohneO}, {"DE", "\uFF15\uFF12", ziffern}, {"DE", "\uFF12", ziffern},
            {"FTG", "\uFF11\uFF12", anzahl}, {"DE", "1 2", leer}, {"MA", "1 0", leer}, {"DE", "1 3-", leer},
            // refused on a card of grades 1 to 6: points it cannot hold
            {"DE", "13", nurNoten, "N"}, {"DE", "11", nurNoten, "N"}, {"DE", "15", nurNoten, "N"},
            {"DE", "7", nurNoten, "N"}, {"DE", "10", nurNoten, "N"}, {"DE", "13-", nurNoten, "N"},
            {"DE", "12.", nurNoten, "N"}, {"DE", "12*", nurNoten, "N"}, {"AV", "12", nurNoten, "N"},
            // refused on a card of points: a grade's tendency
            {"DE", "2-", nurPunkte, "P"}, {"DE", "3+", nurPunkte, "P"}, {"DE", "13-", nurPunkte, "P"},
            {"DE", "4 (1)", {}, "P"},
            // kept all the same: a slash between grades, a word with an O
            {"DE", "1/2", {}}, {"DE", "Note", {}}, {"DE", "2/", {}}, {"DE", "5.2", {}},
        };
        for (const auto &f : faelle)
            for (const char skala : std::string(f.skalen))
                QTest::newRow(qPrintable(QStringLiteral("%1 \"%2\" %3")
                                             .arg(QLatin1String(f.fach), QString::fromUtf8(f.note),
                                                  skala == 'P' ? QStringLiteral("Punkte") : QStringLiteral("1-6"))))
                    << QString::fromUtf8(f.fach) << QString::fromUtf8(f.note) << (skala == 'P') << f.grund;
    }
    void skala()
    {
        QFETCH(QString, fach);
        QFETCH(QString, note);
        QFETCH(bool, punkte);
        QFETCH(QString, grund);
        const TSkala karte = punkte ? TSkala::Punkte : TSkala::Noten;
        const TNotenskala skala({QStringLiteral("NE"), QStringLiteral("TG")});
        QCOMPARE(skala.kennt(fach, note, karte), grund.isEmpty());
        // An absence is not called a grade.
        if (!grund.isEmpty())
            QCOMPARE(NoteUnbekanntText(skala, note, fach, QString(), 0, 0, karte).startsWith(QStringLiteral("Die Note")),
                     !fach.startsWith(QLatin1String("FT")));
        QVERIFY2(grund.isEmpty() ? skala.grund(fach, note, karte).isEmpty() : skala.grund(fach, note, karte).contains(grund),
                 qPrintable(skala.grund(fach, note, karte)));
        // A value the card cannot hold counts nowhere on it.
        if (!grund.isEmpty() && !fach.startsWith(QLatin1String("FT")))
            QVERIFY(!TNotenleser(karte).wert(note).has_value());
    }

    // A card's scale from its school form and level, never its values: points for
    // the upper-secondary forms and for the levels 11 to 13 of the forms that lead
    // there and of an upper secondary form's family whatever its suffix, 1 to 6
    // otherwise; a form the program cannot place at 11 to 13 is left to the school. Promotion
    // carries a lower secondary form into its upper secondary one.
    void skalaDerKarte_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("stufe");
        QTest::addColumn<bool>("punkte");
        QTest::addColumn<bool>("ungewiss");
        QTest::addColumn<QString>("versetzt"); // the form proposed for a class going into the level
        const struct {
            const char *form;
            int stufe;
            bool punkte;
            bool ungewiss = false;
            const char *versetzt = nullptr; // nullptr: the form itself
        } faelle[] = {
            {"GYM SEK II", 11, true}, {"GYM SEK II", 0, true}, {"IGS SEK II", 12, true}, {"KGS GYM SEK II", 13, true},
            {"Abend-GYM", 0, true}, {" gym sek ii ", 12, true},
            {"GY", 11, true}, {"GY", 13, true}, {"GY", 10, false}, {"GY", 5, false}, {"GY", 14, false},
            {"GE", 12, true}, {"GE", 9, false}, {"IGS", 11, true}, {"KGS", 12, true}, {"KGS GY", 11, true},
            {"OBS", 11, true}, {"OBS GY", 12, true}, {"OBS", 10, false},
            // one family whatever the suffix: a class promoted into 11 with its old form
            {"GYM SEK I", 11, true, false, "GYM SEK II"}, {"IGS SEK I", 12, true, false, "IGS SEK II"},
            {"KGS GYM SEK I", 11, true, false, "KGS GYM SEK II"}, {"gym sek i", 13, true, false, "GYM SEK II"},
            {"KGS GYM", 12, true}, {"GYM", 11, true},
            {"GYM SEK I", 10, false}, {"GYM SEK I", 9, false}, {"KGS GYM SEK I", 7, false},
            // forms and levels the program cannot place: the school says
            {"OBS RS", 11, false, true}, {"HS", 11, false, true}, {"RS", 12, false, true}, {"BBS", 12, false, true},
            {"BS", 11, false, true}, {"FS", 13, false, true}, {"F\u00D6S-L", 11, false, true}, {"", 12, false, true},
            {"KGS HS", 11, false, true},
            {"GS", 4, false}, {"BBS", 10, false}, {"BBS", 0, false}, {"", 3, false}, {"HS", 9, false},
        };
        for (const auto &f : faelle)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QString::fromUtf8(f.form)).arg(f.stufe)))
                << QString::fromUtf8(f.form) << f.stufe << f.punkte << f.ungewiss
                << QString::fromUtf8(f.versetzt ? f.versetzt : f.form);
    }
    void skalaDerKarte()
    {
        QFETCH(QString, form);
        QFETCH(int, stufe);
        QFETCH(bool, punkte);
        QFETCH(bool, ungewiss);
        const std::optional<TSkala> skala = SkalaDerSchulform(form, stufe);
        QCOMPARE(!skala.has_value(), ungewiss);
        QCOMPARE(skala == TSkala::Punkte, punkte);
        QTEST(SchulformDerStufe(form, stufe), "versetzt");
        // The proposed form reads the scale the class had in mind.
        QCOMPARE(SkalaDerSchulform(SchulformDerStufe(form, stufe), stufe), skala);
    }

    // Lists print a whole number with its tendency, without the grade table's suffix;
    // any other value with digits whole (a slash or decimal grade is never cut), a
    // word by its first two characters, and a slip
    // stored before grades were checked whole and marked.
    void listenNote_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("punkte");
        QTest::addColumn<QString>("gedruckt");
        QTest::newRow("grade") << " 2- " << false << "2-";
        QTest::newRow("points") << "12" << true << "12";
        QTest::newRow("0 points") << "0" << true << "0";
        QTest::newRow("suffix") << "2-*" << false << "2-";
        QTest::newRow("between two grades") << "2-3" << false << "2-3";
        QTest::newRow("slip") << "52" << true << "52 (?)";
        QTest::newRow("three digits") << "152" << false << "152 (?)";
        QTest::newRow("split slip") << "5 2" << false << "5 2 (?)";
        QTest::newRow("slash slip") << "5/2" << true << "5/2 (?)";
        QTest::newRow("letter O") << "1O" << false << "1O (?)";
        // what the card's scale cannot hold
        QTest::newRow("points on 1-6") << "13" << false << "13 (?)";
        QTest::newRow("blank in a number") << "1 2" << false << "1 2 (?)";
        QTest::newRow("tendency on points") << "2-" << true << "2- (?)";
        QTest::newRow("slash 1/0") << "1/0" << false << "1/0";
        QTest::newRow("slash 2/") << "2/" << false << "2/";
        QTest::newRow("decimal on points") << "2,5" << true << "2,5";
        QTest::newRow("decimal on 1-6") << "3,5" << false << "3,5";
        QTest::newRow("table suffix") << "4 (1)" << false << "4";
        QTest::newRow("points suffix") << "12*" << true << "12";
        QTest::newRow("word") << "befriedigend" << false << "be";
    }
    void listenNote()
    {
        QFETCH(QString, note);
        QFETCH(bool, punkte);
        QTEST(ListenNote(QStringLiteral("DE"), note, punkte ? TSkala::Punkte : TSkala::Noten), "gedruckt");
    }

    // Every road into the grade collection and from it into a card, with "43"
    // for Anna's German grade: nothing of it is stored, and the message names the
    // grade, the subject and the pupil. A known grade on the same road goes through.
    // The same with "13" typed after a "1" (before a "3" in the card window), on each
    // road that reads the card's scale its own way: points that Anna's card of grades
    // 1 to 6 cannot hold.
    void jederWeg_data()
    {
        QStringList faelle = {QStringLiteral("Eingabefenster"), QStringLiteral("Einzelnoten"),
                              QStringLiteral("Zeugnisse in Notensammlung"), QStringLiteral("Notensammlung in Zeugnisse"),
                              QStringLiteral("Zusammenführen"), QStringLiteral("Ändern"), QStringLiteral("Zeugnisse anlegen"),
                              QStringLiteral("Zensurentabelle"), QStringLiteral("Konferenzübersicht"),
                              QStringLiteral("Zeugnisfenster"), QStringLiteral("Zeugnisfenster speichern"),
                              QStringLiteral("Zeugnisdaten Halbjahr"), QStringLiteral("Zeugnisdatei")};
        // Each road that reads the card's scale its own way.
        for (const char *weg : {"Eingabefenster", "Notensammlung in Zeugnisse", "Zeugnisse anlegen", "Zensurentabelle",
                                "Zeugnisfenster", "Zeugnisfenster speichern", "Zeugnisdaten Halbjahr", "Zeugnisdatei"})
            faelle << QString::fromLatin1(weg) + QStringLiteral(" 13");
        addEngineRows(faelle);
    }
    void jederWeg()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        // "43", or "13"; the card and the collection hold its first digit before.
        const QString note = fall.endsWith(QLatin1String(" 13")) ? QStringLiteral("13") : QStringLiteral("43");
        if (note == QLatin1String("13"))
            fall.chop(3);
        const QString vorher = note.left(1), getippt = note.mid(1);
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        f.setzeKarte(f.zAnna, karte(fall != QLatin1String("Zeugnisfenster") ? vorher
                                    : note == QLatin1String("13")     ? QStringLiteral("3")
                                                                      : QStringLiteral("4")));
        const auto meldung = [&](const QString &text) {
            return text.contains(note) && text.contains(QLatin1String("DE")) &&
                   text.contains(QLatin1String("Albers, Anna")) &&
                   (note == QLatin1String("43") || text.contains(QLatin1String("Noten von 1 bis 6")));
        };
        const auto gesagt = [&] {
            for (const auto &m : presenter().shown())
                if (meldung(m.content) || meldung(m.instruction))
                    return true;
            return false;
        };
        TNotensammlungRepository repo(f.s.db());
        if (fall == QLatin1String("Zeugnisse anlegen")) {
            // A row stored before grades were checked, taken into a new card: the card is made,
            // the grade stays out of it and is named; the text arrives.
            f.s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Note_I, Text) "
                                         "VALUES (:S, 2024, 1, 'DE', :N, :NI, :T)"),
                          {{QStringLiteral("S"), f.anna},
                           {QStringLiteral("N"), note},
                           {QStringLiteral("NI"), note.toInt()},
                           {QStringLiteral("T"), QByteArray("liest gern")}});
            f.s.db().exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), f.zAnna}});
            TZeugnisAnlegenDaten d;
            d.Schuljahr = QStringLiteral("2024/2025");
            d.Halbjahr = 1;
            d.Bundesland = QStringLiteral("NI");
            d.Zeugnisformular = QStringLiteral("Test.kvz");
            d.ImportNotensammlung = true;
            d.Ausstellungsdatum = QDate(2025, 1, 31);
            const TZeugnisVorlage vorlage(karte(QString()));
            const TAnlegeErgebnis erg = ZeugnisAnlegen(f.s.db(), d, vorlage, f.anna);
            QCOMPARE(int(erg.Status), int(TAnlegeStatus::Angelegt));
            QCOMPARE(erg.NotenAbgelehnt.size(), 1);
            QVERIFY2(meldung(erg.NotenAbgelehnt.first()), qPrintable(erg.NotenAbgelehnt.first()));
            QCOMPARE(feld(f.s.db(), erg.ZID), QString());
            wp::Document doc;
            wp::load(doc, f.s.db().scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                                          {{QStringLiteral("Z"), erg.ZID}}).toByteArray());
            QCOMPARE(wp::fieldText(doc, QStringLiteral("Text_DE@zeugnis")).value_or(QString()), QStringLiteral("liest gern"));
            return;
        }
        if (fall == QLatin1String("Zensurentabelle") || fall == QLatin1String("Konferenzübersicht")) {
            // Typed into the grid and saved: the card keeps its grade, the failure names the new one.
            QStringList fehler;
            if (fall == QLatin1String("Zensurentabelle")) {
                UserSettings.Zensurentabelle = QStringLiteral("DE");
                UserSettings.ZTBVorzensur = false;
                TfrmZensurentabelle w(f.s.db());
                QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
                TZensurentabelle &t = w.Tabelle();
                ui::StringGridModel *m = w.Grid()->grid();
                int zeilen = 0;
                for (int row = 1; row < m->gridRows(); ++row)
                    if (t.ZeugnisID(row) == f.zAnna && ++zeilen)
                        QVERIFY(m->setData(m->cellIndex(row, TZensurentabelle::ErsteSchluesselSpalte), note));
                QCOMPARE(zeilen, 1);
                const TZensurenSpeicherErgebnis erg = t.Speichern(0, QString(), {});
                QCOMPARE(erg.Gespeichert, 0);
                QCOMPARE(erg.NichtGespeichert, 1);
                fehler = erg.Fehler;
            } else {
                UserSettings.Zensurenuebersicht = QStringLiteral("DE");
                TfrmZensurenuebersicht w(f.s.db());
                w.Vorbereiten(f.anna, {f.anna});
                ui::StringGridModel *m = w.Grid()->grid();
                QCOMPARE(w.Uebersicht().AktuelleZID(), f.zAnna);
                QCOMPARE(m->cell(1, TZensurenuebersicht::ErsteSchluesselSpalte), vorher);
                QVERIFY(m->setData(m->cellIndex(1, TZensurenuebersicht::ErsteSchluesselSpalte), note,
                                   Qt::EditRole));
                QString text;
                QVERIFY(!w.Uebersicht().Speichern(std::nullopt, QString(), &text));
                fehler << text;
            }
            QVERIFY2(meldung(fehler.join(QLatin1Char('\n'))), qPrintable(fehler.join(QLatin1Char('\n'))));
            QCOMPARE(feld(f.s.db(), f.zAnna), vorher);
            return;
        }
        if (fall == QLatin1String("Zeugnisfenster")) {
            // Typed before the "4" in the card's grade field: leaving the field says so and
            // takes the cursor back, the grade marked; a grade on the scale lets it go.
            TfrmZeugnis w(f.s.db());
            w.Vorbereiten(f.zAnna, {f.zAnna});
            w.show();
            auto *liste = w.findChild<QListWidget *>(QStringLiteral("lbxFeldliste"));
            const auto zu = [&](const char *key) {
                const QList<QListWidgetItem *> items = liste->findItems(QLatin1String(key), Qt::MatchExactly);
                QVERIFY2(!items.isEmpty(), key);
                Q_EMIT liste->itemClicked(items.first());
            };
            zu("Note_DE");
            QCoreApplication::processEvents();
            const QString vorn = note == QLatin1String("13") ? QStringLiteral("1") : QStringLiteral("3");
            const QString falsch = note == QLatin1String("13") ? note : QStringLiteral("34");
            QTest::keyClicks(w.editor(), vorn);
            QCOMPARE(wp::fieldText(w.editor()->wpDocument(), kDE), falsch);
            presenter().clear();
            zu("Text_DE");
            QCoreApplication::processEvents();
            QCOMPARE(presenter().last().instruction, QStringLiteral("Note unbekannt"));
            const QString text = presenter().last().content;
            QVERIFY2(text.contains(falsch) && text.contains(QLatin1String("DE")) &&
                         text.contains(QLatin1String("Albers, Anna")),
                     qPrintable(text));
            QCOMPARE(w.editor()->textCursor().selectedText(), falsch);
            QTest::keyClicks(w.editor(), QStringLiteral("3"));
            presenter().clear();
            zu("Text_DE");
            QCoreApplication::processEvents();
            QCOMPARE(presenter().shown().size(), 0);
            QCOMPARE(wp::fieldText(w.editor()->wpDocument(), kDE), QStringLiteral("3"));
            w.editor()->setModified(false);
            return;
        }
        if (fall == QLatin1String("Zeugnisfenster speichern") || fall == QLatin1String("Zeugnisdaten Halbjahr")) {
            // "43" typed behind the "4" and stored without leaving the field, or the card moved
            // to the second half-year: nothing is stored or moved, the message names the grade
            // and where, the typing stays and the cursor is on the grade, marked.
            TfrmZeugnis w(f.s.db());
            w.Vorbereiten(f.zAnna, {f.zAnna});
            w.show();
            auto *liste = w.findChild<QListWidget *>(QStringLiteral("lbxFeldliste"));
            const QList<QListWidgetItem *> items = liste->findItems(QStringLiteral("Note_DE"), Qt::MatchExactly);
            QVERIFY(!items.isEmpty());
            Q_EMIT liste->itemClicked(items.first());
            QCoreApplication::processEvents();
            QTest::keyClick(w.editor(), Qt::Key_End);
            QTest::keyClicks(w.editor(), getippt);
            QCOMPARE(wp::fieldText(w.editor()->wpDocument(), kDE), note);
            QVERIFY(!w.editor()->textCursor().hasSelection());
            presenter().clear();
            if (fall == QLatin1String("Zeugnisfenster speichern")) {
                QVERIFY(!w.SaveZeugnis());
            } else {
                presenter().answerDialog([](QDialog *d) {
                    d->findChild<QComboBox *>(QStringLiteral("eNewSchuljahr"))->setCurrentText(QStringLiteral("2024/2025"));
                    d->findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->setCurrentIndex(1);
                    presenter().answerButton(1);
                    d->findChild<QPushButton *>(QStringLiteral("btAendern"))->click();
                    d->findChild<QPushButton *>(QStringLiteral("btCancel"))->click();
                    return d->result();
                });
                w.btZeugnisdatenClick();
                QCOMPARE(f.s.db().scalar(QStringLiteral("SELECT Halbjahr FROM Zeugnisse WHERE ID=:Z"),
                                         {{QStringLiteral("Z"), f.zAnna}}).toInt(), 1);
            }
            QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnis nicht gespeichert"));
            const QString text = presenter().last().content;
            QVERIFY2(meldung(text) && text.contains(QLatin1String("2024/2025, 1. Halbjahr")), qPrintable(text));
            QCOMPARE(feld(f.s.db(), f.zAnna), vorher);
            QCOMPARE(wp::fieldText(w.editor()->wpDocument(), kDE), note);
            QCOMPARE(w.editor()->textCursor().selectedText(), note);
            // Mended, it is stored.
            QTest::keyClicks(w.editor(), QStringLiteral("3"));
            QVERIFY(w.SaveZeugnis());
            QCOMPARE(feld(f.s.db(), f.zAnna), QStringLiteral("3"));
            return;
        }
        if (fall == QLatin1String("Zeugnisdatei")) {
            // A report-card file from another machine whose card carries "43" (this school's
            // writer sends no slip): that card is not read, and the line says why.
            TZeugnisdateiNeu datei;
            TZeugnisdateiAuswahl auswahl;
            auswahl.Schuljahr = QStringLiteral("2024/2025");
            auswahl.Halbjahr = 1;
            auswahl.Klasse = QStringLiteral("<Alle>");
            QCOMPARE(datei.TabelleSchreiben(f.s.db(), auswahl), 1);
            QList<QSqlRecord> zeilen = datei.Zeilen();
            QSet<int> alle;
            for (QSqlRecord &r : zeilen) {
                r.setValue(QStringLiteral("ZG_Zeugnisdaten"), karte(note, QStringLiteral("liest gern")));
                alle << r.value(QStringLiteral("ZG_Zeile")).toInt();
            }
            TZeugnisdateiImport im(f.s.db());
            im.Einlesen(zeilen, alle);
            QVERIFY2(meldung(im.slMessage.join(QLatin1Char('\n'))), qPrintable(im.slMessage.join(QLatin1Char('\n'))));
            QCOMPARE(im.AnzFehler, 1);
            QCOMPARE(im.AnzEditZeugnis, 0);
            QCOMPARE(feld(f.s.db(), f.zAnna), vorher);
            return;
        }
        if (fall == QLatin1String("Eingabefenster")) {
            // The teacher corrects 4 to 3 with the cursor behind the 4.
            TNotensammlungWerte vier;
            vier.Note = vorher;
            repo.write(f.anna, 2024, 1, QStringLiteral("DE"), vier);
            TfrmNotensammlung w(f.s.db());
            w.Vorbereiten();
            w.show();
            auto *lehrer = w.findChild<QLineEdit *>(QStringLiteral("eLehrer"));
            QTest::keyClick(lehrer, Qt::Key_Return);
            auto *faecher = w.findChild<QComboBox *>(QStringLiteral("cbFachauswahl"));
            const int de = faecher->findText(QStringLiteral("DE"), Qt::MatchStartsWith);
            faecher->setCurrentIndex(de);
            Q_EMIT faecher->activated(de);
            QCOMPARE(w.SID(), f.anna);
            auto *eingabe = w.findChild<QLineEdit *>(QStringLiteral("eNote"));
            QCOMPARE(eingabe->cursorPosition(), 1); // the cursor stays behind the grade
            QTest::keyClicks(eingabe, getippt);
            QTest::keyClick(eingabe, Qt::Key_Return);
            QCOMPARE(presenter().last().instruction, QStringLiteral("Note unbekannt"));
            QVERIFY(gesagt());
            // Nothing stored, nothing moved on; the typing stays, marked to be typed over.
            QCOMPARE(f.note(f.anna), vorher);
            QCOMPARE(w.SID(), f.anna);
            QCOMPARE(eingabe->text(), note);
            QCOMPARE(eingabe->selectedText(), note);
            QTest::keyClicks(eingabe, QStringLiteral("3"));
            QTest::keyClick(eingabe, Qt::Key_Return);
            QCOMPARE(f.note(f.anna), QStringLiteral("3"));
            QCOMPARE(w.SID(), f.ben);
            QVERIFY(w.Schliessen());
        } else if (fall == QLatin1String("Einzelnoten")) {
            const TEinzelnotenErgebnis erg = EinzelnotenUebernehmen(
                f.s.db(), {{QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("01.03.2015"),
                            QStringLiteral("2024"), QStringLiteral("1"), QStringLiteral("DE"), QString(), QString(),
                            note, QStringLiteral("liest gern")},
                           {QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("01.03.2015"),
                            QStringLiteral("2024"), QStringLiteral("1"), QStringLiteral("DE"), QString(), QString(),
                            QStringLiteral("2")}});
            QCOMPARE(erg.Fehler, 1);
            QCOMPARE(erg.Eingefuegt, 1);
            QVERIFY2(meldung(erg.Protokoll.join(QLatin1Char('\n'))), qPrintable(erg.Protokoll.join(QLatin1Char('\n'))));
            QCOMPARE(f.note(f.anna), QStringLiteral("<keine>"));
            QCOMPARE(f.note(f.ben), QStringLiteral("2"));
        } else if (fall == QLatin1String("Zeugnisse in Notensammlung")) {
            f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                          {{QStringLiteral("D"), [&] {
                                wp::Document doc;
                                wp::Builder(doc).field(kDE, note).paragraph().field(
                                    QStringLiteral("Text_DE@zeugnis"), QStringLiteral("liest gern"));
                                return wp::save(doc);
                            }()},
                           {QStringLiteral("Z"), f.zAnna}});
            TfrmZeugnisseInNotensammlung w(f.s.db());
            w.Vorbereiten(QStringLiteral("3a"));
            presenter().answerButton(1);
            const auto erg = w.btSaveClick();
            QCOMPARE(erg.Fehler.size(), 1);
            QVERIFY2(meldung(erg.Fehler.first()), qPrintable(erg.Fehler.first()));
            // The text of the subject arrives; the grade does not.
            const auto z = repo.find(f.anna, 2024, 1, QStringLiteral("DE"));
            QVERIFY(z);
            QCOMPARE(z->Note, QString());
            QCOMPARE(z->Text, QStringLiteral("liest gern"));
        } else if (fall == QLatin1String("Notensammlung in Zeugnisse")) {
            // A row stored before grades were checked.
            f.s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Note_I, Text) "
                                         "VALUES (:S, 2024, 1, 'DE', :N, :NI, :T)"),
                          {{QStringLiteral("S"), f.anna},
                           {QStringLiteral("N"), note},
                           {QStringLiteral("NI"), note.toInt()},
                           {QStringLiteral("T"), QByteArray("liest gern")}});
            TfrmNotensammlungInZeugnisse w(f.s.db());
            w.Vorbereiten(QStringLiteral("3a"));
            presenter().answerButton(1);
            w.btExecuteClick();
            QVERIFY(gesagt());
            QCOMPARE(feld(f.s.db(), f.zAnna), vorher);
            wp::Document doc;
            wp::load(doc, f.s.db().scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                                          {{QStringLiteral("Z"), f.zAnna}}).toByteArray());
            QCOMPARE(wp::fieldText(doc, QStringLiteral("Text_DE@zeugnis")).value_or(QString()), QStringLiteral("liest gern"));
        } else {
            // The grade-book import and the exchange merge; every window updates by ID.
            TNotensammlungWerte drei;
            drei.Note = QStringLiteral("3");
            int id = -1;
            repo.write(f.anna, 2024, 1, QStringLiteral("DE"), drei, &id);
            bool abgelehnt = false;
            try {
                if (fall == QLatin1String("Zusammenführen")) {
                    TNotenEingang e;
                    e.Note = note;
                    e.Text = QStringLiteral("liest gern");
                    repo.merge(f.anna, 2024, 1, QStringLiteral("DE"), e, true);
                } else {
                    TNotensammlungWerte w;
                    w.Note = note;
                    w.Text = QStringLiteral("liest gern");
                    repo.update(id, w);
                }
            } catch (const TNoteUnbekannt &e) {
                abgelehnt = true;
                QVERIFY2(meldung(e.engineText()), qPrintable(e.engineText()));
            }
            QVERIFY(abgelehnt);
            const auto z = repo.find(f.anna, 2024, 1, QStringLiteral("DE"));
            QCOMPARE(z->Note, QStringLiteral("3"));
            QCOMPARE(z->Note_I, 3);
            QCOMPARE(z->Text, QString());
        }
    }

    // What schools write is kept on the roads into the grade collection and the
    // cards: points on Anna's card of points, a conduct letter, a word, a code, dashes,
    // a decimal grade; and a slip stored before grades were checked stays when the row
    // or card is written again.
    void jederWegBehaelt_data()
    {
        addEngineRows({QStringLiteral("Notensammlung"), QStringLiteral("Zusammenf\u00FChren"),
                       QStringLiteral("Notensammlung in Zeugnis"), QStringLiteral("Zeugnis schreiben")});
    }
    void jederWegBehaelt()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        // Anna is in the upper secondary: her card and her grades read points.
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Schulform = 'GYM SEK II', Stufe = 12"));
        f.s.db().exec(QStringLiteral("UPDATE Schueler SET Schulform = 'GYM SEK II', Stufe = 12"));
        const QList<QPair<QString, QString>> werte = {
            {QStringLiteral("DE"), QStringLiteral("12")},     {QStringLiteral("AV"), QStringLiteral("B")},
            {QStringLiteral("KZ-SV"), QStringLiteral("b")},   {QStringLiteral("DE"), QStringLiteral("sehr gut")},
            {QStringLiteral("DE"), QStringLiteral("NE")},     {QStringLiteral("RE"), QStringLiteral("---")},
            {QStringLiteral("DE"), QStringLiteral("2,5")},    {QStringLiteral("DE"), QStringLiteral("0")},
        };
        TNotensammlungRepository repo(f.s.db());
        TZeugnisRepository karten(f.s.db());
        for (const auto &[fach, note] : werte) {
            const QString wo = fach + QLatin1Char(' ') + note;
            if (fall == QLatin1String("Notensammlung") || fall == QStringLiteral("Zusammenf\u00FChren") ||
                fall == QLatin1String("Notensammlung in Zeugnis")) {
                if (fall == QStringLiteral("Zusammenf\u00FChren")) {
                    TNotenEingang e;
                    e.Note = note;
                    repo.merge(f.anna, 2024, 1, fach, e, false);
                } else {
                    TNotensammlungWerte w;
                    w.Note = note;
                    repo.write(f.anna, 2024, 1, fach, w);
                }
                const auto z = repo.find(f.anna, 2024, 1, fach);
                QVERIFY2(z && z->Note == note, qPrintable(wo));
                if (fall == QLatin1String("Notensammlung in Zeugnis") && !fach.startsWith(QLatin1String("KZ-"))) {
                    wp::Document doc;
                    wp::Builder(doc).field(QStringLiteral("Note_") + fach + QStringLiteral("@zeugnis"), QString());
                    QStringList abgelehnt;
                    NotensammlungEinfuegen(f.s.db(), doc, f.anna, QStringLiteral("2024/2025"), 1, &abgelehnt);
                    QVERIFY2(abgelehnt.isEmpty(), qPrintable(wo + QLatin1Char(' ') + abgelehnt.join(QLatin1Char(' '))));
                    QCOMPARE(wp::fieldText(doc, QStringLiteral("Note_") + fach + QStringLiteral("@zeugnis")).value_or(QString()),
                             note);
                }
            } else if (!fach.startsWith(QLatin1String("KZ-"))) {
                const QString name = QStringLiteral("Note_") + fach + QStringLiteral("@zeugnis");
                const QByteArray gelesen = karten.loadDocumentData(f.zAnna);
                const TKartenSchreibErgebnis erg = karten.schreiben(f.zAnna, gelesen, karteMit({{name, note}}));
                QVERIFY2(erg.geschrieben(), qPrintable(wo + QLatin1Char(' ') + erg.Grund));
                QCOMPARE(feld(f.s.db(), f.zAnna, name), note);
            }
        }
        // A slip already stored is kept when the row or card is written again with it.
        if (fall == QLatin1String("Zeugnis schreiben")) {
            f.setzeKarte(f.zAnna, karteMit({{kDE, QStringLiteral("52")}, {kAV, QString()}}));
            const QByteArray gelesen = karten.loadDocumentData(f.zAnna);
            const TKartenSchreibErgebnis erg =
                karten.schreiben(f.zAnna, gelesen, karteMit({{kDE, QStringLiteral("52")}, {kAV, QStringLiteral("A")}}));
            QVERIFY2(erg.geschrieben(), qPrintable(erg.Grund));
            QCOMPARE(feld(f.s.db(), f.zAnna, kAV), QStringLiteral("A"));
        } else if (fall == QLatin1String("Notensammlung")) {
            f.s.db().exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Note_I) "
                                         "VALUES (:S, 2024, 1, 'SP', '52', 52)"),
                          {{QStringLiteral("S"), f.anna}});
            TNotensammlungWerte w;
            w.Note = QStringLiteral("52");
            w.Text = QStringLiteral("nachgetragen");
            repo.write(f.anna, 2024, 1, QStringLiteral("SP"), w);
            QCOMPARE(repo.find(f.anna, 2024, 1, QStringLiteral("SP"))->Text, QStringLiteral("nachgetragen"));
        }
    }

    // The grade table keeps what schools write and refuses only the slip: points in
    // one pupil's German, a conduct letter in his "AV"; "52" in the other's German is
    // shown as refused, not as a grade, and that card alone is not stored.
    void zensurentabelle_data() { addEngineRows(); }
    void zensurentabelle()
    {
        KV_ENGINE_ROW();
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        f.setzeKarte(f.zAnna, karteMit({{kDE, QStringLiteral("4")}, {kAV, QString()}}));
        const int zBen = f.karteVon(f.ben, karteMit({{kDE, QStringLiteral("3")}, {kAV, QString()}}));
        // Anna's card reads points, Ben's 1 to 6.
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Schulform = 'GYM SEK II', Stufe = 12 WHERE ID = :Z"),
                      {{QStringLiteral("Z"), f.zAnna}});
        UserSettings.Zensurentabelle = QStringLiteral("DE,AV");
        UserSettings.ZTBVorzensur = false;
        UserSettings.ZTBNotenstufenFarbe = true;
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
        TZensurentabelle &t = w.Tabelle();
        ui::StringGridModel *m = w.Grid()->grid();
        const int de = TZensurentabelle::ErsteSchluesselSpalte, av = de + 1;
        int anna = -1, ben = -1;
        for (int row = 1; row < m->gridRows(); ++row) {
            if (t.ZeugnisID(row) == f.zAnna)
                anna = row;
            else if (t.ZeugnisID(row) == zBen)
                ben = row;
        }
        QVERIFY(anna > 0 && ben > 0);
        QVERIFY(m->setData(m->cellIndex(anna, de), QStringLiteral("12")));
        QVERIFY(m->setData(m->cellIndex(anna, av), QStringLiteral("B")));
        QVERIFY(m->setData(m->cellIndex(ben, de), QStringLiteral("52")));
        const auto farbe = [&](int row, int col) { return m->data(m->cellIndex(row, col), Qt::BackgroundRole).value<QColor>(); };
        QCOMPARE(farbe(ben, de), kNoteAbgelehntFarbe);
        QVERIFY(farbe(anna, de) != kNoteAbgelehntFarbe);
        QVERIFY(farbe(anna, av) != kNoteAbgelehntFarbe);

        const TZensurenSpeicherErgebnis erg = t.Speichern(0, QString(), {});
        QCOMPARE(erg.Gespeichert, 1);
        QCOMPARE(erg.NichtGespeichert, 1);
        const QString fehler = erg.Fehler.join(QLatin1Char('\n'));
        QVERIFY2(fehler.contains(QLatin1String("\"52\"")) && fehler.contains(QLatin1String("Brandt, Ben")) &&
                     fehler.contains(QStringLiteral("\u00FCber 15")),
                 qPrintable(fehler));
        QCOMPARE(feld(f.s.db(), f.zAnna), QStringLiteral("12"));
        QCOMPARE(feld(f.s.db(), f.zAnna, kAV), QStringLiteral("B"));
        QCOMPARE(feld(f.s.db(), zBen), QStringLiteral("3"));
    }

    // Every road out of a card, with "52" for Anna's German: nothing leaves, and the
    // message names the grade and the pupil; "13", points her card of grades 1 to 6
    // cannot hold, stops it as well; mended to "2", the card leaves.
    // In the report-card window the grade is typed and not stored, elsewhere it is a
    // card stored before grades were checked.
    void jederWegHinaus_data()
    {
        addEngineRows({QStringLiteral("Zeugnisfenster PDF"), QStringLiteral("Zeugnisfenster Datei"),
                       QStringLiteral("Zeugnisfenster drucken"), QStringLiteral("Vorschau"),
                       QStringLiteral("Druckfenster drucken"), QStringLiteral("Druckfenster PDF"),
                       QStringLiteral("Alle Zeugnisse des Sch\u00FClers"), QStringLiteral("Zeugnisdatei"),
                       QStringLiteral("Austauschdatei")});
    }
    void jederWegHinaus()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        CaseFolder ordner;
        const ShellHooks shell = Shell();
        const auto zurueck = qScopeGuard([&] { Shell() = shell; });
        Shell().openUrl = [](const QString &) { return true; };
        Shell().startDetached = [](const QString &, const QStringList &) { return true; };
        UserSettings.DNotenImFormular = true;
        const auto genannt = [](const QString &text) {
            return (text.contains(QLatin1String("\"52\"")) || text.contains(QLatin1String("&quot;52&quot;"))) &&
                   text.contains(QLatin1String("DE")) && text.contains(QStringLiteral("\u00FCber 15"));
        };
        const auto gesagt = [&] {
            const Shown &m = presenter().last();
            return genannt(m.content) && m.content.contains(QLatin1String("Albers, Anna"));
        };
        const QString pdf = ordner.file(QStringLiteral("zeugnis.pdf"));

        if (fall.startsWith(QLatin1String("Zeugnisfenster"))) {
            f.setzeKarte(f.zAnna, karte(QStringLiteral("5")));
            TfrmZeugnis w(f.s.db());
            w.Vorbereiten(f.zAnna, {f.zAnna});
            w.show();
            auto *liste = w.findChild<QListWidget *>(QStringLiteral("lbxFeldliste"));
            Q_EMIT liste->itemClicked(liste->findItems(QStringLiteral("Note_DE"), Qt::MatchExactly).first());
            QCoreApplication::processEvents();
            QTest::keyClick(w.editor(), Qt::Key_End);
            QTest::keyClicks(w.editor(), QStringLiteral("2"));
            QCOMPARE(wp::fieldText(w.editor()->wpDocument(), kDE), QStringLiteral("52"));
            // The slip counts in no average.
            w.DurchschnittsLabelAuffrischen();
            QCOMPARE(w.Durchschnittstext(), QString());
            presenter().clear();
            const QString datei = fall.endsWith(QLatin1String("Datei")) ? ordner.file(QStringLiteral("zeugnis.rtf")) : pdf;
            // The printer is chosen only for a card that may leave; on a machine without
            // one, being told so shows the card got that far.
            const bool drucker = !QPrinterInfo::availablePrinters().isEmpty();
            const auto ausgeben = [&](bool darf) {
                if (fall.endsWith(QLatin1String("drucken"))) {
                    if (darf && drucker)
                        presenter().answerPrinterFile(datei);
                    const bool ok = w.ZeugnisDrucken();
                    if (darf && !drucker)
                        return presenter().last().instruction == QLatin1String("Kein Drucker installiert");
                    return ok;
                }
                return w.SpeichernAls(datei);
            };
            QVERIFY(!ausgeben(false));
            QVERIFY(!QFile::exists(datei));
            QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnis nicht ausgegeben"));
            QVERIFY2(gesagt(), qPrintable(presenter().last().content));
            QVERIFY(presenter().shown(Shown::Printer).isEmpty());
            // The teacher lands on the grade, marked to be typed over.
            QCOMPARE(w.editor()->textCursor().selectedText(), QStringLiteral("52"));
            QTest::keyClicks(w.editor(), QStringLiteral("2"));
            w.DurchschnittsLabelAuffrischen();
            QVERIFY(w.Durchschnittstext().startsWith(QStringLiteral("\u00D8=")));
            QVERIFY(w.SaveZeugnis());
            QVERIFY(ausgeben(true));
            QVERIFY(QFile::exists(datei) || !drucker);
            return;
        }

        const auto zeilenFuerDatei = [&](QString *fehler) {
            TZeugnisdateiNeu datei;
            TZeugnisdateiAuswahl auswahl;
            auswahl.Schuljahr = QStringLiteral("2024/2025");
            auswahl.Halbjahr = 1;
            auswahl.Klasse = QStringLiteral("<Alle>");
            return datei.TabelleSchreiben(f.s.db(), auswahl, fehler);
        };
        // Once with the slip, once mended; true when the card left.
        const auto ausgeben = [&](QString *fehler) -> bool {
            QFile::remove(pdf);
            presenter().clear();
            if (fall == QLatin1String("Vorschau")) {
                TfrmPreviewZeugnis v;
                const QByteArray daten = TZeugnisRepository(f.s.db()).loadDocumentData(f.zAnna);
                const bool ok = v.Laden(QStringLiteral("Albers, Anna"), QString(), QString::fromUtf8(daten), QString());
                *fehler = presenter().messageCount() == 0 ? QString() : presenter().last().content;
                return ok && !v.findChild<wp::Editor *>()->wpDocument().isEmpty();
            }
            if (fall == QLatin1String("Zeugnisdatei"))
                return zeilenFuerDatei(fehler) == 1;
            if (fall == QLatin1String("Austauschdatei")) {
                TDatenaustauschExport ex(f.s.db());
                ex.FKlasse = QStringLiteral("<Alle>");
                ex.FSchuljahr = QStringLiteral("2024/2025");
                ex.FSJ = 2024;
                ex.FHJ = 1;
                ex.Teile.Zeugnisse = true;
                const bool geschrieben = ex.WriteExchangeFile(ordner.file(QStringLiteral("x.kvdat")), QStringLiteral("k"));
                *fehler = ex.Protokoll.filter(QStringLiteral("nicht weitergegeben")).join(QLatin1Char('\n'));
                return geschrieben && fehler->isEmpty() &&
                       !ex.Protokoll.filter(QStringLiteral("Zeugnis: 2024/2025-1 Albers, Anna")).isEmpty();
            }
            TfrmPrintZeugnis w(f.s.db());
            w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("3a"), -1, QString());
            if (fall == QStringLiteral("Alle Zeugnisse des Sch\u00FClers")) {
                presenter().answerFile(pdf);
                const bool ok = w.PDFAlleZeugnisseSchueler(f.anna);
                *fehler = presenter().messageCount() == 0 ? QString() : presenter().last().content;
                return ok;
            }
            QList<TDruckErgebnis> erg;
            if (fall == QLatin1String("Druckfenster drucken")) {
                presenter().answerPrinterFile(pdf);
                erg = w.btPrintClick();
            } else {
                presenter().answerFile(pdf);
                erg = w.btPDFClick();
            }
            if (erg.size() != 1)
                return false;
            *fehler = erg.first().Fehler;
            // The summary names the pupil.
            if (!erg.first().OK && !presenter().last().content.contains(QLatin1String("Albers, Anna")))
                *fehler += QStringLiteral(" (ohne Namen)");
            return erg.first().OK;
        };
        f.setzeKarte(f.zAnna, karte(QStringLiteral("52")));
        QString fehler;
        QVERIFY(!ausgeben(&fehler));
        QVERIFY2(genannt(fehler) && !fehler.contains(QLatin1String("ohne Namen")), qPrintable(fehler));
        if (fall != QLatin1String("Zeugnisdatei") && fall != QLatin1String("Vorschau") && fall != QLatin1String("Austauschdatei"))
            QVERIFY(!QFile::exists(pdf) || !runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QLatin1String("52")));
        // Points on her card of grades 1 to 6 stop it too.
        f.setzeKarte(f.zAnna, karte(QStringLiteral("13")));
        QVERIFY(!ausgeben(&fehler));
        QVERIFY2(fehler.contains(QLatin1String("\"13\"")) || fehler.contains(QLatin1String("&quot;13&quot;")),
                 qPrintable(fehler));
        f.setzeKarte(f.zAnna, karte(QStringLiteral("2")));
        QVERIFY2(ausgeben(&fehler), qPrintable(fehler));
        if (fall != QLatin1String("Zeugnisdatei") && fall != QLatin1String("Vorschau") && fall != QLatin1String("Austauschdatei"))
            QVERIFY(QFile::exists(pdf));
    }

    // A card leaves as pages only through the print rules, which refuse a slip: every
    // file that lays out a card's pages for print, PDF or preview merges it with them
    // and stops when they refuse the card.
    void kartenHinausNurGeprueft()
    {
        const QString src = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
        static const QRegularExpression seiten(QStringLiteral("\\bZeugnis(Druck)?[Ss]eiten\\s*\\("));
        static const QRegularExpression geprueft(QStringLiteral("DruckregelnAnwenden\\([^;]*abgelehnt\\)\\s*<\\s*0"));
        QStringList wege;
        for (QDirIterator it(src, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString datei = it.next();
            const QString name = QDir(src).relativeFilePath(datei);
            if (name == QLatin1String("reportcards/ZLDruckregeln.cpp"))
                continue;
            QFile f(datei);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            if (!seiten.match(text).hasMatch())
                continue;
            wege << name;
            QVERIFY2(geprueft.match(text).hasMatch(), qPrintable(name));
        }
        // The window, the preview and the print window: found, not listed.
        QVERIFY2(wege.size() >= 3, qPrintable(wege.join(QLatin1Char(' '))));
    }

    // The grade collection's rows are written through the repository alone, so its
    // check stands on every road; the two writers beside it are named with their proof.
    void nurDurchDasRepository()
    {
        const QString src = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
        static const QRegularExpression schreibt(
            QStringLiteral("(INSERT\\s+INTO|UPDATE)\\s+[\\\\\"]*Notensammlung\\b"), QRegularExpression::CaseInsensitiveOption);
        QStringList schreiber;
        for (QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString datei = it.next();
            QFile f(datei);
            QVERIFY(f.open(QIODevice::ReadOnly));
            if (schreibt.match(QString::fromUtf8(f.readAll())).hasMatch())
                schreiber << QDir(src).relativeFilePath(datei);
        }
        schreiber.sort();
        QCOMPARE(schreiber, QStringList({QStringLiteral("core/Data.cpp"), QStringLiteral("core/ZLMusterdaten.cpp"),
                                         QStringLiteral("exchange/ZLZeugnisdatenExport.cpp"),
                                         QStringLiteral("grades/ZLNotensammlung.cpp")}));
        // The report-card file export writes the grade-book file it makes, not the school.
        QFile exportDatei(src + QStringLiteral("/exchange/ZLZeugnisdatenExport.cpp"));
        QVERIFY(exportDatei.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(exportDatei.readAll());
        QVERIFY(text.contains(QLatin1String("INSERT INTO Notensammlung (SID,")));
        QVERIFY(text.contains(QLatin1String("nb.exec(sql")));
        // The upgrade step that holds one entry per key moves a second entry to a code of
        // its own and trims the codes that are left; it writes the code alone, never a grade.
        QFile upgrade(src + QStringLiteral("/core/Data.cpp"));
        QVERIFY(upgrade.open(QIODevice::ReadOnly));
        const QString upgradeText = QString::fromUtf8(upgrade.readAll());
        QCOMPARE(upgradeText.count(QRegularExpression(QStringLiteral("(INSERT\\s+INTO|UPDATE)\\s+Notensammlung\\b"))), 2);
        QVERIFY(upgradeText.contains(QLatin1String("\"UPDATE Notensammlung SET FachKZ = :KZ WHERE ID = :ID\"")));
        QVERIFY(upgradeText.contains(
            QLatin1String("\"UPDATE Notensammlung SET FachKZ = TRIM(FachKZ) WHERE FachKZ <> TRIM(FachKZ)\"")));
    }

    // A card's document reaches the school only through the repository's checked
    // write; every other writer of it is named, with the text of its own file that
    // shows why its cards carry no grade the scale does not know.
    void kartenNurDurchDieSchicht()
    {
        const QString src = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
        static const QRegularExpression sql(
            QStringLiteral("(UPDATE|INSERT\\s+INTO)\\s+[\\\\\"]*Zeugnisse\\b[^;]{0,1000}?\\bZeugnisdaten\\b"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression ungeprueft(QStringLiteral("\\b(ZeugnisSchreiben|SetZeugnisKVZFromString)\\s*\\("));
        const QMap<QString, QStringList> belege = {
            // The repository: the write after the grades are checked.
            {QStringLiteral("reportcards/ZLZeugnisDokument.cpp"),
             {QStringLiteral("if (ZeugnisNotenPruefen(*FSkala, kartenSkala, daten, gelesen, QString(), 0, 0).isEmpty())\n"
                             "        return ZeugnisSchreiben(FDB, zid, gelesen, daten, kopfSpalten, ersetzen);")}},
            // The guarded write the repository calls, and its unguarded sibling, which nothing calls.
            {QStringLiteral("core/DataRecords.cpp"),
             {QStringLiteral("TKartenSchreibErgebnis ZeugnisSchreiben(db::Connection &c, int zid"),
              QStringLiteral("int SetZeugnisKVZFromString(db::Connection &c, int zid")}},
            // A card given to another pupil: its document is written back as it was read.
            {QStringLiteral("app/fmainCommands.cpp"), {QStringLiteral("ZeugnisSchreiben(*c, zid, karte->value(0).toByteArray(), karte->value(0).toByteArray(),")}},
            // The older version's class file: the school's own archive, its grades as that program printed them.
            {QStringLiteral("exchange/ZLDatenImportKV4.cpp"),
             {QStringLiteral("school's own older program kept and printed: they come in as given there")}},
            // A card from a report-card file: its grades are checked before it is written over the card here.
            {QStringLiteral("exchange/ZLZeugnisdatei.cpp"),
             {QStringLiteral("const QStringList unbekannt = ZeugnisNotenPruefen("),
              QStringLiteral("throw TNoteUnbekannt(unbekannt.join(QLatin1Char(' ')));")}},
            // The pupil's master data and his absences, counted in whole numbers, into his cards.
            {QStringLiteral("records/fSchuelerdatenInZeugnis.cpp"),
             {QStringLiteral("auto n = [](int v) { return QString::number(v); };")}},
            // A new card: its grades come from the grade collection, which leaves out unknown ones.
            {QStringLiteral("reportcards/fZeugnisseAnlegen.cpp"),
             {QStringLiteral("NotensammlungEinfuegen(c, doc, sid, d.Schuljahr, d.Halbjahr, &erg.NotenAbgelehnt)")}},
            // The sample school's cards: made so, then ticked, given their class or copied.
            {QStringLiteral("reportcards/ZLMusterZeugnisse.cpp"),
             {QStringLiteral("const TAnlegeErgebnis karte = ZeugnisAnlegen(c, d, v, k.sid);"),
              QStringLiteral("{QStringLiteral(\"D\"), karte->value(0).toByteArray()}")}},
            // The stand-in cards of a large sample school: no field at all.
            {QStringLiteral("core/ZLMusterdaten.cpp"),
             {QStringLiteral("QByteArray(\"<!KV-Dokument>\").append(QByteArray(qMax(0, g.Zeugnisbytes - 14), 'x'))")}},
        };
        QStringList schreiber;
        for (QDirIterator it(src, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString datei = it.next();
            QFile f(datei);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            if (!sql.match(text).hasMatch() && !ungeprueft.match(text).hasMatch())
                continue;
            const QString name = QDir(src).relativeFilePath(datei);
            schreiber << name;
            for (const QString &beleg : belege.value(name))
                QVERIFY2(text.contains(beleg), qPrintable(name + QStringLiteral(": ") + beleg));
            // Master data and absences only: no subject's grade.
            if (name == QLatin1String("records/fSchuelerdatenInZeugnis.cpp"))
                QVERIFY(!text.contains(QLatin1String("Note_")));
        }
        schreiber.sort();
        QCOMPARE(schreiber, belege.keys());
    }

    // A card's scale is what it says of itself (school form and level), never its
    // values, on every road that reads one: the average the grade table writes on
    // saving, the grades in words in the class PDF, the grade table's colours and jump
    // marks, the conference overview's averages and column means.
    void skalaJederWeg_data() { addEngineRows(); }
    void skalaJederWeg()
    {
        KV_ENGINE_ROW();
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        f.s.db().exec(QStringLiteral("DELETE FROM Zeugnisse"));
        gZeugnisnoten->DNotenFormat = 1;
        gZeugnisnoten->DNotenBerechnungsmethode = 0;
        const QStringList faecher = {QStringLiteral("DE"), QStringLiteral("MA"), QStringLiteral("EN"),
                                     QStringLiteral("KU"), QStringLiteral("MU"), QStringLiteral("SP")};
        struct Fall {
            const char *name, *form;
            int stufe;
            const char *noten; // DE to SP; SP is typed into the grade table
            const char *vorform;
            int vorstufe;
            const char *vornote; // DE of the half-year before
            const char *schnitt;
            const char *gedruckt; // with grades in words
            const char *farben;   // g lime, y yellow, o orange, r red
            bool sprung;          // DE against the half-year before
            const char *mittel;   // the overview's mean of DE over both half-years
        };
        // The vocational school said once that it writes 1 to 6 at 11 and 12.
        QVERIFY(SkalaSagen(QStringLiteral("BBS"), 12, TSkala::Noten));
        QVERIFY(SkalaSagen(QStringLiteral("BBS"), 11, TSkala::Noten));
        const Fall faelle[] = {
            // the card of the review: points read as points, never as "ungenügend"
            {"Punkte", "GYM SEK II", 12, "9,8,10,6,5,4", "GYM SEK II", 12, "11", "7,0", "9|8|10|6|5|4", "yygyyo", false,
             "10,0"},
            // a weak pupil: 2 points is no "gut", and falls from a 1-6 card's 2
            {"Schwach", "GY", 11, "2,6,12,11,10,13", "GY", 10, "2", "9,0", "2|6|12|11|10|13", "rygggg", true, "3,5"},
            {"Mittelstufe", "GY", 8, "2,3,1,2-,4,3", "GY", 7, "2", "2,5", "gut|befriedigend|sehr gut|gut|ausreichend|befriedigend",
             "gyggyy", false, "2,0"},
            // the same values on a primary card are grades, points through the table
            {"Grundschule", "GS", 4, "3,3,2,6,5,4", "GS", 3, "4", "3,8",
             "befriedigend|befriedigend|gut|ungen\u00FCgend|mangelhaft|ausreichend", "yygrry", false, "3,5"},
            // a class promoted into 11 that kept its lower secondary form reads points
            {"Aufsteiger", "GYM SEK I", 11, "2,6,12,11,10,13", "GYM SEK I", 10, "2", "9,0", "2|6|12|11|10|13", "rygggg",
             true, "3,5"},
            {"Abendschule", "Abend-GYM", 0, "1,5,3,2,1,4", "Abend-GYM", 0, "12", "2,7", "1|5|3|2|1|4", "ryrrro", true,
             "6,5"},
            {"Berufsschule", "BBS", 12, "1,2,3,4,5,6", "BBS", 11, "5", "3,5",
             "sehr gut|gut|befriedigend|ausreichend|mangelhaft|ungen\u00FCgend", "ggyyrr", true, "3,0"},
        };
        const auto dokument = [&](const QStringList &noten) {
            QList<QPair<QString, QString>> felder;
            for (int i = 0; i < faecher.size(); ++i)
                felder.append({QStringLiteral("Note_") + faecher.at(i) + QStringLiteral("@zeugnis"), noten.value(i)});
            felder.append({QStringLiteral("Notendurchschnitt@zeugnis"), QString()});
            return karteMit(felder);
        };
        const auto einfuegen = [&](int sid, const QString &name, const QString &schuljahr, int hj, const QString &form,
                                   int stufe, const QByteArray &daten) {
            return int(f.s.db().insert(
                QStringLiteral("INSERT INTO Zeugnisse (GUID, SchuelerID, Name, Vorname, Geburtsdatum, Klasse, Schuljahr, SJ, "
                               "Halbjahr, Stufe, Schulform, Formulartyp, Formular, Zeugnisdaten, Ausstellungsdatum) VALUES "
                               "(:G, :P, :N, 'Kim', :GEB, 'K1', :SJ, :J, :HJ, :ST, :SF, 'KVZ', 'Test.kvz', :D, :A)"),
                {{QStringLiteral("G"), QUuid::createUuid().toString().toUpper()},
                 {QStringLiteral("P"), sid},
                 {QStringLiteral("N"), name},
                 {QStringLiteral("GEB"), QDate(2008, 3, 1)},
                 {QStringLiteral("SJ"), schuljahr},
                 {QStringLiteral("J"), schuljahr.left(4).toInt()},
                 {QStringLiteral("HJ"), hj},
                 {QStringLiteral("ST"), stufe},
                 {QStringLiteral("SF"), form},
                 {QStringLiteral("D"), daten},
                 {QStringLiteral("A"), QDate(2025, 1, 31)}}));
        };
        QHash<QString, int> zid, sid;
        for (const Fall &fall : faelle) {
            const QString name = QString::fromLatin1(fall.name);
            sid[name] = f.s.pupil(name, QStringLiteral("Kim"), QStringLiteral("K1"), {{QStringLiteral("Geburtsdatum"), QDate(2008, 3, 1)}});
            QStringList noten = QString::fromUtf8(fall.noten).split(QLatin1Char(','));
            noten.last().clear();
            zid[name] = einfuegen(sid[name], name, QStringLiteral("2024/2025"), 1, QString::fromUtf8(fall.form), fall.stufe,
                                  dokument(noten));
            einfuegen(sid[name], name, QStringLiteral("2023/2024"), 2, QString::fromUtf8(fall.vorform), fall.vorstufe,
                      dokument({QString::fromLatin1(fall.vornote)}));
        }

        // The grade table: SP typed in, saved with each card's average; colours and jumps.
        UserSettings.DNotenImFormular = true;
        UserSettings.Zensurentabelle = faecher.join(QLatin1Char(','));
        UserSettings.ZTBVorzensur = true;
        UserSettings.ZTBZensurensprung = true;
        UserSettings.ZTBNotenstufenFarbe = true;
        {
            TfrmZensurentabelle w(f.s.db());
            QVERIFY(w.Vorbereiten(QStringLiteral("K1")));
            TZensurentabelle &t = w.Tabelle();
            ui::StringGridModel *m = w.Grid()->grid();
            const int sp = TZensurentabelle::ErsteSchluesselSpalte + 5;
            for (const Fall &fall : faelle) {
                int row = -1;
                for (int r = 1; r < m->gridRows(); ++r)
                    if (t.ZeugnisID(r) == zid.value(QString::fromLatin1(fall.name)))
                        row = r;
                QVERIFY(row > 0);
                QVERIFY(m->setData(m->cellIndex(row, sp), QString::fromUtf8(fall.noten).section(QLatin1Char(','), 5)));
                QString farben;
                for (int i = 0; i < faecher.size(); ++i) {
                    const QColor c = m->data(m->cellIndex(row, TZensurentabelle::ErsteSchluesselSpalte + i),
                                             Qt::BackgroundRole).value<QColor>();
                    // The jump mark paints over DE's level.
                    if (i == 0 && c == kZensurensprungFarbe) {
                        farben += QLatin1Char('s');
                        continue;
                    }
                    farben += c == QColor(0x00, 0xFF, 0x00) ? QLatin1Char('g')
                              : c == QColor(0xFF, 0xFF, 0x00) ? QLatin1Char('y')
                              : c == QColor(0xF5, 0xB9, 0x67) ? QLatin1Char('o')
                              : c == QColor(0xFF, 0x00, 0x00) ? QLatin1Char('r')
                                                              : QLatin1Char('?');
                }
                QString erwartet = QString::fromLatin1(fall.farben);
                if (fall.sprung)
                    erwartet[0] = QLatin1Char('s');
                QVERIFY2(farben == erwartet, fall.name);
            }
            const TZensurenSpeicherErgebnis erg = t.Speichern(-1, QStringLiteral("D"), {});
            QVERIFY2(erg.Fehler.isEmpty(), qPrintable(erg.Fehler.join(QLatin1Char('\n'))));
            QCOMPARE(erg.Gespeichert, int(std::size(faelle)));
        }
        for (const Fall &fall : faelle)
            QVERIFY2(feld(f.s.db(), zid.value(QString::fromLatin1(fall.name)), QStringLiteral("Notendurchschnitt@zeugnis")) ==
                         QString::fromLatin1(fall.schnitt),
                     fall.name);

        // The conference overview: the card's average, and DE's mean over both half-years.
        for (const Fall &fall : faelle) {
            ui::StringGridModel g;
            TZensurenuebersicht u(f.s.db(), &g);
            u.SetHalbjahr(QStringLiteral("2024/2025"), 1);
            QString fehler;
            QVERIFY2(u.Laden(sid.value(QString::fromLatin1(fall.name)), faecher.join(QLatin1Char(',')), false, &fehler),
                     qPrintable(fehler));
            const int aktuell = u.ZeileVonZID(zid.value(QString::fromLatin1(fall.name)));
            QVERIFY2(g.cell(aktuell, u.ErsteDurchschnittsSpalte()) == QString::fromLatin1(fall.schnitt), fall.name);
            const QString mittel = g.cell(g.gridRows() - 1, TZensurenuebersicht::ErsteSchluesselSpalte);
            QVERIFY2(mittel == QString::fromLatin1(fall.mittel),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(fall.name), mittel)));
        }

        // The class PDF with grades in words: each card on its own scale.
        CaseFolder ordner;
        const QString pdf = ordner.file(QStringLiteral("klasse.pdf"));
        DatabaseSettings.NotenAlsText = true;
        const auto zurueck = qScopeGuard([] { DatabaseSettings.NotenAlsText = false; });
        TfrmPrintZeugnis w(f.s.db());
        w.Vorbereiten(QStringLiteral("2024/2025"), 1, QStringLiteral("K1"), -1, QString());
        presenter().answerFile(pdf);
        const QList<TDruckErgebnis> erg = w.btPDFClick();
        QCOMPARE(erg.size(), int(std::size(faelle)));
        // The school said its scale for the vocational cards: no doubt is left to say.
        for (const auto &m : presenter().shown())
            QVERIFY2(!m.content.contains(QStringLiteral("nicht bekannt")), qPrintable(m.content));
        QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        text = QLatin1Char('|') + text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral("|"));
        for (const Fall &fall : faelle) {
            const QString gedruckt = QString::fromUtf8(fall.gedruckt).replace(QLatin1Char(' '), QLatin1Char('|')) +
                                     QLatin1Char('|') + QString::fromLatin1(fall.schnitt);
            QVERIFY2(text.contains(QLatin1Char('|') + gedruckt + QLatin1Char('|')), qPrintable(gedruckt + QStringLiteral(" in ") + text));
        }
    }

    // A form and level the program cannot place reads the scale the school says of it,
    // once, where the doubt is shown (the grade table's label); until it has said,
    // nothing is refused for its scale, nothing counts and grades print as typed, with
    // no word. The table: form x level x value, before and after the school said, on
    // the rule every writer asks and on the print rule every road to paper passes.
    void skalaDerSchule_data() { addEngineRows(); }
    void skalaDerSchule()
    {
        KV_ENGINE_ROW();
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        f.s.db().exec(QStringLiteral("DELETE FROM Zeugnisse"));
        const QString ungueltig = QStringLiteral("<abgelehnt>");
        struct Wert {
            const char *wert, *vorher, *nachher; // printed with words on; "<abgelehnt>": refused
        };
        struct Fall {
            const char *name, *form;
            int stufe;
            int antwort; // the answer to the label's question; 0: none is asked (placed)
            QList<Wert> werte;
        };
        const QList<Fall> faelle = {
            // the vocational school's own 1-6 card: its words once it has said so
            {"Albers", "BBS", 12, 1, {{"13", "13", "<abgelehnt>"}, {"2-", "2", "gut"}, {"2", "2", "gut"}}},
            // a vocational grammar school's upper stage writes points
            {"Brandt", "BG", 11, 2, {{"13", "13", "13"}, {"2-", "2", "<abgelehnt>"}, {"2", "2", "2"}}},
            // a school that has not said yet: nothing refused, nothing in words
            {"Claus", "fgy", 13, 3, {{"13", "13", "13"}, {"2-", "2", "2"}, {"2", "2", "2"}}},
            // placed by the program: never asked
            {"Dorn", "GY", 12, 0, {{"13", "13", "13"}, {"2-", "<abgelehnt>", "<abgelehnt>"}, {"2", "2", "2"}}},
            {"Ernst", "BBS", 10, 0, {{"13", "<abgelehnt>", "<abgelehnt>"}, {"2-", "gut", "gut"}, {"2", "gut", "gut"}}},
        };
        QHash<QString, int> zid;
        for (const Fall &fall : faelle) {
            const int sid = f.s.pupil(QLatin1String(fall.name), QStringLiteral("Kim"), QStringLiteral("3a"),
                                      {{QStringLiteral("Geburtsdatum"), QDate(2007, 3, 1)}});
            zid[QLatin1String(fall.name)] = f.karteVon(sid, karte(QStringLiteral("2")));
            f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Schulform = :F, Stufe = :S WHERE ID = :Z"),
                          {{QStringLiteral("F"), QLatin1String(fall.form)},
                           {QStringLiteral("S"), fall.stufe},
                           {QStringLiteral("Z"), zid.value(QLatin1String(fall.name))}});
        }
        const TNotenskala skala = TNotenskala::derSchule(f.s.db());
        const auto pruefen = [&](bool gesagt) {
            for (const Fall &fall : faelle) {
                const TSkala karte = SkalaDerKarte(f.s.db(), zid.value(QLatin1String(fall.name)));
                TDruckregeln regeln;
                regeln.NotenAlsText = true;
                regeln.Notenkuerzel = QHash<QString, QString>{};
                regeln.Skala = karte;
                for (const Wert &w : fall.werte) {
                    const QString wert = QLatin1String(w.wert);
                    const QString gedruckt = !skala.kennt(QStringLiteral("DE"), wert, karte)
                                                 ? ungueltig
                                                 : DruckregelText(kDE, wert, regeln).value_or(wert);
                    const QString erwartet = QString::fromUtf8(gesagt ? w.nachher : w.vorher);
                    QVERIFY2(gedruckt == erwartet, qPrintable(QStringLiteral("%1 %2 %3 \"%4\" %5: %6, erwartet %7")
                                                                  .arg(QLatin1String(fall.name), QLatin1String(fall.form))
                                                                  .arg(fall.stufe)
                                                                  .arg(wert, gesagt ? QStringLiteral("nachher")
                                                                                    : QStringLiteral("vorher"),
                                                                       gedruckt, erwartet)));
                    // Nothing counts on a scale the school has not said.
                    if (karte == TSkala::Offen)
                        QVERIFY(!TNotenleser(karte).wert(wert).has_value());
                }
            }
        };
        pruefen(false);
        // Typed before the school said its scale: the answer names what does not fit
        // it, of that form and level only.
        for (const char *name : {"Albers", "Claus", "Ernst"})
            f.setzeKarte(zid.value(QLatin1String(name)), karte(QStringLiteral("13")));

        // The grade table shows the doubt of the three open cards, and asks where it shows it.
        UserSettings.Zensurentabelle = QStringLiteral("DE");
        TfrmZensurentabelle w(f.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
        auto *label = w.findChild<QLabel *>(QStringLiteral("lbSkala"));
        QVERIFY(label && !label->isHidden());
        // The label renders its link, as the program's own rich text.
        label->ensurePolished();
        QCOMPARE(label->textFormat(), Qt::RichText);
        for (const Fall &fall : faelle)
            QCOMPARE(label->text().contains(QStringLiteral("Schulform &quot;%1&quot; ist in Stufe %2")
                                                .arg(QLatin1String(fall.form))
                                                .arg(fall.stufe)),
                     fall.antwort != 0);
        for (const Fall &fall : faelle)
            if (fall.antwort)
                presenter().answerButton(fall.antwort);
        w.SkalaFestlegen();
        QCOMPARE(presenter().pendingAnswers(), 0);
        const QStringList fragen = presenter().instructions();
        QCOMPARE(fragen.count(QStringLiteral("Welche Notenskala gilt?")), 3);
        QCOMPARE(fragen.count(QStringLiteral("Noten passen nicht zur Notenskala")), 1);
        const Shown fremd = presenter().shown(Shown::Message).at(fragen.indexOf(QStringLiteral("Noten passen nicht zur Notenskala")));
        QVERIFY2(fremd.content.contains(QStringLiteral("Noten von 1 bis 6")) &&
                     fremd.content.contains(QStringLiteral("Albers, Kim DE \u201E13\u201C")) &&
                     !fremd.content.contains(QLatin1String("Claus")) && !fremd.content.contains(QLatin1String("Ernst")),
                 qPrintable(fremd.content));
        pruefen(true);
        // Kept per form and level: the same form at another level is still open; the
        // one still unsaid stays on the label.
        QCOMPARE(SkalaGesagt(f.s.db(), QStringLiteral(" bbs "), 12), std::optional<TSkala>(TSkala::Noten));
        QCOMPARE(SkalaGesagt(f.s.db(), QStringLiteral("BBS"), 11), std::nullopt);
        QCOMPARE(SkalaDerKarte(f.s.db(), QStringLiteral("BBS"), 11), TSkala::Offen);
        QVERIFY(!label->isHidden());
        QVERIFY(label->text().contains(QLatin1String("FGY"), Qt::CaseInsensitive) &&
                !label->text().contains(QLatin1String("BBS")));

        // A "13" stored on the vocational card before the school said 1 to 6 shows dark
        // red, and prints with the lists' mark beside it; the same on the open card prints as typed.
        f.setzeKarte(zid.value(QStringLiteral("Albers")), karte(QStringLiteral("13")));
        f.setzeKarte(zid.value(QStringLiteral("Claus")), karte(QStringLiteral("13")));
        QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
        const TZensurentabelle &t = w.Tabelle();
        ui::StringGridModel *m = w.Grid()->grid();
        QHash<int, QString> gedruckt;
        for (int row = 1; row < m->gridRows(); ++row)
            if (t.IstAktuell(row))
                gedruckt.insert(t.ZeugnisID(row), m->displayText(row, TZensurentabelle::ErsteSchluesselSpalte, true));
        QCOMPARE(gedruckt.value(zid.value(QStringLiteral("Albers"))), QStringLiteral("13 (?)"));
        QCOMPARE(gedruckt.value(zid.value(QStringLiteral("Claus"))), QStringLiteral("13"));
        QCOMPARE(gedruckt.value(zid.value(QStringLiteral("Brandt"))), QStringLiteral("2"));
    }

    // Every place that turns a grade into text or a number reads the card's scale:
    // 0 points shows as the grade it is (and counts in the column mean), a "0" on a
    // card of grades 1 to 6 holds a place and shows empty; a points card's 6 is no
    // "ungenügend" in the report-card file's preview; "13" on a 1-6 card shows as
    // refused in the grade table. The lists are the rows of tst_previewfr.
    void jederOrtZeigt_data()
    {
        addEngineRows({QStringLiteral("Konferenz\u00FCbersicht"), QStringLiteral("Schulempfehlung"),
                       QStringLiteral("Zeugnisdatei Vorschau"), QStringLiteral("Zensurentabelle Farbe")});
    }
    void jederOrtZeigt()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        // Anna in the upper secondary, two cards of points; Ben on a primary card with "0".
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Schulform = 'GYM SEK II', Stufe = 12 WHERE ID = :Z"),
                      {{QStringLiteral("Z"), f.zAnna}});
        f.setzeKarte(f.zAnna, karte(QStringLiteral("0")));
        const int vorher = f.karteVon(f.anna, karte(QStringLiteral("6")));
        f.s.db().exec(QStringLiteral("UPDATE Zeugnisse SET Schulform = 'GYM SEK II', Stufe = 11, Schuljahr = '2023/2024', "
                                     "SJ = 2023, Halbjahr = 2 WHERE ID = :Z"),
                      {{QStringLiteral("Z"), vorher}});
        f.karteVon(f.ben, karte(QStringLiteral("0")));
        if (fall == QStringLiteral("Konferenz\u00FCbersicht")) {
            gZeugnisnoten->DNotenFormat = 1;
            const auto spalte = [&](int sid) {
                ui::StringGridModel g;
                TZensurenuebersicht u(f.s.db(), &g);
                u.SetHalbjahr(QStringLiteral("2024/2025"), 1);
                QString fehler;
                [&] { QVERIFY2(u.Laden(sid, QStringLiteral("DE"), false, &fehler), qPrintable(fehler)); }();
                QStringList zellen;
                for (int row = 1; row < g.gridRows(); ++row)
                    zellen << g.cell(row, TZensurenuebersicht::ErsteSchluesselSpalte);
                return zellen;
            };
            // The current card first, then the column mean: 0 points is a grade.
            QCOMPARE(spalte(f.anna), (QStringList{QStringLiteral("0"), QStringLiteral("6"), QStringLiteral("3,0")}));
            QCOMPARE(spalte(f.ben), (QStringList{QString(), QString()}));
        } else if (fall == QLatin1String("Schulempfehlung")) {
            ui::StringGridModel g;
            TSLEZensuren z(&g);
            QString fehler;
            QVERIFY2(z.Laden(f.s.db(), f.anna, 0, &fehler), qPrintable(fehler));
            const int de = TSLEZensuren::ErsteFachSpalte + int(TSLEZensuren::Spalten.indexOf(QStringLiteral("DE")));
            QVERIFY(de >= TSLEZensuren::ErsteFachSpalte);
            QStringList zellen{g.cell(1, de), g.cell(2, de)};
            zellen.sort();
            QCOMPARE(zellen, (QStringList{QStringLiteral("0"), QStringLiteral("6")}));
            ui::StringGridModel g2;
            TSLEZensuren z2(&g2);
            QVERIFY2(z2.Laden(f.s.db(), f.ben, 0, &fehler), qPrintable(fehler));
            QCOMPARE(g2.cell(1, de), QString());
        } else if (fall == QLatin1String("Zeugnisdatei Vorschau")) {
            // Grades in words: the points card's 6 stays 6, the primary card's 6 is "ungenügend".
            DatabaseSettings.NotenAlsText = true;
            const auto zurueck = qScopeGuard([] { DatabaseSettings.NotenAlsText = false; });
            for (const auto &[form, stufe, gezeigt] :
                 {std::tuple{"GYM SEK II", 12, "6"}, std::tuple{"GYM SEK I", 11, "6"},
                  std::tuple{"GS", 3, "ungen\u00FCgend"}}) {
                QSqlRecord r;
                for (const char *name : {"ZG_Zeile", "ZG_Zeugnisdaten", "ZG_Schulform", "ZG_Stufe"})
                    r.append(QSqlField(QLatin1String(name)));
                r.setValue(QStringLiteral("ZG_Zeile"), QStringLiteral("1"));
                r.setValue(QStringLiteral("ZG_Zeugnisdaten"), karte(QStringLiteral("6")));
                r.setValue(QStringLiteral("ZG_Schulform"), QLatin1String(form));
                r.setValue(QStringLiteral("ZG_Stufe"), stufe);
                QString text;
                presenter().answerDialog([&](QDialog *d) {
                    if (auto *v = qobject_cast<TfrmPreviewZeugnis *>(d))
                        text = wp::fieldText(v->editor()->wpDocument(), kDE).value_or(QStringLiteral("<fehlt>"));
                    return 0;
                });
                QVERIFY(ZeugnisVorschau(nullptr, {r}, QStringLiteral("1")));
                QVERIFY2(text == QString::fromUtf8(gezeigt), qPrintable(QLatin1String(form) + QStringLiteral(": ") + text));
            }
        } else {
            TNotenzellenFarben regeln;
            const auto farbe = [&](const QString &note, TSkala skala) {
                ui::StringGridModel::Colors c;
                NotenzelleFaerben({note, skala}, {}, false, regeln, c);
                return c.background;
            };
            QCOMPARE(farbe(QStringLiteral("13"), TSkala::Noten), kNoteAbgelehntFarbe);
            QCOMPARE(farbe(QStringLiteral("1 2"), TSkala::Noten), kNoteAbgelehntFarbe);
            QCOMPARE(farbe(QStringLiteral("2-"), TSkala::Punkte), kNoteAbgelehntFarbe);
            QCOMPARE(farbe(QStringLiteral("13"), TSkala::Punkte), QColor(0x00, 0xFF, 0x00));
            QCOMPARE(farbe(QStringLiteral("1"), TSkala::Noten), QColor(0x00, 0xFF, 0x00));
        }
    }

    // The sample school is the other writer: every grade it gathers is on the scale.
    void musterschuleKenntNurNoten_data() { addEngineRows(); }
    void musterschuleKenntNurNoten()
    {
        KV_PUPILS_DB(s);
        FillMusterschule(s.db(), TMusterschuleGroesse{});
        const TNotenskala skala = TNotenskala::derSchule(s.db());
        int zeilen = 0;
        for (db::Rows q = s.db().query(QStringLiteral("SELECT FachKZ, Note, SchuelerID, SJ, HJ FROM Notensammlung"));
             q.next(); ++zeilen)
            QVERIFY2(skala.kennt(q.value(0).toString(), q.value(1).toString(),
                                 SkalaDerNotensammlung(s.db(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt())),
                     qPrintable(q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString()));
        QVERIFY(zeilen > 0);
    }
};

KV_TEST_MAIN(TestNotenskala)
#include "tst_notenskala.moc"
