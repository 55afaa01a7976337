/*
 * Holds the grades of one class and half-year in a grid and writes changed cells back into the
 * stored report card documents. SetHalbjahr and SetSpaltenliste come first, then Laden, which
 * gives each card two rows: its own and, below it, the one for the previous half-year. At its end
 * Laden keeps a copy of all cells in FGeladen; the editing methods change the grid alone, and a
 * cell counts as changed when it differs from that copy. Speichern writes those cells in one
 * transaction and renews the copy after the commit. Row state lives in the grid's marks: column 0
 * for a current row, column 1 for a locked one.
 */
#include "grades/ZLZensurentabelle.h"

#include "core/DataRecords.h"
#include "platform/db/Connection.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/Formulardaten.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLWPT.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

// Stands in a cell whose field the card's document does not have, or whose document could not be
// read. Such a cell takes no entry and is not saved, and Zelle gives it out as empty text.
const QString TZensurentabelle::Leerfeld = QStringLiteral("\u00A4");

namespace {
const QString kKVZ = QStringLiteral("KVZ");

// Every field's first text, read in one pass over the document.
QHash<QString, QString> feldTexte(const wp::Document &doc)
{
    QHash<QString, QString> texte;
    for (const wp::Range &r : wp::fields(doc))
        if (!texte.contains(r.name))
            texte.insert(r.name, r.plainText());
    return texte;
}

// Each branch must begin with exactly "ORDER BY ": Laden cuts off these nine characters and hands
// the rest to the dialect. An unknown index sorts by name, an empty one by pupil ID.
QString ordnung(const QString &index)
{
    if (index == QLatin1String("ixName"))
        return QStringLiteral("ORDER BY z.Name,z.Vorname");
    if (index == QLatin1String("ixGeschlecht"))
        return QStringLiteral("ORDER BY z.Geschlecht,z.Name,z.Vorname");
    if (index == QLatin1String("ixSchuelerNr"))
        return QStringLiteral("ORDER BY s.SNR");
    if (index == QLatin1String("ixSchuelerID") || index.isEmpty())
        return QStringLiteral("ORDER BY SID");
    return QStringLiteral("ORDER BY z.Name, z.Vorname");
}
}  // namespace

TZensurentabelle::TZensurentabelle(db::Connection &c, ui::StringGridModel *grid) : FDB(c), FGrid(grid) {}

// Does not reload the grid, so Laden has to follow: Speichern compares every card with these two
// values and would report rows read for another half-year as moved.
void TZensurentabelle::SetHalbjahr(const QString &schuljahr, int halbjahr)
{
    FSchuljahr = schuljahr;
    FHalbjahr = halbjahr;
    VorHalbjahr(schuljahr, halbjahr, FPrevSchuljahr, FPrevHalbjahr);
}

// Empties the table down to its header, unsaved entries included; Laden must fill it again.
void TZensurentabelle::SetSpaltenliste(const QString &liste)
{
    FSchluessel = SpaltenSchluessel(liste);
    spaltenAufbauen();
}

// The grid shrinks to the header row, so everything kept by row number (copies, target fields,
// scales) is dropped with it; left over, it would be matched to the wrong cards. The kind of each
// column goes into the header's mark, where Art reads it.
void TZensurentabelle::spaltenAufbauen()
{
    FGrid->setFixed(1, ErsteSchluesselSpalte);
    FGrid->setGridSize(1, ErsteSchluesselSpalte + int(FSchluessel.size()));
    FGrid->setRowCells(0, QStringList());
    FGrid->setFixedRowRotated(0, true);
    FGrid->clearMarks();
    for (int i = 0; i < FSchluessel.size(); ++i) {
        const int col = ErsteSchluesselSpalte + i;
        FGrid->setCell(0, col, FSchluessel.at(i));
        FGrid->setMarkValue(0, col, int(SpaltenArt(FSchluessel.at(i))));
    }
    FGeladen.clear();
    FZieleGeladen.clear();
    FSkalen.clear();
    FOffeneSkalen.clear();
}

// A row without an entry, such as one for a pupil who had no card in the previous half-year,
// counts as Noten.
TSkala TZensurentabelle::Skala(int row) const
{
    return FSkalen.value(row, TSkala::Noten);
}

// False means that the cards could not be read; the table is then empty except for its header.
// Unreadable single cards and a failure with the previous grades just add to fehler, and the
// result stays true.
bool TZensurentabelle::Laden(const QString &klasse, const TZensurentabelleOptionen &opt, QStringList *fehler,
                             const TZensurenFortschritt &fortschritt)
{
    spaltenAufbauen();
    QString sql = QStringLiteral(
        "SELECT z.ID AS ZID, z.SchuelerID AS SID, z.MLock AS ZLock, z.Schuljahr, z.Halbjahr, z.Klasse, z.Zeugnisdaten, "
        "z.Name, z.Vorname, z.Geschlecht, z.Schulform, z.Stufe, s.SNR AS SNR, s.MLock AS SLock "
        "FROM Zeugnisse z JOIN Schueler s ON (z.SchuelerID=s.ID) "
        "WHERE (z.Schuljahr=:Schuljahr) AND (z.Halbjahr=:Halbjahr) ");
    db::Params params{{QStringLiteral("Schuljahr"), FSchuljahr},
                      {QStringLiteral("Halbjahr"), FHalbjahr},
                      {QStringLiteral("ZFormulartyp"), kKVZ}};
    // Kept apart from sql because the query for the previous half-year uses it again in its
    // subquery. Both call the table z, so the same text and the same parameters fit.
    QString filter;
    if (klasse == QLatin1String("<M>")) {
        filter = QStringLiteral("AND (z.M=:Mark) ");
        params.insert(QStringLiteral("Mark"), true);
    } else if (klasse != QLatin1String("<Alle>")) {
        filter = QStringLiteral("AND (z.Klasse=:Klasse) ");
        params.insert(QStringLiteral("Klasse"), klasse);
    }
    // mid(9) drops "ORDER BY ", so "ORDER BY s.SNR" goes to the dialect as "s.SNR".
    sql += filter + QStringLiteral("AND (z.Formulartyp=:ZFormulartyp) ") + QStringLiteral("ORDER BY ") + FDB.dialect().germanOrderBy(ordnung(opt.IndexSchueler).mid(9));

    struct Karte {
        QStringList kopf;
        bool gesperrt;
        QString dokument;
        QString name;
        TSkala skala;
    };
    // All cards are read before a row is written, since the grid's size depends on their number
    // and an error halfway must not leave some of them in the table.
    QList<Karte> karten;
    // Cards of several classes: the class tells two namesakes apart.
    const bool mitKlasse = filter.isEmpty() || klasse == QLatin1String("<M>");
    try {
        db::Rows q = FDB.query(sql, params);
        while (q.next()) {
            const QString name = q.value(QStringLiteral("Name")).toString();
            const QString vorname = q.value(QStringLiteral("Vorname")).toString();
            const QString kl = q.value(QStringLiteral("Klasse")).toString();
            const QString form = q.value(QStringLiteral("Schulform")).toString();
            const int stufe = q.value(QStringLiteral("Stufe")).toInt();
            const TSkala skala = SkalaDerKarte(FDB, form, stufe);
            if (skala == TSkala::Offen) {
                // Each pair of form and level without a settled scale is noted once, however many
                // cards share it. simplified() keeps stray blanks in the form from making a second
                // entry.
                const TOffeneSkala offen{form.simplified(), stufe, SkalaUngewiss(FDB, form, stufe)};
                if (!FOffeneSkalen.contains(offen))
                    FOffeneSkalen << offen;
            }
            // The order is that of the grid's head columns: card ID, pupil ID, school year,
            // half-year, sex, name. ZeugnisID, SchuelerID and TabellenZeilen read them by
            // position. A lock on the card or on the pupil is enough to lock the row.
            karten.append({{q.value(QStringLiteral("ZID")).toString(), q.value(QStringLiteral("SID")).toString(),
                            FSchuljahr, QString::number(FHalbjahr), q.value(QStringLiteral("Geschlecht")).toString(),
                            name + QStringLiteral(", ") + vorname +
                                (mitKlasse && !kl.isEmpty() ? QStringLiteral("  (") + kl + QLatin1Char(')') : QString())},
                           q.value(QStringLiteral("ZLock")).toBool() || q.value(QStringLiteral("SLock")).toBool(),
                           QString::fromUtf8(q.value(QStringLiteral("Zeugnisdaten")).toByteArray()),
                           vorname + QLatin1Char(' ') + name,
                           skala});
        }
    } catch (const db::Error &e) {
        if (fehler)
            *fehler << e.message();
        return false;
    }

    const int n = int(karten.size());
    // Header plus two rows for each card: 3 cards make 7 rows. Without cards one blank row
    // remains, which has no mark and so takes no entry.
    FGrid->setGridSize(n == 0 ? 2 : 2 * n + 1, FGrid->gridCols());
    for (int k = 0; k < n; ++k) {
        const int row = ZeileVonZeugnis(k);
        const Karte &karte = karten.at(k);
        FGrid->setMarkValue(row, 0, AktuelleZeile);
        if (karte.gesperrt)
            FGrid->setMarkValue(row, 1, Gesperrt);
        FGrid->setRowCells(row, karte.kopf);
        FSkalen.insert(row, karte.skala);
        zeileFuellen(row, karte.dokument, karte.name, fehler);
        // The total is n + 1 because the previous grades and the copy count as one last step. On
        // false the filling stops, but Laden goes on: rows not reached have neither mark nor ID,
        // so they are neither edited nor saved.
        if (fortschritt && !fortschritt(k + 1, n + 1))
            break;
    }

    if (!FSchluessel.isEmpty() && n > 0 && (opt.Vorzensur || opt.Zensurensprung)) {
        if (opt.VorzensurenLesen)
            opt.VorzensurenLesen();
        // The previous half-year's cards of the same pupils, read in one query.
        QHash<int, std::pair<QByteArray, TSkala>> vorher;
        try {
            db::Rows q = FDB.query(
                QStringLiteral("SELECT v.ID, v.SchuelerID, v.Zeugnisdaten, v.Schulform, v.Stufe FROM Zeugnisse v "
                               "WHERE v.Schuljahr=:PSchuljahr AND v.Halbjahr=:PHalbjahr AND (v.Formulartyp=:ZFormulartyp) "
                               "AND v.SchuelerID IN (SELECT z.SchuelerID FROM Zeugnisse z "
                               "WHERE (z.Schuljahr=:Schuljahr) AND (z.Halbjahr=:Halbjahr) ") +
                    filter + QStringLiteral("AND (z.Formulartyp=:ZFormulartyp)) ORDER BY v.ID"),
                [&] {
                    db::Params p = params;
                    p.insert(QStringLiteral("PSchuljahr"), FPrevSchuljahr);
                    p.insert(QStringLiteral("PHalbjahr"), FPrevHalbjahr);
                    return p;
                }());
            while (q.next()) {
                // The rows come sorted by card ID, so of several cards of one pupil the one with
                // the lowest ID is used.
                const int sid = q.value(1).toInt();
                if (!vorher.contains(sid))
                    vorher.insert(sid, {q.value(2).toByteArray(),
                                        SkalaDerKarte(FDB, q.value(3).toString(), q.value(4).toInt())});
            }
        } catch (const db::Error &e) {
            if (fehler)
                *fehler << QStringLiteral("Fehler beim Einlesen der Vorzensuren: ") + e.message();
        }
        for (int k = 0; k < n; ++k) {
            const int row = ZeileVonZeugnis(k);
            // Cards are matched by pupil, as the previous half-year has its own card IDs. A pupil
            // without a card there keeps a blank row.
            const auto it = vorher.constFind(SchuelerID(row));
            if (it == vorher.cend())
                continue;
            wp::Document doc;
            // The lower row gets the scale of the previous card's own form and level, which may
            // differ from the present one after a promotion.
            FSkalen.insert(row + 1, it->second);
            if (!ZeugnisDokumentLaden(doc, it->first)) {
                if (fehler)
                    *fehler << QStringLiteral("Die Vorzensuren von ") + FGrid->cell(row, NameSpalte) +
                                   QStringLiteral(" konnten nicht gelesen werden: Das Zeugnis des vorigen Halbjahres ist besch\u00E4digt.");
                continue;
            }
            const QHash<QString, QString> texte = feldTexte(doc);
            for (int i = 0; i < FSchluessel.size(); ++i)
                FGrid->setCell(row + 1, ErsteSchluesselSpalte + i,
                               texte.value(SpaltenFeldVorzensur(FSchluessel.at(i))));
        }
    }

    // Must come after all filling, or freshly read cells would count as changed. The header row is
    // copied too, so that an index in FGeladen equals the grid's row; the head columns are cut
    // off, so its columns start at ErsteSchluesselSpalte.
    FGeladen.clear();
    for (int row = 0; row < FGrid->gridRows(); ++row)
        FGeladen << FGrid->rowCells(row).mid(ErsteSchluesselSpalte);
    if (fortschritt)
        fortschritt(n + 1, n + 1);
    return true;
}

// An unreadable card still gets its row, with Leerfeld in every key column, so nothing can be
// typed into it or saved over it.
void TZensurentabelle::zeileFuellen(int row, const QString &dokument, const QString &fehlerName, QStringList *fehler)
{
    wp::Document doc;
    const bool gelesen = ZeugnisDokumentLaden(doc, dokument.toUtf8());
    if (!gelesen && fehler)
        *fehler << QStringLiteral("Das Zeugnis von ") + fehlerName + QStringLiteral(" konnte nicht gelesen werden.");
    const QHash<QString, QString> texte = gelesen ? feldTexte(doc) : QHash<QString, QString>();
    for (int i = 0; i < FSchluessel.size(); ++i) {
        const QString &key = FSchluessel.at(i);
        QString text;
        if (!gelesen) {
            text = Leerfeld;
        } else if (KuerzelZielfelder(key).isEmpty()) {
            const auto it = texte.constFind(SpaltenFeld(key));
            text = it == texte.cend() ? Leerfeld : it.value();
        } else {
            // A code column has no field of its own and starts blank. What its target fields hold
            // now is remembered, so that Speichern can tell whether someone else changed them
            // meanwhile.
            for (const QString &feld : KuerzelZielfelder(key))
                FZieleGeladen[row].insert(feld, texte.value(feld));
        }
        FGrid->setCell(row, ErsteSchluesselSpalte + i, text);
    }
}

// A key column as col saves that column alone, any other value the whole table. Each refused card
// is named with its reason in one of the result's lists, and the others go on; an error that ends
// the run undoes them all.
TZensurenSpeicherErgebnis TZensurentabelle::Speichern(int col, const QString &dnotenAnzeige,
                                                      const TZensurenFortschritt &fortschritt)
{
    TZensurenSpeicherErgebnis erg;
    QList<int> spalten;
    if (IstSchluesselSpalte(col))
        spalten << col;
    else
        for (int c = ErsteSchluesselSpalte; c < FGrid->gridCols(); ++c)
            spalten << c;

    // The rows with something to write, and which of their cells.
    struct Auftrag {
        int row;
        QList<int> spalten;
    };
    // A row marked locked is tried again: its lock is read afresh below, so a card
    // freed meanwhile takes what was typed into it before the refusal.
    QList<Auftrag> auftraege;
    QList<int> gesperrtOhneAuftrag;
    for (int row = 1; row < FGrid->gridRows(); ++row) {
        // Rows of the previous half-year and rows without a card ID have nothing to write to.
        if (!IstAktuell(row) || ZeugnisID(row) <= 0)
            continue;
        Auftrag a{row, {}};
        for (int c : std::as_const(spalten))
            if (IstGeaendert(row, c) && !IstLeerfeld(row, c))
                a.spalten << c;
        // A locked row without entries is kept too, so that its mark can go once the lock has been
        // lifted elsewhere.
        if (!a.spalten.isEmpty())
            auftraege << a;
        else if (IstGesperrt(row))
            gesperrtOhneAuftrag << row;
    }
    if (auftraege.isEmpty() && gesperrtOhneAuftrag.isEmpty())
        return erg;

    QList<Auftrag> gespeichert;
    QList<int> frei; // rows whose card and pupil are no longer locked
    // Collected apart and taken over after the commit. If they went into FZieleGeladen at once, a
    // rollback would leave the table believing in texts that were not stored.
    QHash<int, QHash<QString, QString>> neueZiele;
    try {
        db::Transaction t(FDB);
        TZeugnisRepository repo(FDB);
        for (int row : std::as_const(gesperrtOhneAuftrag)) {
            const std::optional<QSqlRecord> sperre = FDB.firstRow(
                QStringLiteral("SELECT z.MLock, s.MLock FROM Zeugnisse z JOIN Schueler s ON (z.SchuelerID=s.ID) "
                               "WHERE z.ID = :ZID"),
                {{QStringLiteral("ZID"), ZeugnisID(row)}});
            // Both locks must be clear. If the card no longer exists, the mark stays.
            if (sperre && !sperre->value(0).toBool() && !sperre->value(1).toBool())
                frei << row;
        }
        for (int i = 0; i < auftraege.size(); ++i) {
            // A cancel leaves the loop but not the transaction: the cards written so far are
            // committed, and the rest count as not saved.
            if (fortschritt && !fortschritt(i, int(auftraege.size()))) {
                erg.Abgebrochen = true;
                break;
            }
            const Auftrag &a = auftraege.at(i);
            const int zid = ZeugnisID(a.row);
            // One savepoint for each card: a continue before release() gives up this card's
            // changes and keeps those of the cards before it.
            db::Savepoint sp(FDB);
            try {
                const QString karte = ZeugnisBenennung(FGrid->cell(a.row, NameSpalte), FSchuljahr, FHalbjahr);
                const auto gesperrt = [&](const QString &grund) {
                    FGrid->setMarkValue(a.row, 1, Gesperrt);
                    erg.Gesperrt << karte + QStringLiteral(": ") + grund;
                };
                // Read afresh: another machine's entries in other fields survive.
                wp::Document doc;
                const QByteArray daten = repo.loadDocumentData(zid);
                // Empty data can mean a deleted card or one without a document. The second query
                // tells them apart; the latter is reported as unreadable further down.
                if (daten.isEmpty() && !FDB.firstRow(QStringLiteral("SELECT ID FROM Zeugnisse WHERE ID = :ZID"),
                                                     {{QStringLiteral("ZID"), zid}})) {
                    erg.Geloescht << karte;
                    continue;
                }
                // A card moved to another half-year meanwhile does not take this half-year's entries.
                if (const std::optional<QSqlRecord> stand =
                        FDB.firstRow(QStringLiteral("SELECT Schuljahr, Halbjahr FROM Zeugnisse WHERE ID = :ZID"),
                                     {{QStringLiteral("ZID"), zid}});
                    stand && (stand->value(0).toString() != FSchuljahr || stand->value(1).toInt() != FHalbjahr)) {
                    erg.Verschoben << karte + QStringLiteral(": jetzt im %1. Halbjahr %2")
                                                  .arg(stand->value(1).toInt())
                                                  .arg(stand->value(0).toString());
                    continue;
                }
                if (daten.isEmpty() || !ZeugnisDokumentLaden(doc, daten)) {
                    erg.Fehler << karte + QStringLiteral(": Das Zeugnis konnte nicht gelesen werden.");
                    continue;
                }
                // A field this table changes that another machine changed since the table was read stays theirs.
                const QHash<QString, QString> jetzt = feldTexte(doc);
                bool anderswo = false;
                for (int c : a.spalten) {
                    const QStringList ziele = KuerzelZielfelder(Schluessel(c));
                    if (ziele.isEmpty() &&
                        jetzt.value(SpaltenFeld(Schluessel(c))) != FGeladen.at(a.row).value(c - ErsteSchluesselSpalte))
                        anderswo = true;
                    // A code column writes its text module into fields: those must be as they were read.
                    for (const QString &feld : ziele)
                        if (jetzt.value(feld) != FZieleGeladen.value(a.row).value(feld))
                            anderswo = true;
                }
                if (anderswo) {
                    erg.Fehler << karte + QStringLiteral(": Das Zeugnis wurde inzwischen an einem anderen Arbeitsplatz "
                                                         "ge\u00E4ndert.");
                    continue;
                }
                bool schuelerGeladen = false;
                bool schreibfehler = false;
                for (int c : a.spalten) {
                    const QString key = Schluessel(c);
                    const QString v = Zelle(a.row, c);
                    const QStringList ziele = KuerzelZielfelder(key);
                    // A plain column writes its cell straight into the field, so an emptied cell
                    // clears it.
                    if (ziele.isEmpty()) {
                        FieldSetText(doc, SpaltenFeld(key), v);
                        continue;
                    }
                    // An emptied code cell writes nothing: the text that an earlier code put into
                    // the target fields stays there.
                    if (v.isEmpty())
                        continue;
                    // Leaving halfway does no harm, as doc exists in memory alone until schreiben;
                    // the card is then skipped as a whole.
                    if (!gTextbausteine) {
                        schreibfehler = true;
                        break;
                    }
                    if (!schuelerGeladen) {
                        // Placeholders of the text module fill for this row's own pupil.
                        LoadSchueler(SchuelerID(a.row), FDB);
                        schuelerGeladen = true;
                    }
                    // Column key and cell together make the code of the text module, whose text
                    // goes into each target field.
                    const QString code = KuerzelTextbausteinCode(key, v);
                    for (const QString &feld : ziele)
                        FieldSetText(doc, feld, gTextbausteine->GetTBFromCode(code));
                }
                if (schreibfehler) {
                    erg.Fehler << karte + QStringLiteral(": Die Textbausteine sind nicht geladen; das Zeugnis wurde nicht "
                                                         "beschrieben.");
                    continue;
                }
                QString dtext;
                // Has to run after the new entries are in doc and before schreiben, or its changes
                // would be based on the old grades or not be stored.
                FormularDNotenSetzen(doc, Skala(a.row), dnotenAnzeige, dtext);
                // Locked, missing and any other refusal are told apart here, since the lock or the
                // card may have changed after the checks above.
                const TKartenSchreibErgebnis geschrieben = repo.schreiben(zid, daten, doc);
                if (geschrieben.gesperrt()) {
                    gesperrt(geschrieben.Grund);
                    continue;
                }
                if (geschrieben.status == TKarteSchreiben::Fehlt) {
                    erg.Geloescht << karte;
                    continue;
                }
                if (!geschrieben.geschrieben()) {
                    // A refused grade is said with its pupil and half-year already.
                    erg.Fehler << (repo.abgelehnteNotenfelder().isEmpty() ? karte + QStringLiteral(": ") : QString()) +
                                      geschrieben.Grund;
                    continue;
                }
                sp.release();
                gespeichert << a;
                frei << a.row;
                // Read back from the document, so that the next save compares with what the fields
                // really hold and does not take this table's own text for someone else's change.
                const QHash<QString, QString> nachher = feldTexte(doc);
                for (int c : a.spalten)
                    for (const QString &feld : KuerzelZielfelder(Schluessel(c)))
                        neueZiele[a.row].insert(feld, nachher.value(feld));
            } catch (const db::Error &e) {
                // A lost server, a full disk: the whole save ends here, said once below.
                if (LaufAbbrechen(e))
                    throw;
                erg.Fehler << ZeugnisBenennung(FGrid->cell(a.row, NameSpalte), FSchuljahr, FHalbjahr) +
                                  QStringLiteral(": Fehler beim Speichern: ") + e.message();
            }
        }
        t.commit();
    } catch (const db::Error &e) {
        // The save is one change: whatever the lines above say of single cards,
        // none of them is kept.
        if (VerbindungVerloren(e)) {
            erg.Fehler = QStringList{QStringLiteral(
                "Verbindung zum Datenbankserver unterbrochen: keines der Zeugnisse wurde gespeichert; Ihre "
                "Einträge stehen weiter in der Tabelle. Drücken Sie erneut \"Speichern\", sobald die Verbindung "
                "wiederhergestellt ist.")};
            erg.Gesperrt.clear();
            erg.Geloescht.clear();
            erg.Verschoben.clear();
        } else {
            erg.Fehler.prepend(QStringLiteral("Keines der Zeugnisse wurde gespeichert: ") + e.message());
        }
        // FGeladen and the cells are untouched on this path, so every entry still counts as
        // changed and the next Speichern tries it again.
        erg.Gespeichert = 0;
        erg.NichtGespeichert = int(auftraege.size());
        return erg;
    }
    // Marks and copies change only from here on, after the commit. A card that was written was not
    // locked, so its mark goes as well.
    for (int row : std::as_const(frei))
        FGrid->setMarkValue(row, 1, 0);
    for (const Auftrag &a : std::as_const(gespeichert))
        for (int c : a.spalten)
            FGeladen[a.row][c - ErsteSchluesselSpalte] = Zelle(a.row, c);
    // Merges field by field: targets of columns that were not saved now keep the text read
    // earlier.
    for (auto it = neueZiele.cbegin(); it != neueZiele.cend(); ++it)
        FZieleGeladen[it.key()].insert(it.value());
    erg.Gespeichert = int(gespeichert.size());
    erg.NichtGespeichert = int(auftraege.size()) - erg.Gespeichert;
    if (fortschritt)
        fortschritt(int(auftraege.size()), int(auftraege.size()));
    return erg;
}

// Counts the marked rows, not the grid's rows, so previous half-years and the blank row of an
// empty table are left out.
int TZensurentabelle::Zeugnisanzahl() const
{
    int n = 0;
    for (int row = 1; row < FGrid->gridRows(); ++row)
        n += IstAktuell(row) ? 1 : 0;
    return n;
}

bool TZensurentabelle::IstAktuell(int row) const
{
    return row > 0 && FGrid->markValue(row, 0) == AktuelleZeile;
}

bool TZensurentabelle::IstGesperrt(int row) const
{
    return FGrid->markValue(row, 1) == Gesperrt;
}

bool TZensurentabelle::IstSchluesselSpalte(int col) const
{
    return col >= ErsteSchluesselSpalte && col < FGrid->gridCols();
}

bool TZensurentabelle::IstLeerfeld(int row, int col) const
{
    return FGrid->cell(row, col) == Leerfeld;
}

// The gate for all editing methods below: a current row, not locked, in a key column whose field
// the card has.
bool TZensurentabelle::IstEditierbar(int row, int col) const
{
    return IstAktuell(row) && !IstGesperrt(row) && IstSchluesselSpalte(col) && !IstLeerfeld(row, col);
}

TSpaltenArt TZensurentabelle::Art(int col) const
{
    return TSpaltenArt(FGrid->markValue(0, col));
}

QString TZensurentabelle::Schluessel(int col) const
{
    return IstSchluesselSpalte(col) ? FSchluessel.value(col - ErsteSchluesselSpalte) : QString();
}

// A row of the previous half-year has no text in this column and gives 0, which callers use as the
// sign for "no card".
int TZensurentabelle::ZeugnisID(int row) const
{
    return FGrid->cell(row, 0).toInt();
}

int TZensurentabelle::SchuelerID(int row) const
{
    return FGrid->cell(row, 1).toInt();
}

QString TZensurentabelle::Zelle(int row, int col) const
{
    const QString text = FGrid->cell(row, col);
    return text == Leerfeld ? QString() : text;
}

// Typing the old text again makes the cell unchanged: 2, then 3, then 2 leaves nothing to save.
// Before the first Laden there is no copy, and nothing counts as changed.
bool TZensurentabelle::IstGeaendert(int row, int col) const
{
    if (row < 0 || row >= FGeladen.size() || !IstSchluesselSpalte(col))
        return false;
    return FGrid->cell(row, col) != FGeladen.at(row).value(col - ErsteSchluesselSpalte);
}

int TZensurentabelle::AnzahlGeaendert() const
{
    int n = 0;
    for (int row = 1; row < FGrid->gridRows(); ++row)
        if (IstAktuell(row))
            for (int c = ErsteSchluesselSpalte; c < FGrid->gridCols(); ++c)
                n += IstGeaendert(row, c) ? 1 : 0;
    return n;
}

// Tells whether the text differed, so the methods below count real changes and not cells visited.
// Does not check whether the cell may be edited; callers must do that first.
bool TZensurentabelle::setzen(int row, int col, const QString &text)
{
    if (FGrid->cell(row, col) == text)
        return false;
    FGrid->setCell(row, col, text);
    return true;
}

// True means that the cell takes grades, even if the same text stood there already.
bool TZensurentabelle::KnopfEintragen(int row, int col, const QString &text)
{
    if (!IstEditierbar(row, col) || Art(col) != TSpaltenArt::Note)
        return false;
    setzen(row, col, text);
    return true;
}

// Overwrites cells that already have an entry.
int TZensurentabelle::SpalteFuellen(int col, const QString &text)
{
    int n = 0;
    for (int row = 1; row < FGrid->gridRows(); ++row)
        if (IstEditierbar(row, col))
            n += setzen(row, col, text) ? 1 : 0;
    return n;
}

// Takes the text from the row below, where the previous grade stands: "3" with the addition "*"
// becomes "3*". A blank previous grade leaves the present entry alone. The loop ends one row early
// because it reads row + 1.
int TZensurentabelle::VornotenUebernehmen(int col, const QString &zusatz)
{
    int n = 0;
    for (int row = 1; row + 1 < FGrid->gridRows(); ++row) {
        const QString vorher = FGrid->cell(row + 1, col);
        if (IstEditierbar(row, col) && !vorher.trimmed().isEmpty())
            n += setzen(row, col, vorher + zusatz) ? 1 : 0;
    }
    return n;
}

int TZensurentabelle::ZusatzAnfuegen(int col, const QString &zusatz)
{
    int n = 0;
    for (int row = 1; row < FGrid->gridRows(); ++row) {
        QString text = FGrid->cell(row, col);
        if (!IstEditierbar(row, col) || text.isEmpty())
            continue;
        // Removing the addition first keeps it from piling up: with "*", "2" becomes "2*", and a
        // second call leaves "2*" and counts nothing. Every occurrence in the text goes, not just
        // the one at the end.
        if (!zusatz.isEmpty())
            text.remove(zusatz, Qt::CaseSensitive);
        n += setzen(row, col, text + zusatz) ? 1 : 0;
    }
    return n;
}

// The cleared cells count as changed, so the next save clears the fields of plain columns too.
int TZensurentabelle::SpalteLeeren(int col)
{
    return SpalteFuellen(col, QString());
}

int TZensurentabelle::ZeileLeeren(int row)
{
    int n = 0;
    for (int col = ErsteSchluesselSpalte; col < FGrid->gridCols(); ++col)
        if (IstEditierbar(row, col))
            n += setzen(row, col, QString()) ? 1 : 0;
    return n;
}

// The lines go to the cards in order and pass over the rows of the previous half-year. An empty
// cell keeps what is there: "2", "", "3" sets the first and third key column. Lines and cells
// beyond the table are dropped.
int TZensurentabelle::Uebernehmen(const QList<QStringList> &zeilen)
{
    int n = 0;
    const int karten = Zeugnisanzahl();
    for (int i = 0; i < zeilen.size() && i < karten; ++i) {
        const int row = ZeileVonZeugnis(i);
        const QStringList &zeile = zeilen.at(i);
        for (int j = 0; j < zeile.size(); ++j) {
            const int col = ErsteSchluesselSpalte + j;
            if (!zeile.at(j).isEmpty() && IstSchluesselSpalte(col) && IstEditierbar(row, col))
                n += setzen(row, col, zeile.at(j)) ? 1 : 0;
        }
    }
    return n;
}

// Gives all rows, those of the previous half-year included, with the name in front. Uebernehmen
// expects neither the header line nor the name column, so this result cannot be passed to it as it
// is.
QList<QStringList> TZensurentabelle::KopierZeilen() const
{
    QList<QStringList> zeilen;
    zeilen << (QStringList() << QString() << FSchluessel);
    for (int row = 1; row < FGrid->gridRows(); ++row) {
        QStringList zeile{FGrid->cell(row, NameSpalte)};
        for (int c = ErsteSchluesselSpalte; c < FGrid->gridCols(); ++c)
            zeile << Zelle(row, c);
        zeilen << zeile;
    }
    return zeilen;
}

QList<QStringList> TZensurentabelle::TabellenZeilen(bool mitVorzensur) const
{
    QList<QStringList> zeilen;
    zeilen << QStringList();
    zeilen << (QStringList{QString(), QStringLiteral("Schuljahr"), QStringLiteral("HJ"), QStringLiteral("M/W"),
                           QStringLiteral("Name, Vorname")}
               << FSchluessel);
    for (int row = 1; row < FGrid->gridRows(); ++row) {
        // A previous row is taken on request and if the row above it has a card; this also keeps
        // out the blank row of an empty table, which stands below the header.
        if (!IstAktuell(row) && (!mitVorzensur || ZeugnisID(row - 1) <= 0))
            continue;
        QStringList zeile{QString(), FGrid->cell(row, 2), FGrid->cell(row, 3), FGrid->cell(row, 4),
                          FGrid->cell(row, NameSpalte)};
        for (int c = ErsteSchluesselSpalte; c < FGrid->gridCols(); ++c)
            zeile << Zelle(row, c);
        zeilen << zeile;
    }
    return zeilen;
}
