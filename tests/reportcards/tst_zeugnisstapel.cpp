// The bulk tools on a class's report cards, driven through their windows:
// which cards are listed and changed, locked cards, failing cards left as they
// were, and moving cards into another half-year.

#include "platform/wp/Builder.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "reportcards/fZeugnisseHJVerschieben.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace kvtest;

namespace {
QByteArray karte(const QString &klasse, const QString &datum = QStringLiteral("20.01.2025"))
{
    wp::Document doc;
    wp::Builder b(doc);
    b.text(QStringLiteral("Schuljahr ")).field(QStringLiteral("Schuljahr@zeugnis"), QStringLiteral("2024/2025")).paragraph();
    b.field(QStringLiteral("Halbjahr@zeugnis"), QStringLiteral("1. Halbjahr")).paragraph();
    b.field(QStringLiteral("Klasse@zeugnis"), klasse).paragraph();
    b.field(QStringLiteral("Ausstellungsdatum@zeugnis"), datum).paragraph();
    b.field(QStringLiteral("Text_Bemerkungen@zeugnis"), QStringLiteral("Bemerkung")).paragraph();
    return wp::save(doc);
}

QString feld(const QByteArray &daten, const QString &name)
{
    wp::Document doc;
    wp::load(doc, daten);
    return wp::fieldText(doc, name).value_or(QStringLiteral("<fehlt>"));
}
} // namespace

class TestZeugnisStapel : public QObject {
    Q_OBJECT

    struct Fixture {
        PupilsDB s;
        explicit Fixture(SchoolDatabase::Where where) : s(where)
        {
            gSchule->Schuljahr = QStringLiteral("2024/2025");
            gSchule->Halbjahr = 1;
            gSchule->StufeVon = 5;
            gSchule->StufeBis = 10;
        }
        int zeugnis(int sid, const QString &klasse, db::Params extra = {})
        {
            extra.insert(QStringLiteral("SchuelerID"), sid);
            extra.insert(QStringLiteral("Klasse"), klasse);
            extra.insert(QStringLiteral("Name"), s.value(QStringLiteral("SELECT Name FROM Schueler WHERE ID=:P"), {{QStringLiteral("P"), sid}}));
            extra.insert(QStringLiteral("Vorname"), s.value(QStringLiteral("SELECT Vorname FROM Schueler WHERE ID=:P"), {{QStringLiteral("P"), sid}}));
            if (!extra.contains(QStringLiteral("Schuljahr")))
                extra.insert(QStringLiteral("Schuljahr"), QStringLiteral("2024/2025"));
            if (!extra.contains(QStringLiteral("Halbjahr")))
                extra.insert(QStringLiteral("Halbjahr"), 1);
            if (!extra.contains(QStringLiteral("Zeugnisdaten")))
                extra.insert(QStringLiteral("Zeugnisdaten"), karte(klasse));
            extra.insert(QStringLiteral("Formulartyp"), QStringLiteral("KVZ"));
            extra.insert(QStringLiteral("Ausstellungsdatum"), QDate(2025, 1, 20));
            QStringList cols = extra.keys(), params;
            for (const QString &c : cols)
                params << QLatin1Char(':') + c;
            return int(s.db().insert(
                QStringLiteral("INSERT INTO Zeugnisse (%1) VALUES (%2)").arg(cols.join(u','), params.join(u',')), extra));
        }
        QVariant spalte(int zid, const char *name)
        {
            return s.value(QStringLiteral("SELECT %1 FROM Zeugnisse WHERE ID=:Z").arg(QLatin1String(name)), {{QStringLiteral("Z"), zid}});
        }
        QByteArray daten(int zid) { return spalte(zid, "Zeugnisdaten").toByteArray(); }
        bool gibt(int zid) { return s.count(QStringLiteral("Zeugnisse"), QStringLiteral("ID=:Z"), {{QStringLiteral("Z"), zid}}) == 1; }
    };

    static SchoolDatabase::Where where() { return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local; }
    static QStringList eintraege(QDialog &w)
    {
        auto *l = w.findChild<QListWidget *>(QStringLiteral("clZeugnisAuswahl"));
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << (l->item(i)->checkState() == Qt::Checked ? QStringLiteral("x ") : QStringLiteral("- ")) + l->item(i)->text();
        return out;
    }

private Q_SLOTS:
    void cleanup()
    {
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        presenter().clear();
    }

    void verschiebenMoeglich_data()
    {
        QTest::addColumn<QString>("schuljahr");
        QTest::addColumn<int>("halbjahr");
        QTest::addColumn<int>("angekreuzt");
        QTest::addColumn<bool>("moeglich");
        QTest::newRow("gleiches Halbjahr") << QStringLiteral("2024/2025") << 1 << 3 << false;
        QTest::newRow("anderes Halbjahr") << QStringLiteral("2024/2025") << 2 << 3 << true;
        QTest::newRow("kein Schuljahr") << QString() << 2 << 3 << false;
        QTest::newRow("anderes Schuljahr") << QStringLiteral("2023/2024") << 1 << 1 << true;
        QTest::newRow("nichts angekreuzt") << QStringLiteral("2023/2024") << 1 << 0 << false;
    }
    void verschiebenMoeglich()
    {
        QFETCH(QString, schuljahr);
        QFETCH(int, halbjahr);
        QFETCH(int, angekreuzt);
        QFETCH(bool, moeglich);
        QCOMPARE(VerschiebenMoeglich(schuljahr, halbjahr, QStringLiteral("2024/2025"), 1, angekreuzt), moeglich);
    }

    void verschieben_data() { addEngineRows(); }
    void verschieben()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const int anna = f.s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"));
        const int ben = f.s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("7a"));
        const int cem = f.s.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("7a"));
        const int dora = f.s.pupil(QStringLiteral("Dorn"), QStringLiteral("Dora"), QStringLiteral("7a"));
        const int zAnna = f.zeugnis(anna, QStringLiteral("7a"));
        const int zAnnaZiel = f.zeugnis(anna, QStringLiteral("6a"), {{QStringLiteral("Schuljahr"), QStringLiteral("2023/2024")},
                                                                     {QStringLiteral("Halbjahr"), 2}});
        const int zBen = f.zeugnis(ben, QStringLiteral("7a"), {{QStringLiteral("MLock"), true}});
        const int zCem = f.zeugnis(cem, QStringLiteral("7a"));
        const int zCemZiel = f.zeugnis(cem, QStringLiteral("6a"), {{QStringLiteral("Schuljahr"), QStringLiteral("2023/2024")},
                                                                   {QStringLiteral("Halbjahr"), 2}, {QStringLiteral("MLock"), true}});
        const int zDora = f.zeugnis(dora, QStringLiteral("7a"), {{QStringLiteral("Zeugnisdaten"), QByteArray("kein Dokument")}});
        const int zDoraZiel = f.zeugnis(dora, QStringLiteral("6a"), {{QStringLiteral("Schuljahr"), QStringLiteral("2023/2024")},
                                                                     {QStringLiteral("Halbjahr"), 2}});

        TfrmZeugnisseHJVerschieben w(f.s.db());
        w.Vorbereiten(QStringLiteral("7a"));
        QCOMPARE(eintraege(w), QStringList({QStringLiteral("x Albers, Anna [ZID %1]").arg(zAnna),
                                            QStringLiteral("- Brandt, Ben [ZID %1]   (gesperrt)").arg(zBen),
                                            QStringLiteral("x Celik, Cem [ZID %1]").arg(zCem),
                                            QStringLiteral("x Dorn, Dora [ZID %1]").arg(zDora)}));
        auto *sj = w.findChild<QComboBox *>(QStringLiteral("eNewSchuljahr"));
        auto *hj = w.findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"));
        auto *ausfuehren = w.findChild<QPushButton *>(QStringLiteral("btAusfuehren"));
        QCOMPARE(sj->currentIndex(), -1);
        QCOMPARE(sj->itemText(0), QStringLiteral("1999/2000"));
        QCOMPARE(sj->itemText(sj->count() - 1), QStringLiteral("2027/2028"));
        auto *stufe = w.findChild<QComboBox *>(QStringLiteral("eNewStufe"));
        QCOMPARE(stufe->itemText(0), QStringLiteral("0"));
        QCOMPARE(stufe->itemText(1), QStringLiteral("5"));
        QVERIFY(!ausfuehren->isEnabled());
        sj->setCurrentText(QStringLiteral("2024/2025"));
        QVERIFY(!ausfuehren->isEnabled());
        sj->setCurrentText(QStringLiteral("2023/2024"));
        hj->setCurrentIndex(1);
        QVERIFY(ausfuehren->isEnabled());
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbAnzahl"))->text(), QStringLiteral("3  Zeugnisse ausgew\u00E4hlt"));

        presenter().answerButton(1);
        const QList<TStapelErgebnis> erg = w.btAusfuehrenClick();
        QCOMPARE(erg.size(), 3);
        // Anna moved and took the place of her card there; class and issue date kept.
        QVERIFY(!f.gibt(zAnnaZiel));
        QCOMPARE(f.spalte(zAnna, "Schuljahr").toString(), QStringLiteral("2023/2024"));
        QCOMPARE(f.spalte(zAnna, "Halbjahr").toInt(), 2);
        QCOMPARE(f.spalte(zAnna, "Klasse").toString(), QStringLiteral("7a"));
        QCOMPARE(f.spalte(zAnna, "Ausstellungsdatum").toDate(), QDate(2025, 1, 20));
        QCOMPARE(feld(f.daten(zAnna), QStringLiteral("Schuljahr@zeugnis")), QStringLiteral("2023/2024"));
        QCOMPARE(feld(f.daten(zAnna), QStringLiteral("Halbjahr@zeugnis")), QStringLiteral("2."));
        QCOMPARE(feld(f.daten(zAnna), QStringLiteral("Ausstellungsdatum@zeugnis")), QStringLiteral("20.01.2025"));
        // Cem's target is locked: both his cards stay; Dora's card cannot be read: both stay.
        QVERIFY(f.gibt(zCemZiel) && f.gibt(zDoraZiel));
        QCOMPARE(f.spalte(zCem, "Schuljahr").toString(), QStringLiteral("2024/2025"));
        QCOMPARE(f.spalte(zDora, "Schuljahr").toString(), QStringLiteral("2024/2025"));
        QCOMPARE(f.spalte(zBen, "Schuljahr").toString(), QStringLiteral("2024/2025"));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht alle Zeugnisse ge\u00E4ndert"));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Celik, Cem")));
        QVERIFY(presenter().last().content.contains(QStringLiteral("Dorn, Dora")));
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    void verschiebenMitNeuenWerten_data() { addEngineRows(); }
    void verschiebenMitNeuenWerten()
    {
        KV_ENGINE_ROW();
        Fixture f(where());
        const int anna = f.s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("7a"));
        const int z = f.zeugnis(anna, QStringLiteral("7a"));
        TfrmZeugnisseHJVerschieben w(f.s.db());
        w.Vorbereiten(QStringLiteral("<Alle>"));
        w.findChild<QComboBox *>(QStringLiteral("eNewSchuljahr"))->setCurrentText(QStringLiteral("2024/2025"));
        w.findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->setCurrentIndex(1);
        w.findChild<QComboBox *>(QStringLiteral("eNewStufe"))->setCurrentText(QStringLiteral("8"));
        w.findChild<QLineEdit *>(QStringLiteral("eNewKlasse"))->setText(QStringLiteral("8a"));
        w.findChild<QLineEdit *>(QStringLiteral("eNewZeugnisdatum"))->setText(QStringLiteral("03.07.2025"));
        presenter().answerButton(1);
        QCOMPARE(w.btAusfuehrenClick().size(), 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnisse wurden verschoben"));
        QCOMPARE(f.spalte(z, "Halbjahr").toInt(), 2);
        QCOMPARE(f.spalte(z, "Klasse").toString(), QStringLiteral("8a"));
        QCOMPARE(f.spalte(z, "Stufe").toInt(), 8);
        QCOMPARE(f.spalte(z, "Ausstellungsdatum").toDate(), QDate(2025, 7, 3));
        QCOMPARE(feld(f.daten(z), QStringLiteral("Klasse@zeugnis")), QStringLiteral("8a"));
        QCOMPARE(feld(f.daten(z), QStringLiteral("Ausstellungsdatum@zeugnis")), QStringLiteral("03.07.2025"));
        QCOMPARE(feld(f.daten(z), QStringLiteral("Text_Bemerkungen@zeugnis")), QStringLiteral("Bemerkung"));
    }
};

KV_TEST_MAIN(TestZeugnisStapel)
#include "tst_zeugnisstapel.moc"
