// Two machines on one school: the jobs that add to a pupil or move him
// (absences, promotion, grade collection), notes, a pupil taken out of a
// group and the database's identity. The school of a row and the other
// machine: ZweiArbeitsplaetzeFixture.h.

#include "app/ZweiArbeitsplaetzeFixture.h"

#include "core/DataRecords.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "grades/fFehlzeiten.h"
#include "grades/fNotensammlung.h"
#include "grades/fVSVersetzung.h"
#include "lists/documents/ZLDokument.h"
#include "lists/documents/fNotiz.h"
#include "lists/documents/fNotizenPID.h"
#include "platform/ui/StringGrid.h"
#include "records/fGruppen.h"
#include "reportcards/ZLFormular.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fZLFormularAuswahlDB.h"
#include "reportcards/fTBTabelle.h"
#include "support/ScriptedPresenter.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

using namespace kvtest;
using namespace zweiarbeitsplaetze;

class TestZweiArbeitsplaetzeJobs : public ZweiArbeitsplaetzeTest {
    Q_OBJECT

private Q_SLOTS:
    // The jobs that add to a pupil or move him: the grade collection, the absence
    // entry and the promotion. The grade collection writes only what the teacher
    // changed over the entry as loaded; none of them writes for a pupil deleted
    // meanwhile. The absence entry and the promotion leave a locked pupil alone
    // (the promotion names him). The grade collection is the teacher's own record,
    // not the pupil's: a lock does not stop it, on purpose (that row names it);
    // its grades reach a locked pupil's card only through the card's guarded write.
    void schuelerJobs_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("fehlzeiten"), QStringLiteral("versetzung")},
                                 kFaelle);
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("notensammlung")},
                                        {QStringLiteral("anderesFeld"), QStringLiteral("gleichesFeld"),
                                         QStringLiteral("sperren Notensammlung ohne Sperre"), QStringLiteral("versetzen"),
                                         QStringLiteral("loeschen")});
    }
    void schuelerJobs()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        const QString art = fall.section(QLatin1Char(' '), 0, 0);
        const db::Params anna{{QStringLiteral("P"), x.anna}};
        // What the other machine does; for the same field of the job its own record.
        const auto anderer = [&](const QString &gleichesFeld, const db::Params &p) {
            if (art != QLatin1String("gleichesFeld"))
                return andererArbeitsplatz(*b, QStringLiteral("schuelerdaten"), art, x);
            b->exec(gleichesFeld, p);
            return true;
        };
        const auto klasse = [&](int id) { return x.wert(QStringLiteral("Schueler"), QStringLiteral("Klasse"), id).toString(); };
        const auto annaDa = [&] { return x.s.count(QStringLiteral("Schueler"), QStringLiteral("ID=:I"), {{QStringLiteral("I"), x.anna}}) == 1; };

        if (weg == QLatin1String("fehlzeiten")) {
            TfrmFehlzeiten w(a);
            QVERIFY(w.Vorbereiten(x.anna));
            child(&w, "eDatum")->setText(QStringLiteral("14.11.2024"));
            child(&w, "eVSPUE")->setText(QStringLiteral("1"));
            QVERIFY(anderer(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, FTG_UE, FST_E, FST_UE, VSP_E, "
                                           "VSP_UE) VALUES (:P, :D, 1, 0, 0, 0, 0, 0)"),
                            {{QStringLiteral("P"), x.anna}, {QStringLiteral("D"), QDate(2024, 11, 14)}}));
            const bool gespeichert = w.FehlzeitSpeichern();
            const int zeilen = x.s.count(QStringLiteral("Fehlzeiten"), QStringLiteral("SchuelerID=:P"), anna);
            if (art == QLatin1String("sperren") || art == QLatin1String("loeschen")) {
                QVERIFY(!gespeichert);
                QCOMPARE(zeilen, 0);
                QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gespeichert"));
                QVERIFY2(presenter().last().content.contains(art == QLatin1String("sperren") ? QStringLiteral("gesperrt")
                                                                                               : QStringLiteral("gel\u00F6scht")),
                         qPrintable(presenter().last().content));
                QCOMPARE(child(&w, "eVSPUE")->text(), QStringLiteral("1")); // the typing stays
                QCOMPARE(annaDa(), art == QLatin1String("sperren"));
            } else {
                QVERIFY(gespeichert);
                QCOMPARE(zeilen, art == QLatin1String("gleichesFeld") ? 2 : 1); // both entries of the day count
                if (art == QLatin1String("anderesFeld"))
                    QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Strasse"), x.anna).toString(),
                             QStringLiteral("Lindenweg 9"));
                if (art == QLatin1String("versetzen"))
                    QCOMPARE(klasse(x.anna), QStringLiteral("4a"));
            }
        } else if (weg == QLatin1String("versetzung")) {
            TfrmVSVersetzung w(a);
            w.Vorbereiten();
            ui::StringGridModel *g = w.Grid()->grid();
            QCOMPARE(g->cell(1, TfrmVSVersetzung::SpKlasse), QStringLiteral("3a"));
            QCOMPARE(g->cell(1, TfrmVSVersetzung::SpKlasseNeu), QStringLiteral("4a"));
            g->setCell(1, TfrmVSVersetzung::SpVS, QStringLiteral("1"));
            QVERIFY(anderer(QStringLiteral("UPDATE Schueler SET Klasse='3b' WHERE ID=:P"), anna));
            presenter().answerButton(1); // "Ausführen"
            QVERIFY(w.btExecuteClick());
            const QString liste = child<QPlainTextEdit>(&w, "MList")->toPlainText();
            QCOMPARE(klasse(x.ben), QStringLiteral("4a"));
            QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Stufe"), x.ben).toInt(), 4);
            if (art == QLatin1String("loeschen")) {
                QVERIFY(!annaDa());
            } else {
                // Another machine's class stays, a promotion made there is not made twice, a lock holds and is named.
                const QString erwartet = art == QLatin1String("gleichesFeld") ? QStringLiteral("3b")
                                         : art == QLatin1String("sperren")    ? QStringLiteral("3a")
                                                                              : QStringLiteral("4a");
                QCOMPARE(klasse(x.anna), erwartet);
                QCOMPARE(liste.contains(QStringLiteral("Gesperrt, nicht ver\u00E4ndert: Anna Albers (3a)")),
                         art == QLatin1String("sperren"));
                if (art == QLatin1String("sperren"))
                    QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Stufe"), x.anna).toInt(), 3);
                if (art == QLatin1String("anderesFeld"))
                    QCOMPARE(x.wert(QStringLiteral("Schueler"), QStringLiteral("Strasse"), x.anna).toString(),
                             QStringLiteral("Lindenweg 9"));
            }
        } else {
            const int eintrag = int(a.insert(
                QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note, Note_I, Anmerkung) "
                               "VALUES (:P, 2024, 1, 'DE', '4', 4, 'mdl')"),
                anna));
            TfrmNotensammlung w(a);
            QVERIFY(NotensammlungDeutsch(w, x));
            QCOMPARE(w.NID(), eintrag);
            auto *note = child(&w, "eNote");
            note->selectAll();
            QTest::keyClicks(note, QStringLiteral("2"));
            QVERIFY(w.MDataChanged());
            QVERIFY(anderer(QStringLiteral("UPDATE Notensammlung SET Note='3', Note_I=3 WHERE ID=:E"),
                            {{QStringLiteral("E"), eintrag}}));
            if (art == QLatin1String("anderesFeld"))
                b->exec(QStringLiteral("UPDATE Notensammlung SET Anmerkung='schr' WHERE ID=:E"),
                        {{QStringLiteral("E"), eintrag}});
            const bool gespeichert = w.SaveEintrag();
            const auto wert = [&](const QString &spalte) { return x.wert(QStringLiteral("Notensammlung"), spalte, eintrag).toString(); };
            if (art == QLatin1String("gleichesFeld") || art == QLatin1String("loeschen")) {
                QVERIFY(!gespeichert);
                QCOMPARE(note->text(), QStringLiteral("2")); // the typing stays
                QVERIFY(w.MDataChanged());
                QCOMPARE(wert(QStringLiteral("Note")), art == QLatin1String("gleichesFeld") ? QStringLiteral("3") : QStringLiteral("4"));
                QVERIFY2(presenter().last().content.contains(art == QLatin1String("gleichesFeld")
                                                                 ? QStringLiteral("Am anderen Arbeitsplatz ge\u00E4ndert: Note")
                                                                 : QStringLiteral("gel\u00F6scht")),
                         qPrintable(presenter().last().content));
                QCOMPARE(x.s.count(QStringLiteral("Notensammlung"), QStringLiteral("SchuelerID=:P"), anna), 1);
                if (art == QLatin1String("gleichesFeld")) {
                    // Said once; saved again, the teacher's grade goes over the one seen now.
                    QVERIFY(w.SaveEintrag());
                    QCOMPARE(wert(QStringLiteral("Note")), QStringLiteral("2"));
                }
            } else {
                QVERIFY(gespeichert);
                QCOMPARE(wert(QStringLiteral("Note")), QStringLiteral("2"));
                QCOMPARE(wert(QStringLiteral("Anmerkung")),
                         art == QLatin1String("anderesFeld") ? QStringLiteral("schr") : QStringLiteral("mdl"));
                if (art == QLatin1String("sperren"))
                    QVERIFY(x.wert(QStringLiteral("Schueler"), QStringLiteral("MLock"), x.anna).toBool());
                if (art == QLatin1String("versetzen"))
                    QCOMPARE(klasse(x.anna), QStringLiteral("4a"));
            }
            w.SetMDataChanged(false);
        }
    }

    // A note saved in the note window or in the notes table writes only what the
    // teacher changed, over the note as read: the office's change of another column
    // stays. Its change of the note's text, kept or still open on the server as the
    // teacher saves, holds and is said with the window's word for the column; the
    // typing stays in the window, and saved again it goes over the note as it is then.
    void notizen_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("notiz"), QStringLiteral("notizen")},
               {QStringLiteral("anderesFeld"), QStringLiteral("gleichesFeld")});
        for (const char *weg : {"notiz", "notizen"})
            QTest::newRow(qPrintable(QStringLiteral("%1 gleichzeitig postgres").arg(QLatin1String(weg))))
                << QString::fromLatin1(weg) << QStringLiteral("gleichzeitig") << true;
    }
    void notizen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        TZLDokumente d;
        d.Database = [&a] { return &a; };
        const int id = d.SaveNotiz(-1, x.anna, QStringLiteral("Notiz"), QStringLiteral("Mutter angerufen"),
                                   QStringLiteral("Eltern"), QDate(2024, 11, 4), QDate(), 0);
        const QString buero = QStringLiteral("Mutter angerufen; Sekretariat: Vater meldet sich");
        const QString getippt = QStringLiteral("Mutter angerufen, R\u00FCckruf morgen");
        const bool anderesFeld = fall == QLatin1String("anderesFeld");
        const QString aenderung = anderesFeld ? QStringLiteral("UPDATE Dokumente SET Kategorie='Gesundheit' WHERE ID=:I")
                                              : QStringLiteral("UPDATE Dokumente SET Bemerkung=:B WHERE ID=:I");
        const db::Params werte = anderesFeld ? db::Params{{QStringLiteral("I"), id}}
                                             : db::Params{{QStringLiteral("B"), buero}, {QStringLiteral("I"), id}};
        std::optional<AndererHaeltOffen> offen;
        const auto anderer = [&] {
            if (fall == QLatin1String("gleichzeitig"))
                offen.emplace([&] { return zweiterArbeitsplatz(a); }, [&](db::Connection &c) { c.exec(aenderung, werte); },
                              std::chrono::milliseconds(1000));
            else
                QCOMPARE(b->exec(aenderung, werte), 1);
        };
        const auto gespeichert = [&](const QString &spalte) {
            return x.s.value(QStringLiteral("SELECT %1 FROM Dokumente WHERE ID=:I").arg(spalte), {{QStringLiteral("I"), id}})
                .toString();
        };
        QString nachDemErsten, box;
        bool tippenBleibt = false;
        if (weg == QLatin1String("notiz")) {
            presenter().answerDialog([&](QDialog *dlg) -> int {
                auto *n = qobject_cast<TfrmNotiz *>(dlg);
                n->eMemo->setPlainText(getippt);
                anderer();
                n->btSave->click();
                nachDemErsten = gespeichert(QStringLiteral("Bemerkung"));
                if (!anderesFeld) {
                    box = presenter().last().content;
                    tippenBleibt = n->result() != QDialog::Accepted && n->eMemo->toPlainText() == getippt;
                    n->btSave->click();
                }
                return n->result();
            });
            QVERIFY(d.DLGNotiz(nullptr, id, x.anna, QStringLiteral("NOTIZ")));
        } else {
            TfrmNotizenPID w(d);
            w.Open(x.anna);
            ui::StringGridModel *g = w.sgNotizen->grid();
            QCOMPARE(g->cell(1, 0), QString::number(id));
            g->setData(g->cellIndex(1, 2), getippt);
            anderer();
            w.DataWrite();
            nachDemErsten = gespeichert(QStringLiteral("Bemerkung"));
            if (!anderesFeld) {
                box = presenter().last().content;
                tippenBleibt = w.GridChanged() && g->cell(1, 2) == getippt;
                QCOMPARE(w.DataWrite(), 1);
                QVERIFY(!w.GridChanged());
            }
        }
        if (offen)
            QVERIFY2(offen->fehler().isEmpty(), qPrintable(offen->fehler()));
        if (anderesFeld) {
            QCOMPARE(nachDemErsten, getippt);
            QCOMPARE(gespeichert(QStringLiteral("Kategorie")), QStringLiteral("Gesundheit"));
            QCOMPARE(presenter().messageCount(), 0);
        } else {
            QCOMPARE(nachDemErsten, buero);
            QVERIFY2(box.contains(QStringLiteral("Am anderen Arbeitsplatz ge\u00E4ndert: Notiz")), qPrintable(box));
            QVERIFY(tippenBleibt);
            QCOMPARE(gespeichert(QStringLiteral("Bemerkung")), getippt); // saved again, after the box
        }
    }

    // Taking a pupil out of a group: a lock set on another machine after the groups
    // window read him, kept or on the server still open as he is taken out, holds
    // and is said; he stays a member.
    void gruppenmitgliedEntfernen_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("gruppenablage")}, {QStringLiteral("sperren")});
        QTest::newRow("gruppenablage gleichzeitig postgres") << QStringLiteral("gruppenablage")
                                                             << QStringLiteral("gleichzeitig") << true;
    }
    void gruppenmitgliedEntfernen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        QCOMPARE(GruppeMitgliedAdd(a, x.anna, x.gruppe), TMitgliedAufnahme::Aufgenommen);
        const QString sperren = QStringLiteral("UPDATE Schueler SET MLock=:L WHERE ID=:I");
        const db::Params werte{{QStringLiteral("L"), true}, {QStringLiteral("I"), x.anna}};
        std::optional<AndererHaeltOffen> offen;
        if (fall == QLatin1String("gleichzeitig"))
            offen.emplace([&] { return zweiterArbeitsplatz(a); }, [&](db::Connection &c) { c.exec(sperren, werte); },
                          std::chrono::milliseconds(1000));
        else
            QCOMPARE(b->exec(sperren, werte), 1);
        presenter().answerButton(1); // "Schüler entfernen"
        QVERIFY(!GruppeMitgliedDelete(a, x.anna, x.gruppe));
        if (offen)
            QVERIFY2(offen->fehler().isEmpty(), qPrintable(offen->fehler()));
        QCOMPARE(x.s.count(QStringLiteral("PGruppen_MB"), QStringLiteral("GID=:G AND PID=:P"),
                           {{QStringLiteral("G"), x.gruppe}, {QStringLiteral("P"), x.anna}}),
                 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Nicht gel\u00F6scht"));
        QCOMPARE(presenter().last().content, SchuelerStandText(TSchuelerStand::Gesperrt));
    }

    // A group deleted here while another machine adds a member, its change still
    // open: either the member and the group go together or the group stays with
    // him; no membership of a group that is gone remains.
    void gruppeLoeschenMitgliedOffen_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("gruppe")}, {QStringLiteral("mitgliedOffen")});
    }
    void gruppeLoeschenMitgliedOffen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        TMitgliedAufnahme dort = TMitgliedAufnahme::SchonMitglied;
        std::optional<AndererHaeltOffen> anderer;
        anderer.emplace([&] { return zweiterArbeitsplatz(a); },
                        [&](db::Connection &c) { dort = GruppeMitgliedAdd(c, x.ben, x.gruppe, true); },
                        std::chrono::milliseconds(800));
        presenter().answerButton(1); // "Gruppe löschen"
        const bool geloescht = GruppeLoeschen(a, x.gruppe);
        const QString fehlerDort = anderer->fehler();
        anderer.reset();
        const auto zahl = [&](const char *sql) { return b->scalar(QString::fromLatin1(sql)).toInt(); };
        QCOMPARE(zahl("SELECT COUNT(*) FROM PGruppen_MB m WHERE NOT EXISTS (SELECT 1 FROM PGruppen g WHERE g.ID = m.GID)"), 0);
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM PGruppen WHERE ID=:G"), {{QStringLiteral("G"), x.gruppe}}).toInt(),
                 geloescht ? 0 : 1);
        if (server) {
            // The server lets the deletion wait for the other machine's change, then takes the member along.
            QVERIFY2(fehlerDort.isEmpty(), qPrintable(fehlerDort));
            QCOMPARE(dort, TMitgliedAufnahme::Aufgenommen);
            QVERIFY(geloescht);
        }
    }

    // Two machines give the database its identity at the same moment: the other
    // machine's is still open as this one gives one. One identity stays, the same
    // on both. (On a file the engine lets one write at a time.)
    void datenbankkennungOffen_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        QTest::addColumn<bool>("server");
        QTest::newRow("datenbankkennung offen postgres") << QStringLiteral("datenbankkennung") << QStringLiteral("offen")
                                                         << true;
    }
    void datenbankkennungOffen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        a.exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie='DATEI' AND Name='DatenbankGUID'"));
        QString andere;
        AndererHaeltOffen anderer([&] { return zweiterArbeitsplatz(a); },
                                  [&](db::Connection &c) { andere = DatenbankKennung(c, true); },
                                  std::chrono::milliseconds(1000));
        const QString kennung = DatenbankKennung(a, true);
        QVERIFY2(anderer.fehler().isEmpty(), qPrintable(anderer.fehler()));
        QVERIFY(!kennung.isEmpty());
        QCOMPARE(kennung, andere);
        QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Kategorie='DATEI' AND "
                                          "Name='DatenbankGUID'"))
                     .toInt(),
                 1);
    }

    // A subject renamed on one machine while the other writes a new grade of it: the
    // grade follows the rename (the rename under way when the grade is written, also from
    // the teacher's window, which says so) or the rename waits for the grade and takes it
    // along (the grade under way when the subject is renamed). No entry stays under the
    // old code, which no subject has then. (On a file the engine lets one write at a time.)
    void fachUmbenannt_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        QTest::addColumn<bool>("server");
        for (const char *fall : {"umbenennen", "note", "fenster"})
            QTest::newRow(qPrintable(QStringLiteral("notensammlung %1 offen postgres").arg(QLatin1String(fall))))
                << QStringLiteral("notensammlung") << QString::fromLatin1(fall) << true;
    }
    void fachUmbenannt()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        TNotensammlungWerte w;
        w.Note = QStringLiteral("2");
        // Each machine's step, on its own thread for the other machine: what went wrong, as text.
        QString fehlerNote, fehlerUmbenennen;
        const auto note = [&](db::Connection &c) {
            if (TNotensammlungRepository(c).write(x.anna, 2024, 1, QStringLiteral("DE"), w) !=
                TNotensammlungRepository::Ergebnis::Eingefuegt)
                fehlerNote = QStringLiteral("not inserted");
        };
        const auto umbenennen = [&](db::Connection &c) {
            if (!TNotensammlungRepository(c).renameFach(QStringLiteral("DE"), QStringLiteral("DEU"), &fehlerUmbenennen))
                fehlerUmbenennen += QStringLiteral(" (not renamed)");
        };
        // Ben's entry is there before: the rename takes it in either case.
        a.exec(QStringLiteral("INSERT INTO Notensammlung (SchuelerID, SJ, HJ, FachKZ, Note) VALUES (:P, 2024, 1, 'DE', '3')"),
               {{QStringLiteral("P"), x.ben}});
        std::optional<TfrmNotensammlung> fenster;
        if (fall == QLatin1String("fenster")) {
            fenster.emplace(a);
            QVERIFY(NotensammlungDeutsch(*fenster, x));
            QTest::keyClicks(child(&*fenster, "eNote"), QStringLiteral("2"));
        }
        {
            AndererHaeltOffen anderer([&] { return zweiterArbeitsplatz(a); },
                                      fall == QLatin1String("note") ? std::function<void(db::Connection &)>(note)
                                                                    : std::function<void(db::Connection &)>(umbenennen),
                                      std::chrono::milliseconds(1000));
            if (fall == QLatin1String("umbenennen"))
                note(a);
            else if (fenster)
                QVERIFY(fenster->SaveEintrag());
            else
                umbenennen(a);
            QVERIFY2(anderer.fehler().isEmpty(), qPrintable(anderer.fehler()));
        }
        if (fenster) {
            QCOMPARE(presenter().last().instruction, QStringLiteral("Fach umbenannt"));
            QVERIFY2(presenter().last().content.contains(QStringLiteral("unter <b>DEU</b> gespeichert")),
                     qPrintable(presenter().last().content));
            fenster->hide();
        }
        QVERIFY2(fehlerNote.isEmpty(), qPrintable(fehlerNote));
        QVERIFY2(fehlerUmbenennen.isEmpty(), qPrintable(fehlerUmbenennen));
        QCOMPARE(x.s.count(QStringLiteral("Faecher"), QStringLiteral("Name='DEU'")), 1);
        QCOMPARE(x.s.count(QStringLiteral("Notensammlung"), QStringLiteral("FachKZ='DE'")), 0);
        QCOMPARE(x.s.count(QStringLiteral("Notensammlung"), QStringLiteral("FachKZ='DEU' AND SchuelerID=:P AND Note='2'"),
                           {{QStringLiteral("P"), x.anna}}),
                 1);
        QCOMPARE(x.s.count(QStringLiteral("Notensammlung"), QStringLiteral("FachKZ='DEU'")), 2);
    }

    // One entry per pupil, half-year and subject, held by the table's key. Both
    // machines make Anna's German of 2024/1 at once: the second hears that it was
    // made meanwhile, and the first one's grade stays the one entry (before, both
    // heard "Eingefuegt" and one grade was never seen again). A subject renamed to a
    // code under which the other machine is writing Anna's grade ("deu", which no
    // subject has, so nothing held it) is refused instead of giving her two entries
    // of the new subject. The entry window that found no entry, while another machine
    // made it: its typing stays, said once; saved again, it goes over the entry.
    void einEintragJeFach_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("fall");
        QTest::addColumn<bool>("server");
        for (const char *fall : {"gleichzeitig", "umbenennen"})
            QTest::newRow(qPrintable(QStringLiteral("notensammlung %1 offen postgres").arg(QLatin1String(fall))))
                << QStringLiteral("notensammlung") << QString::fromLatin1(fall) << true;
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("notensammlung")}, {QStringLiteral("fensterNeu")});
    }
    void einEintragJeFach()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        const db::Params anna{{QStringLiteral("P"), x.anna}};
        const auto schreiben = [&](db::Connection &c, const char *kz, const char *note) {
            TNotensammlungWerte w;
            w.Note = QString::fromLatin1(note);
            return TNotensammlungRepository(c).write(x.anna, 2024, 1, QString::fromLatin1(kz), w);
        };
        const auto eintraege = [&](const QString &wo) {
            QStringList l;
            for (db::Rows r = a.query(QStringLiteral("SELECT FachKZ, Note FROM Notensammlung WHERE SchuelerID=:P AND ") + wo +
                                          QStringLiteral(" ORDER BY ID"),
                                      anna);
                 r.next();)
                l << r.value(0).toString() + u'=' + r.value(1).toString();
            return l;
        };
        if (fall == QLatin1String("gleichzeitig")) {
            QString fehler;
            {
                AndererHaeltOffen anderer([&] { return zweiterArbeitsplatz(a); },
                                          [&](db::Connection &c) { schreiben(c, "DE", "2"); }, std::chrono::milliseconds(1000));
                try {
                    schreiben(a, "de", "4");
                } catch (const TEintragAngelegt &e) {
                    fehler = e.message();
                }
                QVERIFY2(anderer.fehler().isEmpty(), qPrintable(anderer.fehler()));
            }
            QVERIFY2(fehler.contains(QStringLiteral("inzwischen an einem anderen Arbeitsplatz angelegt (Note 2)")), qPrintable(fehler));
            QCOMPARE(eintraege(QStringLiteral("UPPER(FachKZ)='DE'")), QStringList{QStringLiteral("DE=2")});
            // The same grade made on both machines at once loses nothing and is no fault.
            AndererHaeltOffen gleich([&] { return zweiterArbeitsplatz(a); },
                                     [&](db::Connection &c) { schreiben(c, "MA", "1"); }, std::chrono::milliseconds(500));
            QCOMPARE(schreiben(a, "MA", "1"), TNotensammlungRepository::Ergebnis::Aktualisiert);
            QVERIFY2(gleich.fehler().isEmpty(), qPrintable(gleich.fehler()));
            QCOMPARE(eintraege(QStringLiteral("FachKZ='MA'")), QStringList{QStringLiteral("MA=1")});
        } else if (fall == QLatin1String("umbenennen")) {
            schreiben(a, "DE", "3");
            QString fehler;
            std::optional<int> umbenannt;
            {
                AndererHaeltOffen anderer([&] { return zweiterArbeitsplatz(a); },
                                          [&](db::Connection &c) { schreiben(c, "deu", "1"); }, std::chrono::milliseconds(1000));
                umbenannt = TNotensammlungRepository(a).renameFach(QStringLiteral("DE"), QStringLiteral("DEU"), &fehler);
                QVERIFY2(anderer.fehler().isEmpty(), qPrintable(anderer.fehler()));
            }
            QVERIFY(!umbenannt);
            QVERIFY2(fehler.contains(QStringLiteral("bereits 1 Eintr\u00E4ge mit dem K\u00FCrzel <b>DEU</b>")), qPrintable(fehler));
            QCOMPARE(x.s.count(QStringLiteral("Faecher"), QStringLiteral("Name='DE'")), 1);
            QCOMPARE(eintraege(QStringLiteral("HJ=1")), (QStringList{QStringLiteral("DE=3"), QStringLiteral("deu=1")}));
        } else {
            TfrmNotensammlung w(a);
            QVERIFY(NotensammlungDeutsch(w, x));
            QCOMPARE(w.NID(), -1);
            auto *note = child(&w, "eNote");
            QTest::keyClicks(note, QStringLiteral("4"));
            schreiben(*b, "DE", "2");
            QVERIFY(!w.SaveEintrag());
            QCOMPARE(note->text(), QStringLiteral("4")); // the typing stays
            QVERIFY(w.MDataChanged());
            QVERIFY2(presenter().last().content.contains(QStringLiteral("Am anderen Arbeitsplatz ge\u00E4ndert: Note")),
                     qPrintable(presenter().last().content));
            QCOMPARE(eintraege(QStringLiteral("HJ=1")), QStringList{QStringLiteral("DE=2")});
            // Said once; saved again, the teacher's grade goes over the one seen now.
            QVERIFY(w.SaveEintrag());
            QCOMPARE(eintraege(QStringLiteral("HJ=1")), QStringList{QStringLiteral("DE=4")});
            w.SetMDataChanged(false);
        }
    }

    // The deletions of a pupil's notes and of text modules delete what their question
    // counted: a note or module another machine adds, or a module it marks, while the
    // question stands stays and is named; every row the question did not count stays.
    void gezaehltLoeschen_data()
    {
        zweiArbeitsplaetzeZeilen("weg", {QStringLiteral("notizen")}, {QStringLiteral("alle")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("textbausteine")},
                                        {QStringLiteral("markiert"), QStringLiteral("gruppe"), QStringLiteral("sammlung")});
        zweiArbeitsplaetzeWeitereZeilen({QStringLiteral("formularsammlung")},
                                        {QStringLiteral("gruppe"), QStringLiteral("sammlung")});
    }
    void gezaehltLoeschen()
    {
        ZWEI_ARBEITSPLAETZE_ZEILE();
        const bool notizen = weg == QLatin1String("notizen"), formulare = weg == QLatin1String("formularsammlung");
        const QString tabelle = notizen ? QStringLiteral("Dokumente")
                                : formulare ? QStringLiteral("Formulare")
                                            : QStringLiteral("Textbausteine");
        const auto ids = [&](const QString &t) {
            QList<int> l;
            db::Rows r = a.query(QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(t));
            while (r.next())
                l << r.value(0).toInt();
            return l;
        };
        const auto baustein = [&](db::Connection &c, int sammlung, const char *kz, const char *bereich, bool m) {
            return int(c.insert(QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, M, Fachbereich, KZ, Text, "
                                               "Format, Wertung) VALUES (:S, 0, :M, :B, :KZ, 'Text', '', 0)"),
                                {{QStringLiteral("S"), sammlung}, {QStringLiteral("M"), m},
                                 {QStringLiteral("B"), QString::fromLatin1(bereich)}, {QStringLiteral("KZ"), QString::fromLatin1(kz)}}));
        };
        QList<int> gezaehlt, bleiben; // what the question counts; what it does not, which stays
        int neu = 0;                   // what the other machine puts into the question meanwhile
        std::function<void()> anderer;
        QString bericht;
        TZLDokumente d;
        d.Database = [&a] { return &a; };
        if (notizen) {
            const auto notiz = [&](TZLDokumente &dd, int sid, const char *text) {
                return dd.SaveNotiz(-1, sid, QStringLiteral("Notiz"), QString::fromLatin1(text), QStringLiteral("Eltern"),
                                    QDate(2024, 11, 4), QDate(), 0);
            };
            gezaehlt = {notiz(d, x.anna, "angerufen"), notiz(d, x.anna, "Brief")};
            bleiben = {notiz(d, x.ben, "Bens Notiz")};
            bleiben << int(a.insert(QStringLiteral("INSERT INTO Dokumente (PID, Typ, Bezeichnung) VALUES (:P, 'PDF', 'Zeugnis')"),
                                    {{QStringLiteral("P"), x.anna}}));
            anderer = [&, notiz] {
                TZLDokumente dd;
                dd.Database = [&b] { return b.get(); };
                neu = notiz(dd, x.anna, "Sekretariat");
            };
            bericht = QStringLiteral("Erst nach der Frage hinzugekommen, nicht gel\u00F6scht: 1 Notiz.");
        } else if (formulare) {
            QVERIFY(gFormularsammlung && gFormularsammlung->Setup());
            const auto vorlage = [&](db::Connection &c, const char *name, const char *kategorie) {
                return int(c.insert(QStringLiteral("INSERT INTO Formulare (SammlungID, Name, TYP, Kategorie) "
                                                   "VALUES (1, :N, 'KVZ', :K)"),
                                    {{QStringLiteral("N"), QString::fromLatin1(name)},
                                     {QStringLiteral("K"), QString::fromLatin1(kategorie)}}));
            };
            const int zeugnis = vorlage(a, "Zeugnis GS 3", "Zeugnis"), liste = vorlage(a, "Zensurenliste", "Listen");
            const bool gruppe = fall == QLatin1String("gruppe");
            gezaehlt = gruppe ? QList<int>{zeugnis} : QList<int>{zeugnis, liste};
            bleiben = gruppe ? QList<int>{liste} : QList<int>{};
            anderer = [&, vorlage] { neu = vorlage(*b, "Zeugnis GS 4", "Zeugnis"); };
            bericht = QStringLiteral("Erst nach der Frage hinzugekommen, nicht gel\u00F6scht: 1 Formular.");
        } else {
            gTextbausteine->ASammlungID = 1;
            const int andereSammlung = baustein(a, 2, "AS1", "Deutsch", true);
            const int mathe = baustein(a, 1, "MA1", "Mathematik", false);
            if (fall == QLatin1String("markiert")) {
                a.exec(QStringLiteral("UPDATE Textbausteine SET M = :M WHERE ID = :I"),
                       {{QStringLiteral("M"), true}, {QStringLiteral("I"), x.baustein}});
                gezaehlt = {x.baustein};
                bleiben = {andereSammlung, mathe};
                anderer = [&] {
                    b->exec(QStringLiteral("UPDATE Textbausteine SET M = :M WHERE ID = :I"),
                            {{QStringLiteral("M"), true}, {QStringLiteral("I"), mathe}});
                    neu = mathe;
                };
            } else {
                const bool gruppe = fall == QLatin1String("gruppe");
                gezaehlt = gruppe ? QList<int>{x.baustein} : ids(QStringLiteral("Textbausteine WHERE SammlungID = 1"));
                bleiben = gruppe ? QList<int>{andereSammlung, mathe} : QList<int>{andereSammlung};
                anderer = [&] { neu = baustein(*b, 1, "ZWA2", "Deutsch", false); };
            }
            bericht = QStringLiteral("Erst nach der Frage hinzugekommen, nicht gel\u00F6scht: 1 Textbaustein.");
        }
        presenter().answerButton(1, anderer);
        if (notizen) {
            TfrmNotizenPID w(d);
            w.Open(x.anna);
            w.AlleNotizenLoeschen();
        } else if (formulare) {
            TfrmZLFormularAuswahlDB w;
            w.Vorbereiten(QString(), -1, false);
            if (fall == QLatin1String("gruppe")) {
                QVERIFY(w.SelectKategorie(QStringLiteral("Zeugnis")));
                w.KategorieLoeschen();
            } else {
                w.AlleLoeschen();
            }
        } else {
            TfrmTBTabelle w;
            if (fall == QLatin1String("markiert")) {
                w.DeleteMarkiert();
            } else if (fall == QLatin1String("gruppe")) {
                w.cbBereich->setCurrentIndex(w.cbBereich->findText(QStringLiteral("Deutsch")));
                w.DeleteGruppe();
            } else {
                w.DeleteSammlung();
            }
        }
        QCOMPARE(presenter().pendingAnswers(), 0);
        const QList<Shown> gezeigt = presenter().shown(Shown::Message);
        QCOMPARE(gezeigt.size(), 2); // the question and what was left
        QVERIFY2(gezeigt.first().content.contains((gezaehlt.size() == 1 ? QStringLiteral("Gel\u00F6scht wird %1 ")
                                                                         : QStringLiteral("Gel\u00F6scht werden %1 "))
                                                      .arg(gezaehlt.size())),
                 qPrintable(gezeigt.first().content));
        QVERIFY2(gezeigt.last().content.contains(bericht), qPrintable(gezeigt.last().content));
        QVERIFY(neu > 0);
        const QList<int> da = ids(tabelle);
        for (int id : std::as_const(gezaehlt))
            QVERIFY2(!da.contains(id), qPrintable(QString::number(id)));
        for (int id : std::as_const(bleiben) + QList<int>{neu})
            QVERIFY2(da.contains(id), qPrintable(QString::number(id)));
    }
};

KV_TEST_MAIN(TestZweiArbeitsplaetzeJobs)
#include "tst_zweiarbeitsplaetze_jobs.moc"
