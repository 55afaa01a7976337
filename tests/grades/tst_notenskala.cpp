// Only grades reach a card: the school's grade scale, and every road that writes
// a grade into the grade collection or hands one from it to a card refuses a
// grade the scale does not know ("43" typed after the "4" already there), says
// which and where, and writes none of it.

#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "grades/ZLNotensammlung.h"
#include "grades/ZLNotensammlungZeugnis.h"
#include "grades/fImportNotensammlungEinzelnoten.h"
#include "grades/fNotensammlung.h"
#include "grades/fNotensammlungInZeugnisse.h"
#include "grades/fZeugnisseInNotensammlung.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLNotenskala.h"
#include "records/ZLSchule.h"
#include "support/ScriptedPresenter.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>

using namespace kvtest;

namespace {
const QString kDE = QStringLiteral("Note_DE@zeugnis");

QString feld(db::Connection &c, int zid)
{
    wp::Document doc;
    wp::load(doc, c.scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}})
                      .toByteArray());
    return wp::fieldText(doc, kDE).value_or(QStringLiteral("<fehlt>"));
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
            wp::Document doc;
            wp::Builder(doc).field(kDE, QStringLiteral("4")).paragraph().field(QStringLiteral("Text_DE@zeugnis"));
            zAnna = int(s.db().insert(
                QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Formulartyp, "
                               "Zeugnisdaten, Ausstellungsdatum) VALUES (:P, 'Albers', 'Anna', '3a', '2024/2025', 1, 'KVZ', :D, :A)"),
                {{QStringLiteral("P"), anna}, {QStringLiteral("D"), wp::save(doc)}, {QStringLiteral("A"), QDate(2025, 1, 31)}}));
        }
        QString note(int sid)
        {
            const auto z = TNotensammlungRepository(s.db()).find(sid, 2024, 1, QStringLiteral("DE"));
            return z ? z->Note : QStringLiteral("<keine>");
        }
    };

private Q_SLOTS:
    void cleanup() { presenter().clear(); }

    void skala_data()
    {
        QTest::addColumn<QString>("fach");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("bekannt");
        const struct {
            const char *fach, *note;
            bool bekannt;
        } faelle[] = {
            {"DE", "3", true},      {"DE", " 2- ", true},  {"DE", "1+", true},     {"DE", "3*", true},
            {"DE", "4 (1)", true},  {"DE", "2**)", true},  {"DE", "2,5", true},    {"DE", "6,0", true},
            {"RE", "---", true},    {"DE", "ne", true},    {"DE", "", true},       {"DE", "43", false},
            {"SP", "52", false},    {"DE", "7", false},    {"DE", "0", false},     {"DE", "6,5", false},
            {"DE", "2+-", false},   {"DE", "gut", false},  {"DE", "XY", false},    {"KZ-AV", "b", true},
            {"KZ-SV", "F", true},   {"KZ-AV", "G", false}, {"FTGE", "12", true},   {"ftg", "1", true},
            {"FTGE", "3,5", false}, {"AKTB_Nr0", "X", true},
        };
        for (const auto &f : faelle)
            QTest::newRow(qPrintable(QStringLiteral("%1 \"%2\"").arg(QLatin1String(f.fach), QString::fromUtf8(f.note))))
                << QString::fromUtf8(f.fach) << QString::fromUtf8(f.note) << f.bekannt;
    }
    void skala()
    {
        QFETCH(QString, fach);
        QFETCH(QString, note);
        QFETCH(bool, bekannt);
        QCOMPARE(TNotenskala({QStringLiteral("NE"), QStringLiteral("TG")}).kennt(fach, note), bekannt);
    }

    // Every road into the grade collection and from it into a card, with "43"
    // for Anna's German grade: nothing of it is stored, and the message names the
    // grade, the subject and the pupil. A known grade on the same road goes through.
    void jederWeg_data()
    {
        addEngineRows({QStringLiteral("Eingabefenster"), QStringLiteral("Einzelnoten"),
                       QStringLiteral("Zeugnisse in Notensammlung"), QStringLiteral("Notensammlung in Zeugnisse"),
                       QStringLiteral("Zusammenführen"), QStringLiteral("Ändern")});
    }
    void jederWeg()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        Fixture f(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        const auto meldung = [](const QString &text) {
            return text.contains(QLatin1String("43")) && text.contains(QLatin1String("DE")) &&
                   text.contains(QLatin1String("Albers, Anna"));
        };
        const auto gesagt = [&] {
            for (const auto &m : presenter().shown())
                if (meldung(m.content) || meldung(m.instruction))
                    return true;
            return false;
        };
        TNotensammlungRepository repo(f.s.db());
        if (fall == QLatin1String("Eingabefenster")) {
            // The teacher corrects 4 to 3 with the cursor behind the 4.
            TNotensammlungWerte vier;
            vier.Note = QStringLiteral("4");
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
            auto *note = w.findChild<QLineEdit *>(QStringLiteral("eNote"));
            QCOMPARE(note->cursorPosition(), 1); // the cursor stays behind the grade
            QTest::keyClicks(note, QStringLiteral("3"));
            QTest::keyClick(note, Qt::Key_Return);
            QCOMPARE(presenter().last().instruction, QStringLiteral("Note unbekannt"));
            QVERIFY(gesagt());
            // Nothing stored, nothing moved on; the typing stays, marked to be typed over.
            QCOMPARE(f.note(f.anna), QStringLiteral("4"));
            QCOMPARE(w.SID(), f.anna);
            QCOMPARE(note->text(), QStringLiteral("43"));
            QCOMPARE(note->selectedText(), QStringLiteral("43"));
            QTest::keyClicks(note, QStringLiteral("3"));
            QTest::keyClick(note, Qt::Key_Return);
            QCOMPARE(f.note(f.anna), QStringLiteral("3"));
            QCOMPARE(w.SID(), f.ben);
            QVERIFY(w.Schliessen());
        } else if (fall == QLatin1String("Einzelnoten")) {
            const TEinzelnotenErgebnis erg = EinzelnotenUebernehmen(
                f.s.db(), {{QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("01.03.2015"),
                            QStringLiteral("2024"), QStringLiteral("1"), QStringLiteral("DE"), QString(), QString(),
                            QStringLiteral("43"), QStringLiteral("liest gern")},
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
                          {{QStringLiteral("D"), [] {
                                wp::Document doc;
                                wp::Builder(doc).field(kDE, QStringLiteral("43")).paragraph().field(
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
                                         "VALUES (:S, 2024, 1, 'DE', '43', 43, :T)"),
                          {{QStringLiteral("S"), f.anna}, {QStringLiteral("T"), QByteArray("liest gern")}});
            TfrmNotensammlungInZeugnisse w(f.s.db());
            w.Vorbereiten(QStringLiteral("3a"));
            presenter().answerButton(1);
            w.btExecuteClick();
            QVERIFY(gesagt());
            QCOMPARE(feld(f.s.db(), f.zAnna), QStringLiteral("4"));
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
                    e.Note = QStringLiteral("43");
                    e.Text = QStringLiteral("liest gern");
                    repo.merge(f.anna, 2024, 1, QStringLiteral("DE"), e, true);
                } else {
                    TNotensammlungWerte w;
                    w.Note = QStringLiteral("43");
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
        QCOMPARE(schreiber, QStringList({QStringLiteral("core/ZLMusterdaten.cpp"),
                                         QStringLiteral("exchange/ZLZeugnisdatenExport.cpp"),
                                         QStringLiteral("grades/ZLNotensammlung.cpp")}));
        // The report-card file export writes the grade-book file it makes, not the school.
        QFile exportDatei(src + QStringLiteral("/exchange/ZLZeugnisdatenExport.cpp"));
        QVERIFY(exportDatei.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(exportDatei.readAll());
        QVERIFY(text.contains(QLatin1String("INSERT INTO Notensammlung (SID,")));
        QVERIFY(text.contains(QLatin1String("nb.exec(sql")));
    }

    // The sample school is the other writer: every grade it gathers is on the scale.
    void musterschuleKenntNurNoten_data() { addEngineRows(); }
    void musterschuleKenntNurNoten()
    {
        KV_PUPILS_DB(s);
        FillMusterschule(s.db(), TMusterschuleGroesse{});
        const TNotenskala skala = TNotenskala::derSchule(s.db());
        int zeilen = 0;
        for (db::Rows q = s.db().query(QStringLiteral("SELECT FachKZ, Note FROM Notensammlung")); q.next(); ++zeilen)
            QVERIFY2(skala.kennt(q.value(0).toString(), q.value(1).toString()),
                     qPrintable(q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString()));
        QVERIFY(zeilen > 0);
    }
};

KV_TEST_MAIN(TestNotenskala)
#include "tst_notenskala.moc"
