// Two machines on one school: every road that reads a report card, changes it
// and writes it back leaves alone a card that another machine changed or
// locked (the card or its pupil) after it was read, names that card in its
// summary, and counts only the cards it wrote. Both engines, with a second
// connection to the same school database as the other machine.

#include "app/fmain.h"
#include "app/fmainCommands.h"
#include "app/fmainGrids.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschImport.h"
#include "exchange/ZLNotenImport.h"
#include "grades/ZLZensurentabelle.h"
#include "grades/fFehlzeitenAlleZeugnisse.h"
#include "grades/fNotensammlungInZeugnisse.h"
#include "grades/fZensurentabelle.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "records/fSchuelerdaten.h"
#include "records/fSchuelerdatenInZeugnis.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fZeugnis.h"
#include "reportcards/fZeugnisdaten.h"
#include "reportcards/fZeugnisseAendern.h"
#include "reportcards/fZeugnisseHJVerschieben.h"
#include "support/ScriptedPresenter.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <tuple>

using namespace kvtest;

namespace {

const QString kTextB = QStringLiteral("Frau Berg: liest flüssig");

QByteArray karte(const QString &bemerkung = QString())
{
    wp::Document doc;
    wp::Builder b(doc);
    b.field(QStringLiteral("Fach_DE@zeugnis"), QStringLiteral("Deutsch")).text(QStringLiteral(" "));
    b.field(QStringLiteral("Note_DE@zeugnis"), QString()).paragraph();
    b.field(QStringLiteral("Text_DE@zeugnis"), QString()).paragraph();
    b.field(QStringLiteral("Note_MA@zeugnis"), QString()).paragraph();
    b.field(QStringLiteral("Text_Bemerkungen@zeugnis"), bemerkung).paragraph();
    for (const char *f : {"FTG", "FTGE", "FTGUE", "FST", "FSTE", "FSTUE", "VSP", "VSPE", "VSPUE"})
        b.field(QLatin1String(f) + QStringLiteral("@zeugnis"), QStringLiteral("x")).paragraph();
    return wp::save(doc);
}

QString feld(const QByteArray &daten, const char *name)
{
    wp::Document doc;
    wp::load(doc, daten);
    return wp::fieldText(doc, QLatin1String(name)).value_or(QStringLiteral("<fehlt>"));
}

struct Schule {
    PupilsDB s;
    int anna = 0, ben = 0, cem = 0;
    int zAnna = 0, zBen = 0, zCem = 0;
    explicit Schule(SchoolDatabase::Where where) : s(where)
    {
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        gProg->ReadOnly = false;
        UserSettings = TUserSettings();
        DatabaseSettings = TDatabaseSettings();
        anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                       {{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}});
        ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"),
                      {{QStringLiteral("Geburtsdatum"), QDate(2015, 6, 1)}});
        cem = s.pupil(QStringLiteral("Celik"), QStringLiteral("Cem"), QStringLiteral("3a"),
                      {{QStringLiteral("Geburtsdatum"), QDate(2014, 11, 9)}});
        zAnna = karteAnlegen(anna, QStringLiteral("Albers"), QStringLiteral("Anna"));
        zBen = karteAnlegen(ben, QStringLiteral("Brandt"), QStringLiteral("Ben"));
        zCem = karteAnlegen(cem, QStringLiteral("Celik"), QStringLiteral("Cem"));
    }
    int karteAnlegen(int sid, const QString &name, const QString &vorname)
    {
        return int(s.db().insert(
            QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Stufe, "
                           "Formulartyp, Formular, Zeugnisdaten) VALUES (:P, :N, :V, '3a', '2024/2025', 1, 3, 'KVZ', "
                           "'Zeugnis GS 3.1.kvz', :D)"),
            {{QStringLiteral("P"), sid},
             {QStringLiteral("N"), name},
             {QStringLiteral("V"), vorname},
             {QStringLiteral("D"), karte()}}));
    }
    QByteArray daten(int zid)
    {
        return s.value(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}})
            .toByteArray();
    }
};

// What the other machine does: saves a text into Anna's card, locks Anna, or locks her card.
bool andererArbeitsplatz(db::Connection &b, const QString &fall, const Schule &x)
{
    try {
        db::Transaction t(b);
        if (fall == QLatin1String("text"))
            b.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                   {{QStringLiteral("D"), karte(kTextB)}, {QStringLiteral("Z"), x.zAnna}});
        else if (fall == QLatin1String("schueler"))
            b.exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:P"),
                   {{QStringLiteral("L"), true}, {QStringLiteral("P"), x.anna}});
        else
            b.exec(QStringLiteral("UPDATE Zeugnisse SET MLock=:L WHERE ID=:Z"),
                   {{QStringLiteral("L"), true}, {QStringLiteral("Z"), x.zAnna}});
        t.commit();
        return true;
    } catch (const db::Error &) {
        return false; // this engine kept the second machine waiting until the first was done
    }
}

// The runs over the ticked cards of a class: the date of issue into every card,
// or every card moved into the second half-year (where Anna already has one).
struct StapelLauf {
    std::unique_ptr<TfrmZeugnisStapel> fenster;
    std::function<QList<TStapelErgebnis>()> ausfuehren;
};

StapelLauf stapelLauf(const QString &weg, db::Connection &a)
{
    StapelLauf l;
    if (weg == QLatin1String("zeugnisseaendern")) {
        auto *w = new TfrmZeugnisseAendern(a);
        w->Vorbereiten(QStringLiteral("3a"));
        w->findChild<QComboBox *>(QStringLiteral("cbAuswahl"))
            ->setCurrentIndex(int(TAenderungsArt::Ausgabedatum));
        w->findChild<QLineEdit *>(QStringLiteral("eAusgabedatum"))->setText(QStringLiteral("24.01.2025"));
        l.ausfuehren = [w] { return w->btAusfuehrenClick(); };
        l.fenster.reset(w);
    } else {
        auto *w = new TfrmZeugnisseHJVerschieben(a);
        w->Vorbereiten(QStringLiteral("3a"));
        w->findChild<QComboBox *>(QStringLiteral("eNewSchuljahr"))
            ->setCurrentText(QStringLiteral("2024/2025"));
        w->findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->setCurrentIndex(1);
        l.ausfuehren = [w] { return w->btAusfuehrenClick(); };
        l.fenster.reset(w);
    }
    return l;
}

// The header dialog of Anna's card as the card window opens it (the card as it
// read it), its target half-year chosen: the second of the same year.
std::unique_ptr<TfrmZeugnisdaten> kopfdialog(db::Connection &a, wp::Editor &editor, int anna, int zid,
                                             const QByteArray &gelesen)
{
    if (!LoadSchueler(anna, a))
        return nullptr;
    gZeugnis->Clear();
    gZeugnis->SID = anna;
    gZeugnis->ZID = zid;
    gZeugnis->Schuljahr = QStringLiteral("2024/2025");
    gZeugnis->Halbjahr = 1;
    if (!editor.loadData(gelesen))
        return nullptr;
    auto d = std::make_unique<TfrmZeugnisdaten>(a, editor);
    d->Gelesen = gelesen;
    d->Fuellen();
    d->Vorbereiten();
    d->findChild<QComboBox *>(QStringLiteral("eNewSchuljahr"))->setCurrentText(QStringLiteral("2024/2025"));
    d->findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->setCurrentIndex(1);
    return d;
}

// The main window with Anna's card current in its card list, the command that
// gives it to another pupil answered with that pupil's ID; what it said.
void zuordnen(Schule &x, int zid, int sid)
{
    const QString vorher = gProg->FDataBase;
    const auto zurueck = qScopeGuard([&] { gProg->FDataBase = vorher; });
    TfrmMain w;
    // The main window lists the open school's classes only under a name.
    gProg->FDataBase = x.s.school().name().isEmpty() ? QStringLiteral("Schule") : x.s.school().name();
    w.FillKlassenListen(true);
    w.SetKlassenFilter(QStringLiteral("<Alle>"));
    w.ListZeugnisse();
    auto *grid = w.findChild<QTableView *>(QStringLiteral("dbgZeugnisse"));
    for (int r = 0; r < w.ZeugnisModel()->rowCount(); ++r)
        if (w.ZeugnisModel()->idAt(r) == zid)
            grid->setCurrentIndex(w.ZeugnisModel()->index(r, 1));
    presenter().answerButton(1); // "Weiter"
    presenter().answerDialog([sid](QDialog *d) {
        d->findChild<QLineEdit *>()->setText(QString::number(sid));
        return int(QDialog::Accepted);
    });
    MainCommands::pmnuZeugnisChangeSIDClick(w);
}

// Whether a card took the run's change: its date of issue, or its move.
bool stapelGeschrieben(db::Connection &c, const QString &weg, int zid)
{
    const std::optional<QSqlRecord> r =
        c.firstRow(QStringLiteral("SELECT Ausstellungsdatum, Halbjahr FROM Zeugnisse WHERE ID=:Z"),
                   {{QStringLiteral("Z"), zid}});
    if (!r)
        return false;
    return weg == QLatin1String("zeugnisseaendern") ? r->value(0).toDate() == QDate(2025, 1, 24)
                                                    : r->value(1).toInt() == 2;
}

// What the other machine does to a card: saves a text into it ("text", also
// "zielGeaendert"), locks its pupil ("schueler"), deletes it ("loeschen") or locks
// it. False when its engine kept it waiting for the first machine.
bool andererArbeitsplatzKarte(db::Connection &b, const QString &fall, int zid, int sid)
{
    try {
        db::Transaction t(b);
        if (fall == QLatin1String("text") || fall == QLatin1String("zielGeaendert"))
            b.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                   {{QStringLiteral("D"), karte(kTextB)}, {QStringLiteral("Z"), zid}});
        else if (fall == QLatin1String("schueler"))
            b.exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:P"),
                   {{QStringLiteral("L"), true}, {QStringLiteral("P"), sid}});
        else if (fall == QLatin1String("loeschen"))
            b.exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), zid}});
        else if (fall == QLatin1String("zugeordnet")) // given to another pupil of the class, text unchanged
            b.exec(QStringLiteral("UPDATE Zeugnisse SET SchuelerID=(SELECT MIN(ID) FROM Schueler WHERE ID<>:P) WHERE ID=:Z"),
                   {{QStringLiteral("P"), sid}, {QStringLiteral("Z"), zid}});
        else
            b.exec(QStringLiteral("UPDATE Zeugnisse SET MLock=:L WHERE ID=:Z"),
                   {{QStringLiteral("L"), true}, {QStringLiteral("Z"), zid}});
        t.commit();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

QByteArray kartenDaten(db::Connection &b, int zid)
{
    return b
        .scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                {{QStringLiteral("Z"), zid}})
        .toByteArray();
}

// The row of a card in the pupil window's card list; -1 when it is not listed.
int zeugnisZeile(QWidget &fenster, int zid)
{
    const ui::StringGridModel *g = fenster.findChild<ui::StringGrid *>(QStringLiteral("sgZeugnisse"))->grid();
    for (int r = 1; r < g->gridRows(); ++r)
        if (g->cell(r, 0).toInt() == zid)
            return r;
    return -1;
}

void antwortSpeichern(const char *button)
{
    presenter().answerDialog([button](QDialog *d) {
        if (QPushButton *b = d->findChild<QPushButton *>(QLatin1String(button))) {
            b->click();
            return d->result();
        }
        return -1;
    });
}

} // namespace

class TestKartenSchreiben : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        TZeugnisRepository::NachDemLesen() = nullptr;
        ZeugnisVorDemSchreiben() = nullptr;
        presenter().clear();
        if (gProg)
            gProg->ReadOnly = false;
    }

    // Every writer of a card, with the other machine acting between its read and
    // its write: the other machine's text or lock holds, the summary names Anna's
    // card, and the class's other cards are written and counted.
    void zwischendurch_data()
    {
        const QStringList schreiber{QStringLiteral("fenster"),
                                    QStringLiteral("fehlzeiten"),
                                    QStringLiteral("zensurentabelle"),
                                    QStringLiteral("notenimport"),
                                    QStringLiteral("austausch"),
                                    QStringLiteral("schuelerinzeugnis"),
                                    QStringLiteral("notensammlungzeugnisse"),
                                    QStringLiteral("halbjahraendern")};
        const QStringList faelle{QStringLiteral("text"), QStringLiteral("schueler"), QStringLiteral("zeugnis")};
        zweiArbeitsplaetzeZeilen("schreiber", schreiber, faelle);
    }
    void zwischendurch()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(schreiber);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);

        std::optional<bool> bFertig; // set once the other machine acted: whether its change was committed
        QByteArray nachB;
        const auto handeln = [&] {
            bFertig = andererArbeitsplatz(*b, fall, x);
            nachB = b->scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:Z"),
                              {{QStringLiteral("Z"), x.zAnna}})
                        .toByteArray();
        };
        TZeugnisRepository::NachDemLesen() = [&](int zid) {
            if (zid == x.zAnna && !bFertig)
                handeln();
        };

        QString bericht;
        QList<int> andere{x.zBen, x.zCem}; // cards this writer must have written
        const char *feldA = "Note_DE@zeugnis";
        QString wertA = QStringLiteral("1");
        if (schreiber == QLatin1String("fenster")) {
            // The window read the card when it opened it; the other machine acts while it is open.
            TZeugnisRepository::NachDemLesen() = nullptr;
            TfrmZeugnis w(a);
            w.Vorbereiten(x.zAnna);
            auto *liste = w.findChild<QListWidget *>(QStringLiteral("lbxFeldliste"));
            QVERIFY(liste);
            Q_EMIT liste->itemClicked(liste->findItems(QStringLiteral("Note_DE"), Qt::MatchExactly).value(0));
            QTest::keyClicks(w.editor(), QStringLiteral("1"));
            handeln();
            const bool gespeichert = w.SaveZeugnis();
            QCOMPARE(gespeichert, !*bFertig);
            if (!gespeichert) {
                QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnis nicht gespeichert"));
                QVERIFY(w.editor()->isModified()); // the teacher's entry stays in the window
            }
            bericht = presenter().last().content;
            andere.clear();
        } else if (schreiber == QLatin1String("schuelerinzeugnis")) {
            // The pupil's data into his card: the other machine acts after the card was read, as it is
            // written.
            TZeugnisRepository::NachDemLesen() = nullptr;
            ZeugnisVorDemSchreiben() = [&](int zid) {
                if (zid == x.zAnna && !bFertig)
                    handeln();
            };
            TfrmSchuelerdatenInZeugnis w(a);
            const bool gespeichert = w.DatenUebernehmen(x.anna, QStringLiteral("2024/2025"), 1);
            QCOMPARE(gespeichert, !*bFertig);
            bericht = presenter().last().content;
            feldA = "Text_Bemerkungen@zeugnis";
            wertA = QString();
            andere.clear();
        } else if (schreiber == QLatin1String("halbjahraendern")) {
            // The header dialog moves the card the card window read; the other machine acts meanwhile.
            TZeugnisRepository::NachDemLesen() = nullptr;
            wp::Editor editor;
            const std::unique_ptr<TfrmZeugnisdaten> d =
                kopfdialog(a, editor, x.anna, x.zAnna, x.daten(x.zAnna));
            QVERIFY(d);
            handeln();
            presenter().answerButton(1); // "Halbjahr ändern"
            QCOMPARE(d->HalbjahrAendern(), !*bFertig);
            bericht = presenter().last().content;
            QCOMPARE(b->scalar(QStringLiteral("SELECT Halbjahr FROM Zeugnisse WHERE ID=:Z"),
                               {{QStringLiteral("Z"), x.zAnna}})
                         .toInt(),
                     *bFertig ? 1 : 2);
            feldA = "Text_Bemerkungen@zeugnis";
            wertA = QString();
            andere.clear();
        } else if (schreiber == QLatin1String("notensammlungzeugnisse")) {
            for (int sid : {x.anna, x.ben, x.cem})
                a.exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ, Note) VALUES "
                                      "(2024, 1, :S, 'DE', :N)"),
                       {{QStringLiteral("S"), sid}, {QStringLiteral("N"), wertA}});
            TfrmNotensammlungInZeugnisse w(a);
            w.Vorbereiten(QStringLiteral("3a"));
            presenter().answerButton(1); // "Noten übernehmen"
            w.btExecuteClick();
            bericht = presenter().last().content;
            QVERIFY2(bericht.contains(QStringLiteral("Geschrieben: %1 Zeugnisse").arg(*bFertig ? 2 : 3)),
                     qPrintable(bericht));
        } else if (schreiber == QLatin1String("fehlzeiten")) {
            TfrmFehlzeitenAlleZeugnisse w(a);
            w.setZeitraum(QDate(2024, 8, 1), QDate(2025, 1, 31));
            w.Vorbereiten(QStringLiteral("3a"));
            presenter().answerButton(1);
            w.btExecuteClick();
            bericht = presenter().last().content;
            QVERIFY2(bericht.contains(QStringLiteral("Eingetragen: %1 Zeugnisse").arg(*bFertig ? 2 : 3)),
                     qPrintable(bericht));
            feldA = "FTG@zeugnis";
            wertA = QStringLiteral("0");
        } else if (schreiber == QLatin1String("zensurentabelle")) {
            UserSettings.Zensurentabelle = QStringLiteral("DE,MA");
            UserSettings.ZTBVorzensur = false;
            TfrmZensurentabelle w(a);
            QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
            TZensurentabelle &t = w.Tabelle();
            ui::StringGridModel *m = w.Grid()->grid();
            for (int row = 1; row < m->gridRows(); ++row)
                if (t.IstAktuell(row))
                    QVERIFY(m->setData(m->cellIndex(row, TZensurentabelle::ErsteSchluesselSpalte), wertA));
            antwortSpeichern("bt2");
            w.btSaveClick();
            bericht = *bFertig ? presenter().last().content : QString();
            QCOMPARE(w.DataChanged(), *bFertig); // Anna's entry stays unsaved in the table
        } else if (schreiber == QLatin1String("notenimport")) {
            auto st = NeueNotenImportStaging();
            QVERIFY(st->Oeffnen());
            QList<qint64> zeilen;
            for (const auto &[name, vorname, geb] :
                 {std::tuple{"Albers", "Anna", QDate(2015, 3, 1)}, std::tuple{"Brandt", "Ben", QDate(2015, 6, 1)},
                  std::tuple{"Celik", "Cem", QDate(2014, 11, 9)}})
                zeilen << st->Einfuegen({{QStringLiteral("M"), true},
                                         {QStringLiteral("Name"), QString::fromUtf8(name)},
                                         {QStringLiteral("Vorname"), QString::fromUtf8(vorname)},
                                         {QStringLiteral("Geburtsdatum"), geb},
                                         {QStringLiteral("SJ"), 2024},
                                         {QStringLiteral("HJ"), 1},
                                         {QStringLiteral("FachKZ"), QStringLiteral("DE")},
                                         {QStringLiteral("Note"), wertA}});
            TNotenUebernahme u(a, *st);
            int uebernommen = 0;
            for (qint64 z : zeilen)
                uebernommen += u.TakeOverRowIntoZeugnis(z) ? 1 : 0;
            QCOMPARE(uebernommen, *bFertig ? 2 : 3);
            bericht = u.Protokoll.join(QLatin1Char('\n'));
        } else {
            QTemporaryDir dir;
            const QString pfad = dir.filePath(QStringLiteral("klasse3a.kvdat"));
            {
                TAustauschDateiNeu neu(pfad, QString());
                const TAustauschTabelle &tab = *AustauschTabelle(QStringLiteral("Notensammlung"));
                neu.DB().exec(tab.CreateSQL());
                int sid = 100;
                for (const auto &[name, vorname, geb] :
                     {std::tuple{"Albers", "Anna", QDate(2015, 3, 1)}, std::tuple{"Brandt", "Ben", QDate(2015, 6, 1)},
                      std::tuple{"Celik", "Cem", QDate(2014, 11, 9)}})
                    AustauschZeileEinfuegen(neu.DB(), tab,
                                            {{QStringLiteral("SID"), ++sid},
                                             {QStringLiteral("SNAME"), QString::fromUtf8(name)},
                                             {QStringLiteral("SVORNAME"), QString::fromUtf8(vorname)},
                                             {QStringLiteral("SGEBDATUM"), geb},
                                             {QStringLiteral("SJ"), 2024},
                                             {QStringLiteral("HJ"), 1},
                                             {QStringLiteral("FachKZ"), QStringLiteral("DE")},
                                             {QStringLiteral("Note"), wertA}});
                QVERIFY(neu.Fertigstellen());
            }
            auto datei = AustauschDateiOeffnen(pfad, QString());
            TDatenaustauschImport im(a, *datei);
            im.Optionen.Einzelnoten = im.Optionen.NotenInFormulare = true;
            im.Einlesen(pfad);
            bericht = im.Protokoll.join(QLatin1Char('\n'));
            QVERIFY2(bericht.contains(QStringLiteral("Notensammlung in Zeugnisformulare eingelesen  (%1)")
                                          .arg(*bFertig ? 2 : 3)),
                     qPrintable(bericht));
        }

        QVERIFY2(bFertig, "the other machine never came between read and write");
        if (!*bFertig) {
            // SQLite lets no second machine write while the first holds the card in a transaction:
            // the other machine was told, and the first wrote the card as it read it.
            QVERIFY2(!server, "the server kept the other machine waiting");
            QCOMPARE(feld(x.daten(x.zAnna), feldA), wertA);
        } else {
            // Anna's card stays as the other machine left it, and the summary says so.
            QCOMPARE(x.daten(x.zAnna), nachB);
            if (fall == QLatin1String("text"))
                QCOMPARE(feld(x.daten(x.zAnna), "Text_Bemerkungen@zeugnis"), kTextB);
            QVERIFY2(bericht.contains(QStringLiteral("Albers")) ||
                         bericht.contains(QStringLiteral("ZID %1").arg(x.zAnna)),
                     qPrintable(bericht));
            QVERIFY2(bericht.contains(fall == QLatin1String("text") ? QStringLiteral("anderen Arbeitsplatz")
                                                                     : QStringLiteral("gesperrt")),
                     qPrintable(bericht));
        }
        for (int zid : std::as_const(andere))
            QCOMPARE(feld(x.daten(zid), feldA), wertA);
    }

    // The runs of the card list (the date of issue into many cards, cards moved to
    // another half-year), with the other machine acting after a card was read: its
    // text, its lock, its pupil's lock or its deletion holds, the summary names the
    // card and why, the other cards are changed. A move leaves the pupil's card in
    // the target half-year alone when the other machine locked or changed it meanwhile.
    void stapel_data()
    {
        const QStringList faelle{QStringLiteral("text"), QStringLiteral("schueler"),
                                 QStringLiteral("zeugnis"), QStringLiteral("loeschen")};
        zweiArbeitsplaetzeZeilen(
            "schreiber", {QStringLiteral("zeugnisseaendern"), QStringLiteral("hjverschieben")}, faelle);
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("hjverschieben")},
                                        {QStringLiteral("zielGesperrt"), QStringLiteral("zielGeaendert")});
    }
    void stapel()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(schreiber);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool ziel = fall.startsWith(QLatin1String("ziel"));
        // Anna's card of the second half-year, which a move replaces.
        const int zAnna2 = int(a.insert(
            QStringLiteral(
                "INSERT INTO Zeugnisse (SchuelerID, Name, Vorname, Klasse, Schuljahr, Halbjahr, Stufe, "
                "Formulartyp, Formular, Zeugnisdaten) VALUES (:P, 'Albers', 'Anna', '3a', '2024/2025', 2, 3, "
                "'KVZ', 'Zeugnis GS 3.2.kvz', :D)"),
            {{QStringLiteral("P"), x.anna},
             {QStringLiteral("D"), karte(QStringLiteral("zweites Halbjahr"))}}));
        const int zid = ziel ? zAnna2 : x.zAnna; // the card the other machine acts on

        std::optional<bool> bFertig;
        QByteArray nachB;
        TZeugnisRepository::NachDemLesen() = [&](int gelesen) {
            if (gelesen != zid || bFertig)
                return;
            bFertig = andererArbeitsplatzKarte(*b, fall, zid, x.anna);
            nachB = kartenDaten(*b, zid);
        };

        StapelLauf lauf = stapelLauf(schreiber, a);
        presenter().answerButton(1); // the run's question
        const QList<TStapelErgebnis> erg = lauf.ausfuehren();
        TZeugnisRepository::NachDemLesen() = nullptr;
        QCOMPARE(erg.size(), 3);
        QVERIFY2(bFertig, "the other machine never came between read and write");
        const QString bericht = presenter().last().content;
        QVERIFY(stapelGeschrieben(*b, schreiber, x.zBen));
        QVERIFY(stapelGeschrieben(*b, schreiber, x.zCem));
        if (!*bFertig) {
            // SQLite lets no second machine write while the first holds the card: the first wrote as it read.
            QVERIFY2(!server, "the server kept the other machine waiting");
            QVERIFY(stapelGeschrieben(*b, schreiber, x.zAnna));
            return;
        }
        // Anna's card stays as it was, the other machine's change holds, and the summary says so.
        QVERIFY(!stapelGeschrieben(*b, schreiber, x.zAnna));
        QCOMPARE(kartenDaten(*b, zid), nachB);
        if (ziel)
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE ID=:Z"),
                               {{QStringLiteral("Z"), zAnna2}})
                         .toInt(),
                     1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht alle Zeugnisse ge\u00E4ndert"));
        QVERIFY2(bericht.contains(QStringLiteral("Albers, Anna [ZID %1]").arg(x.zAnna)), qPrintable(bericht));
        const QString grund = fall == QLatin1String("loeschen") ? QStringLiteral("nicht mehr vorhanden")
                              : fall == QLatin1String("text") || fall == QLatin1String("zielGeaendert")
                                  ? QStringLiteral("anderen Arbeitsplatz")
                                  : QStringLiteral("gesperrt");
        QVERIFY2(bericht.contains(grund), qPrintable(bericht));
        QVERIFY2(bericht.contains(QStringLiteral("2 Zeugnisse ge\u00E4ndert")), qPrintable(bericht));
    }

    // A card given to another pupil from the main window, as the other machine
    // changes, locks or deletes the card, locks its pupil, or locks or deletes the
    // pupil it goes to, before it is written: the card stays where it was and the
    // box names it and says why.
    void zuordnen_data()
    {
        zweiArbeitsplaetzeZeilen("schreiber", {QStringLiteral("zuordnen")},
                                 {QStringLiteral("text"), QStringLiteral("schueler"),
                                  QStringLiteral("zeugnis"), QStringLiteral("loeschen"),
                                  QStringLiteral("neuGesperrt"), QStringLiteral("neuGeloescht")});
    }
    void zuordnen()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(schreiber);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(x.s.db());
        bool fertig = false;
        QByteArray nachB;
        ZeugnisVorDemSchreiben() = [&](int zid) {
            if (zid != x.zAnna || fertig)
                return;
            if (fall == QLatin1String("neuGesperrt"))
                b->exec(QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:P"),
                        {{QStringLiteral("L"), true}, {QStringLiteral("P"), x.ben}});
            else if (fall == QLatin1String("neuGeloescht"))
                QVERIFY(SchuelerLoeschenWennFrei(*b, x.ben));
            else
                QVERIFY(andererArbeitsplatzKarte(*b, fall, x.zAnna, x.anna));
            fertig = true;
            nachB = kartenDaten(*b, x.zAnna);
        };
        ::zuordnen(x, x.zAnna, x.ben);
        QVERIFY(fertig);
        const QString box = presenter().last().content;
        QVERIFY2(box.contains(QStringLiteral("ZID %1 wurde nicht zugeordnet").arg(x.zAnna)), qPrintable(box));
        const QString grund = fall == QLatin1String("loeschen") ? QStringLiteral("nicht mehr vorhanden")
                              : fall == QLatin1String("neuGeloescht")
                                  ? QStringLiteral("ID %1) ist nicht mehr vorhanden").arg(x.ben)
                              : fall == QLatin1String("text") ? QStringLiteral("anderen Arbeitsplatz")
                                                              : QStringLiteral("gesperrt");
        QVERIFY2(box.contains(grund), qPrintable(box));
        if (fall != QLatin1String("loeschen")) {
            QCOMPARE(b->scalar(QStringLiteral("SELECT SchuelerID FROM Zeugnisse WHERE ID=:Z"),
                               {{QStringLiteral("Z"), x.zAnna}})
                         .toInt(),
                     x.anna);
            QCOMPARE(kartenDaten(*b, x.zAnna), nachB);
        }
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
    }

    // The connection cut after the run read Anna's card, the first of the class:
    // one German sentence offers "Neu verbinden"; connected again the run writes
    // every card; declined, it stops there, the window keeps the choices, and the
    // summary names Anna's card and the cards not reached. No engine text.
    void verbindungStapel_data()
    {
        QTest::addColumn<QString>("schreiber");
        QTest::addColumn<QString>("fall");
        for (const char *weg : {"zeugnisseaendern", "hjverschieben"})
            for (const char *fall : {"neuVerbinden", "abbrechen"})
                verbindungsZeile(weg, fall);
    }
    void verbindungStapel()
    {
        QFETCH(QString, schreiber);
        QFETCH(QString, fall);
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall == QLatin1String("neuVerbinden");
        qsizetype abDemSchnitt = -1;
        TZeugnisRepository::NachDemLesen() = [&](int zid) {
            if (zid != x.zAnna || abDemSchnitt >= 0)
                return;
            sitzungBeenden(a, *b);
            abDemSchnitt = presenter().shown().size();
            presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        };
        StapelLauf lauf = stapelLauf(schreiber, a);
        presenter().answerButton(1); // the run's question
        const QList<TStapelErgebnis> erg = lauf.ausfuehren();
        TZeugnisRepository::NachDemLesen() = nullptr;
        QVERIFY(abDemSchnitt >= 0);
        QCOMPARE(erg.size(), 3);

        bool angeboten = false;
        for (const auto &gezeigt : presenter().shown().mid(abDemSchnitt)) {
            angeboten = angeboten || gezeigt.buttons.contains(QStringLiteral("Neu verbinden"));
            const QString alles = gezeigt.instruction + gezeigt.content;
            QVERIFY2(!alles.contains(QStringLiteral("terminating")) &&
                         !alles.contains(QStringLiteral("server closed")) &&
                         !alles.contains(QStringLiteral("QPSQL")) && !alles.contains(QStringLiteral("FATAL")),
                     qPrintable(alles));
        }
        QVERIFY(angeboten);
        QVERIFY2(presenter().instructions().contains(
                     QStringLiteral("Verbindung zum Datenbankserver unterbrochen")),
                 qPrintable(presenter().instructions().join(u'|')));
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        const QString bericht = presenter().last().content;
        if (neu) {
            for (int zid : {x.zAnna, x.zBen, x.zCem})
                QVERIFY(stapelGeschrieben(*b, schreiber, zid));
            QVERIFY2(presenter().last().instruction != QStringLiteral("Nicht alle Zeugnisse ge\u00E4ndert"),
                     qPrintable(bericht));
            return;
        }
        // Stopped at the first loss: no card changed, one box says it all; the choices stay in the window.
        for (int zid : {x.zAnna, x.zBen, x.zCem})
            QVERIFY(!stapelGeschrieben(*b, schreiber, zid));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht alle Zeugnisse ge\u00E4ndert"));
        QVERIFY2(bericht.contains(
                     QStringLiteral("Albers, Anna [ZID %1]: Verbindung zum Datenbankserver unterbrochen")
                         .arg(x.zAnna)) &&
                     bericht.contains(QStringLiteral("Abgebrochen, nicht ge\u00E4ndert: 2")),
                 qPrintable(bericht));
        auto *liste = lauf.fenster->findChild<QListWidget *>(QStringLiteral("clZeugnisAuswahl"));
        QCOMPARE(liste->count(), 3);
        for (int i = 0; i < liste->count(); ++i)
            QCOMPARE(liste->item(i)->checkState(), Qt::Checked);
        if (schreiber == QLatin1String("zeugnisseaendern"))
            QCOMPARE(lauf.fenster->findChild<QLineEdit *>(QStringLiteral("eAusgabedatum"))->text(),
                     QStringLiteral("24.01.2025"));
        else
            QCOMPARE(lauf.fenster->findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->currentIndex(), 1);
        a.reconnect(); // for the school's cleanup
    }

    // Deleting a card in the pupil window while the question is shown, as the
    // other machine changes, locks or deletes it (or locks the pupil): a changed or
    // locked card stays and the box says why; a card already gone is said as gone.
    void zeugnisLoeschen_data()
    {
        zweiArbeitsplaetzeZeilen("schreiber", {QStringLiteral("zeugnisloeschen")},
                                 {QStringLiteral("text"), QStringLiteral("schueler"),
                                  QStringLiteral("zeugnis"), QStringLiteral("loeschen")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("zeugnisloeschen")}, {QStringLiteral("zugeordnet")});
    }
    void zeugnisLoeschen()
    {
        KV_ZWEI_ARBEITSPLAETZE_ZEILE(schreiber);
        Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        TfrmSchuelerdaten f(a);
        f.Open(x.anna, {x.anna, x.ben}, true);
        f.pages()->setCurrentIndex(TfrmSchuelerdaten::Zeugnisse);
        const int row = zeugnisZeile(f, x.zAnna);
        QVERIFY(row > 0);
        bool fertig = false;
        QByteArray nachB;
        presenter().answerButton(1, [&] { // "Zeugnis löschen", answered while the other machine acts
            fertig = andererArbeitsplatzKarte(*b, fall, x.zAnna, x.anna);
            nachB = kartenDaten(*b, x.zAnna);
        });
        QVERIFY(!f.ZeugnisLoeschen(row));
        QVERIFY(fertig);
        const QString box = presenter().last().instruction + QLatin1Char('|') + presenter().last().content;
        if (fall == QLatin1String("loeschen")) {
            QCOMPARE(presenter().last().instruction, QStringLiteral("Zeugnis nicht mehr vorhanden"));
            QCOMPARE(zeugnisZeile(f, x.zAnna), -1);
        } else if (fall == QLatin1String("zugeordnet")) {
            // The other pupil keeps it; Anna's list no longer shows it.
            QCOMPARE(kartenDaten(*b, x.zAnna), nachB);
            QVERIFY(b->scalar(QStringLiteral("SELECT SchuelerID FROM Zeugnisse WHERE ID=:Z"), {{QStringLiteral("Z"), x.zAnna}})
                        .toInt() != x.anna);
            QCOMPARE(zeugnisZeile(f, x.zAnna), -1);
            QVERIFY2(box.contains(QStringLiteral("einem anderen Sch\u00FCler zugeordnet")), qPrintable(box));
        } else {
            QCOMPARE(kartenDaten(*b, x.zAnna), nachB);
            QVERIFY(zeugnisZeile(f, x.zAnna) > 0);
            QVERIFY2(box.contains(fall == QLatin1String("text")
                                      ? QStringLiteral("anderen Arbeitsplatz ge\u00E4ndert")
                                      : QStringLiteral("gesperrt")),
                     qPrintable(box));
        }
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
    }

    // The connection cut while the pupil window asks whether to delete a card:
    // one German sentence offers "Neu verbinden"; connected again the card is
    // deleted; declined, it stays, no second box and no engine text, and what was
    // typed into the window stays.
    void verbindungFenster_data()
    {
        QTest::addColumn<QString>("schreiber");
        QTest::addColumn<QString>("fall");
        for (const char *weg : {"zeugnisloeschen", "schuelerinzeugnis", "notensammlungzeugnisse",
                                "halbjahraendern", "kopfteil", "zuordnen"})
            for (const char *fall : {"neuVerbinden", "abbrechen"})
                verbindungsZeile(weg, fall);
    }
    void verbindungFenster()
    {
        QFETCH(QString, schreiber);
        QFETCH(QString, fall);
        KV_REQUIRE_PG();
        Schule x(SchoolDatabase::Where::Server);
        db::Connection &a = x.s.db();
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(a);
        const bool neu = fall == QLatin1String("neuVerbinden");
        qsizetype abDemSchnitt = -1;
        const auto trennen = [&] {
            sitzungBeenden(a, *b);
            abDemSchnitt = presenter().shown().size();
            presenter().answerButton(neu ? 1 : 2); // "Neu verbinden" or "Abbrechen"
        };
        bool erledigt = false, tippenBleibt = false;
        if (schreiber == QLatin1String("zeugnisloeschen")) {
            TfrmSchuelerdaten f(a);
            f.Open(x.anna, {x.anna, x.ben}, true);
            f.pages()->setCurrentIndex(TfrmSchuelerdaten::Zeugnisse);
            auto *ort = f.findChild<QLineEdit *>(QStringLiteral("eOrt"));
            ort->setText(QStringLiteral("K\u00F6ln"));
            presenter().answerButton(1, trennen); // "Zeugnis löschen"
            erledigt = f.ZeugnisLoeschen(zeugnisZeile(f, x.zAnna));
            tippenBleibt = ort->text() == QStringLiteral("K\u00F6ln");
            QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE ID=:Z"),
                               {{QStringLiteral("Z"), x.zAnna}})
                         .toInt(),
                     neu ? 0 : 1);
        } else if (schreiber == QLatin1String("halbjahraendern")) {
            wp::Editor editor;
            const std::unique_ptr<TfrmZeugnisdaten> d =
                kopfdialog(a, editor, x.anna, x.zAnna, kartenDaten(a, x.zAnna));
            QVERIFY(d);
            auto *ort = d->findChild<QLineEdit *>(QStringLiteral("eAusstellungsort"));
            ort->setText(QStringLiteral("K\u00F6ln"));
            presenter().answerButton(1, trennen); // "Halbjahr ändern"
            erledigt = d->HalbjahrAendern();
            tippenBleibt = ort->text() == QStringLiteral("K\u00F6ln") &&
                           d->findChild<QComboBox *>(QStringLiteral("eNewHalbjahr"))->currentIndex() == 1;
            QCOMPARE(b->scalar(QStringLiteral("SELECT Halbjahr FROM Zeugnisse WHERE ID=:Z"),
                               {{QStringLiteral("Z"), x.zAnna}})
                         .toInt(),
                     neu ? 2 : 1);
        } else if (schreiber == QLatin1String("zuordnen")) {
            ZeugnisVorDemSchreiben() = [&](int zid) {
                if (zid == x.zAnna && abDemSchnitt < 0)
                    trennen();
            };
            ::zuordnen(x, x.zAnna, x.ben);
            tippenBleibt = true; // the choice is made again
            erledigt = b->scalar(QStringLiteral("SELECT SchuelerID FROM Zeugnisse WHERE ID=:Z"),
                                 {{QStringLiteral("Z"), x.zAnna}})
                           .toInt() == x.ben;
        } else if (schreiber == QLatin1String("kopfteil")) {
            // The header dialog's save, with a new name for the pupil.
            wp::Editor editor;
            const std::unique_ptr<TfrmZeugnisdaten> d =
                kopfdialog(a, editor, x.anna, x.zAnna, kartenDaten(a, x.zAnna));
            QVERIFY(d);
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("eSchuelerName"));
            name->setText(QStringLiteral("Albers-Berg"));
            Q_EMIT name->textEdited(name->text());
            trennen();
            erledigt = d->Abschliessen(true);
            tippenBleibt = name->text() == QStringLiteral("Albers-Berg");
            QCOMPARE(b->scalar(QStringLiteral("SELECT Name FROM Schueler WHERE ID=:S"),
                               {{QStringLiteral("S"), x.anna}})
                         .toString(),
                     neu ? QStringLiteral("Albers-Berg") : QStringLiteral("Albers"));
        } else if (schreiber == QLatin1String("schuelerinzeugnis")) {
            a.exec(QStringLiteral("UPDATE Schueler SET Klasse='3b' WHERE ID=:S"),
                   {{QStringLiteral("S"), x.anna}});
            ZeugnisVorDemSchreiben() = [&](int zid) {
                if (zid == x.zAnna && abDemSchnitt < 0)
                    trennen();
            };
            TfrmSchuelerdatenInZeugnis w(a);
            erledigt = w.DatenUebernehmen(x.anna, QStringLiteral("2024/2025"), 1);
            tippenBleibt = true; // nothing typed: the pupil's data is taken over again
            QCOMPARE(b->scalar(QStringLiteral("SELECT Klasse FROM Zeugnisse WHERE ID=:Z"),
                               {{QStringLiteral("Z"), x.zAnna}})
                         .toString(),
                     neu ? QStringLiteral("3b") : QStringLiteral("3a"));
        } else {
            // The grade collection into the class's cards: cut after Anna's card, the first, was read.
            for (int sid : {x.anna, x.ben, x.cem})
                a.exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ, Note) VALUES "
                                      "(2024, 1, :S, 'DE', '2')"),
                       {{QStringLiteral("S"), sid}});
            TZeugnisRepository::NachDemLesen() = [&](int zid) {
                if (zid == x.zAnna && abDemSchnitt < 0)
                    trennen();
            };
            TfrmNotensammlungInZeugnisse w(a);
            w.Vorbereiten(QStringLiteral("3a"));
            presenter().answerButton(1); // "Noten übernehmen"
            const QList<TKartenErgebnis> erg = w.btExecuteClick();
            QCOMPARE(erg.size(), 3);
            int geschrieben = 0;
            for (int zid : {x.zAnna, x.zBen, x.zCem})
                geschrieben += feld(kartenDaten(*b, zid), "Note_DE@zeugnis") == QLatin1String("2") ? 1 : 0;
            QCOMPARE(geschrieben, neu ? 3 : 0);
            erledigt = geschrieben == 3;
            tippenBleibt = true; // nothing typed: the run is started again
            const QString bericht = presenter().last().content;
            if (!neu)
                QVERIFY2(
                    bericht.contains(QStringLiteral("Albers")) &&
                        bericht.contains(QStringLiteral("Verbindung zum Datenbankserver unterbrochen")) &&
                        bericht.contains(QStringLiteral("Geschrieben: 0 Zeugnisse")),
                    qPrintable(bericht));
        }
        QVERIFY(abDemSchnitt >= 0);
        QCOMPARE(erledigt, neu);
        QVERIFY(tippenBleibt);
        bool angeboten = false;
        for (const auto &gezeigt : presenter().shown().mid(abDemSchnitt)) {
            angeboten = angeboten || gezeigt.buttons.contains(QStringLiteral("Neu verbinden"));
            const QString alles = gezeigt.instruction + gezeigt.content;
            QVERIFY2(!alles.contains(QStringLiteral("terminating")) &&
                         !alles.contains(QStringLiteral("server closed")) &&
                         !alles.contains(QStringLiteral("QPSQL")) &&
                         !alles.contains(QStringLiteral("FATAL")) &&
                         !alles.contains(QStringLiteral("Datenbankfehler")),
                     qPrintable(alles));
        }
        QVERIFY(angeboten);
        // Declined, the loss is said once: no second box (a run adds its summary).
        if (!neu) {
            const auto gezeigt = presenter().shown().mid(abDemSchnitt);
            QCOMPARE(std::count_if(gezeigt.cbegin(), gezeigt.cend(),
                                   [](const Shown &m) { return m.kind == Shown::Message; }),
                     schreiber == QLatin1String("notensammlungzeugnisse") ? 2 : 1);
        }
        QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
        if (!neu)
            a.reconnect(); // for the school's cleanup
    }

    // The grade table read its cells when it opened: a grade another machine saved
    // into the same field since then is not overwritten; other fields of the card
    // take the table's entries as before.
    void zensurentabelleGleichesFeld_data() { addEngineRows(); }
    void zensurentabelleGleichesFeld()
    {
        KV_ENGINE_ROW();
        Schule x(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        std::unique_ptr<db::Connection> b = zweiterArbeitsplatz(x.s.db());
        UserSettings.Zensurentabelle = QStringLiteral("DE,MA");
        UserSettings.ZTBVorzensur = false;
        TfrmZensurentabelle w(x.s.db());
        QVERIFY(w.Vorbereiten(QStringLiteral("3a")));
        TZensurentabelle &t = w.Tabelle();
        ui::StringGridModel *m = w.Grid()->grid();
        for (int row = 1; row < m->gridRows(); ++row)
            if (t.IstAktuell(row)) {
                QVERIFY(m->setData(m->cellIndex(row, TZensurentabelle::ErsteSchluesselSpalte), QStringLiteral("3")));
                QVERIFY(m->setData(m->cellIndex(row, TZensurentabelle::ErsteSchluesselSpalte + 1), QStringLiteral("4")));
            }
        // Meanwhile Anna's German grade is saved elsewhere, Ben gets a remark.
        {
            wp::Document doc;
            wp::load(doc, karte());
            wp::setFieldText(doc, QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2"));
            b->exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                    {{QStringLiteral("D"), wp::save(doc)}, {QStringLiteral("Z"), x.zAnna}});
            b->exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D WHERE ID=:Z"),
                    {{QStringLiteral("D"), karte(kTextB)}, {QStringLiteral("Z"), x.zBen}});
        }
        antwortSpeichern("bt2");
        w.btSaveClick();
        QCOMPARE(feld(x.daten(x.zAnna), "Note_DE@zeugnis"), QStringLiteral("2"));
        QCOMPARE(feld(x.daten(x.zAnna), "Note_MA@zeugnis"), QString());
        QCOMPARE(feld(x.daten(x.zBen), "Note_DE@zeugnis"), QStringLiteral("3"));
        QCOMPARE(feld(x.daten(x.zBen), "Text_Bemerkungen@zeugnis"), kTextB);
        QCOMPARE(feld(x.daten(x.zCem), "Note_MA@zeugnis"), QStringLiteral("4"));
        const QString bericht = presenter().last().content;
        QVERIFY2(bericht.contains(QStringLiteral("Gespeichert: 2 Zeugnisse")), qPrintable(bericht));
        QVERIFY2(bericht.contains(QStringLiteral("Albers, Anna (ZID %1)").arg(x.zAnna)), qPrintable(bericht));
        QVERIFY(bericht.contains(QStringLiteral("anderen Arbeitsplatz")));
        QVERIFY(w.DataChanged());
    }
};

KV_TEST_MAIN(TestKartenSchreiben)
#include "tst_kartenschreiben.moc"
