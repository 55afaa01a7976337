/*
 * Shows the report cards of one pupil as a grid, one row per card, with key columns, optional
 * averages and a closing row of column means. SetHalbjahr and SetFormat must come before Laden,
 * which uses their values to pick the current card and to turn behaviour texts into grades. Laden
 * fills the grid, marks the current card's editable cells and keeps a snapshot of that row. After
 * an edit, ZelleGeaendert carries the cell into the current card's form data and recomputes the
 * averages from it. Speichern compares the row with the snapshot and writes the differences into a
 * freshly read document, moving the snapshot on only after the commit.
 */
#include "grades/ZLZensurenuebersicht.h"

#include "core/DataRecords.h"
#include "grades/ZLNotenzellen.h"
#include "platform/db/Connection.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QHash>
#include <QSqlQuery>

// The order is binding: DurchschnittsWerte returns its values in the same sequence, and header and
// value meet only by index.
const QStringList TZensurenuebersicht::DurchschnittsNamen = {
    QStringLiteral("(D)"),  QStringLiteral("(D1)"), QStringLiteral("(D2)"), QStringLiteral("(D3)"),
    QStringLiteral("DGS1"), QStringLiteral("DGS2"), QStringLiteral("DGS3"), QStringLiteral("DX1"),
    QStringLiteral("DX2"),  QStringLiteral("DX3")};
// Kept distinct from an empty cell, which is a field without an entry. A cell showing this sign
// gets no edit mark and is passed over when saving.
const QString TZensurenuebersicht::Leerfeld = QStringLiteral("\u00A4");
const QString TZensurenuebersicht::Mittelzeile = QStringLiteral("Durchschnitt D");

namespace {
const QString kKVZ = QStringLiteral("KVZ");
const QString kAV = QStringLiteral("Text_Arbeitsverhalten@zeugnis");
const QString kSV = QStringLiteral("Text_Sozialverhalten@zeugnis");

// Accepts both spellings of a behaviour key: for "AV" these are "KZ-AV" and "[AV]".
bool istVerhalten(const QString &key, const char *art)
{
    return key == QLatin1String("KZ-") + QLatin1String(art) ||
           key == QLatin1Char('[') + QLatin1String(art) + QLatin1Char(']');
}

// The bracketed behaviour keys get their own header kind; "KZ-AV" and "KZ-SV" do not and go
// through SpaltenArt like the rest. The number of a TSpaltenArt is used directly as header kind,
// so the Kopf constants have to agree with that enum.
int kopfVon(const QString &key)
{
    if (key == QLatin1String("[AV]") || key == QLatin1String("[SV]"))
        return TZensurenuebersicht::KopfKuerzel;
    return int(SpaltenArt(key));
}

// A missing field and an empty one both come back as empty text. Where the difference matters, as
// in zellText, wp::fieldText is asked directly.
QString feldText(const wp::Document &doc, const QString &name)
{
    return wp::fieldText(doc, name).value_or(QString());
}

// NULL and anything else not true counts as unlocked.
bool gesperrt(const QVariant &v)
{
    return !v.isNull() && v.toBool();
}
}  // namespace

// Rebuilds the form data from one document: fields whose scope is "zeugnis" (in any case) go in
// under their data name, trimmed. Clearing first keeps entries of a previously read card out of
// the averages.
void UebersichtFormularDaten(const wp::Document &doc, TSkala skala, const QString &bundesland, int avsvStufenFormat,
                             TFormularDaten &daten)
{
    daten.Clear();
    daten.Skala = skala;
    for (const wp::Range &r : wp::fields(doc)) {
        const TZLFieldName n = SplitFieldName(r.name);
        if (n.Scope.compare(QLatin1String("zeugnis"), Qt::CaseInsensitive) == 0)
            daten.AddData(n.Data, r.plainText().trimmed());
    }
    // The behaviour grades are not read from fields of their own but derived from the two
    // behaviour texts, and each is filed under both a KZ_ and a Note_ name.
    if (bundesland == QLatin1String("NI") && avsvStufenFormat > 0) {
        const QString av = VerhaltenToNote(QStringLiteral("AV"), feldText(doc, kAV), avsvStufenFormat);
        const QString sv = VerhaltenToNote(QStringLiteral("SV"), feldText(doc, kSV), avsvStufenFormat);
        daten.AddData(QStringLiteral("KZ_AV"), av);
        daten.AddData(QStringLiteral("Note_AV"), av);
        daten.AddData(QStringLiteral("KZ_SV"), sv);
        daten.AddData(QStringLiteral("Note_SV"), sv);
    }
    // This value is a variable of the document, not a field, so the loop above does not deliver
    // it. It is filed under two names.
    const QString vs = GetRTFVariable(doc, QStringLiteral("KZ_VS"));
    daten.AddData(QStringLiteral("KZ_VS"), vs);
    daten.AddData(QStringLiteral("KZ_BM"), vs);
}

TZensurenuebersicht::TZensurenuebersicht(db::Connection &c, ui::StringGridModel *grid) : FDB(c), FGrid(grid) {}

void TZensurenuebersicht::SetHalbjahr(const QString &schuljahr, int halbjahr)
{
    FSchuljahr = schuljahr;
    FHalbjahr = halbjahr;
}

void TZensurenuebersicht::SetFormat(const QString &bundesland, int avsvStufenFormat)
{
    FBundesland = bundesland;
    FAVSVStufenFormat = avsvStufenFormat;
}

// The special keys are tested first because their values are converted or come from a variable;
// they never yield the "¤" sign here. For the other keys a missing field gives "¤", while a text
// that KeineNote rejects for the card's scale gives an empty cell.
QString TZensurenuebersicht::zellText(const wp::Document &doc, const QString &key, TSkala skala) const
{
    if (key == QLatin1String("KZ-VS"))
        return GetRTFVariable(doc, QStringLiteral("KZ_VS"));
    if (istVerhalten(key, "AV"))
        return VerhaltenToNote(QStringLiteral("AV"), feldText(doc, kAV), FAVSVStufenFormat);
    if (istVerhalten(key, "SV"))
        return VerhaltenToNote(QStringLiteral("SV"), feldText(doc, kSV), FAVSVStufenFormat);
    const std::optional<QString> text = wp::fieldText(doc, SpaltenFeldVorzensur(key));
    if (!text)
        return Leerfeld;
    return KeineNote(*text, skala) ? QString() : *text;
}

// Returns false when the card list or the current card's name cannot be read. An unreadable
// document does not fail the load: the result is true and fehler names the card IDs, so callers
// should look at fehler in both cases.
bool TZensurenuebersicht::Laden(int sid, const QString &spaltenliste, bool schuelerGesperrt, QString *fehler)
{
    FSID = sid;
    FZID = -1;
    FKarteName.clear();
    FAnzahl = 0;
    FSchuelerGesperrt = schuelerGesperrt;
    FZeugnisDaten.Clear();
    FSkalen.clear();
    FGeladen.clear();
    FSchluessel = SpaltenSchluessel(spaltenliste);

    const int n = int(FSchluessel.size());
    // The marks carry state: current card, lock and editability are read back from them, so marks
    // left from the previous pupil would give wrong answers for the new rows.
    FGrid->clearMarks();
    FGrid->setFixed(1, ErsteSchluesselSpalte);
    FGrid->setGridSize(1, n + ErsteSchluesselSpalte + AnzDurchschnitte);
    FGrid->setRowCells(0, QStringList());
    FGrid->setFixedRowRotated(0, true);
    for (int i = 0; i < n; ++i) {
        FGrid->setCell(0, ErsteSchluesselSpalte + i, FSchluessel.at(i));
        FGrid->setMarkValue(0, ErsteSchluesselSpalte + i, kopfVon(FSchluessel.at(i)));
    }

    QList<TZeugnisZeile> karten;
    try {
        karten = TZeugnisRepository(FDB).kartenVon(sid, true);
    } catch (const db::Error &e) {
        if (fehler)
            *fehler = e.message();
        return false;
    }

    FAnzahl = int(karten.size());
    // A pupil without cards is no error; the grid then consists of the header row alone.
    if (FAnzahl == 0)
        return true;
    const bool mittel = FOptionen.any();
    // One more row is needed for the means. With 4 cards and averages switched on the grid has 6
    // rows: header 0, cards 1 to 4, means 5.
    FGrid->setGridSize(1 + FAnzahl + (mittel ? 1 : 0), FGrid->gridCols());
    const int d0 = ErsteDurchschnittsSpalte();
    if (mittel)
        for (int i = 0; i < AnzDurchschnitte; ++i) {
            FGrid->setCell(0, d0 + i, DurchschnittsNamen.at(i));
            FGrid->setMarkValue(0, d0 + i, KopfDurchschnitt);
        }
    QStringList unlesbar;
    for (int k = 0; k < FAnzahl; ++k) {
        const TZeugnisZeile &karte = karten.at(k);
        const int row = 1 + k;
        FGrid->setCell(row, IDSpalte, QString::number(karte.ID));
        FGrid->setCell(row, HalbjahrSpalte, karte.Schuljahr + QLatin1Char('-') + QString::number(karte.Halbjahr));
        FGrid->setCell(row, SchulformSpalte, karte.Schulform + QStringLiteral("  [") + karte.Stufe + QLatin1Char(']'));
        const TSkala skala = SkalaDerKarte(FDB, karte.Schulform, karte.Stufe.toInt());
        FSkalen.insert(row, skala);
        wp::Document doc;
        // Clearing drops whatever a failed load left behind. The card keeps its row, and its
        // ordinary key cells show "¤" and therefore take no input.
        if (!ZeugnisDokumentLaden(doc, karte.Zeugnisdaten)) {
            unlesbar << QString::number(karte.ID);
            doc.clear();
        }
        // The test on FZID lets only the first matching card become current. A second card of the
        // same half-year is displayed but gets no edit marks.
        const bool aktuell = karte.Schuljahr == FSchuljahr && karte.Halbjahr == FHalbjahr && FZID < 0;
        if (aktuell) {
            FGrid->setMarkValue(row, IDSpalte, MarkAktuell);
            FZID = karte.ID;
            try {
                FKarteName = ZeugnisBenennung(FDB, FZID);
            } catch (const db::Error &e) {
                if (fehler)
                    *fehler = e.message();
                return false;
            }
            // Kept beyond loading, since ZelleGeaendert updates this data cell by cell and
            // recomputes the averages from it without reading the document again.
            UebersichtFormularDaten(doc, skala, FBundesland, FAVSVStufenFormat, FZeugnisDaten);
        }
        // The card's lock lives as a mark in the half-year column, because the mark of the ID
        // column already says whether the row is current or the means row.
        if (karte.MLock)
            FGrid->setMarkValue(row, HalbjahrSpalte, 1);
        for (int i = 0; i < n; ++i) {
            const int col = ErsteSchluesselSpalte + i;
            const QString text = zellText(doc, FSchluessel.at(i), skala);
            FGrid->setCell(row, col, text);
            // The abbreviation mark takes precedence, so these columns stay closed to editing even
            // on the current card.
            if (Kopf(col) == KopfKuerzel)
                FGrid->setMarkValue(row, col, MarkKuerzel);
            else if (aktuell && text != Leerfeld)
                FGrid->setMarkValue(row, col, MarkEditierbar);
        }
        if (mittel) {
            // A separate object per row, so that the other cards do not overwrite the current
            // card's data in FZeugnisDaten.
            TFormularDaten daten;
            UebersichtFormularDaten(doc, skala, FBundesland, FAVSVStufenFormat, daten);
            DurchschnitteBerechnen(row, daten);
        }
    }
    if (mittel) {
        const int last = FGrid->gridRows() - 1;
        // The mark has to be set before SpaltenmittelBerechnen runs, which returns without doing
        // anything if the last row is not marked as the means row.
        FGrid->setMarkValue(last, IDSpalte, MarkMittel);
        FGrid->setCell(last, HalbjahrSpalte, Mittelzeile);
        FGrid->setCell(last, SchulformSpalte, QStringLiteral("  ---"));
        SpaltenmittelBerechnen();
    }
    // The snapshot is taken from the grid, not from the document, so later comparisons set
    // displayed text against displayed text. Entry i belongs to column ErsteSchluesselSpalte + i.
    // Without a current card it stays empty.
    const int aktuell = ZeileVonZID(FZID);
    if (aktuell > 0)
        FGeladen = FGrid->rowCells(aktuell).mid(ErsteSchluesselSpalte, n);
    if (!unlesbar.isEmpty() && fehler)
        *fehler = QStringLiteral("Zeugnis ") + unlesbar.join(QStringLiteral(", ")) +
                  QStringLiteral(" konnte nicht gelesen werden.");
    return true;
}

bool TZensurenuebersicht::IstAktuell(int row) const
{
    return IstKartenzeile(row) && FGrid->markValue(row, IDSpalte) == MarkAktuell;
}

bool TZensurenuebersicht::IstMittelzeile(int row) const
{
    return row > FAnzahl && row < FGrid->gridRows() && FGrid->markValue(row, IDSpalte) == MarkMittel;
}

// Covers the card's own lock only; the pupil's lock is held in FSchuelerGesperrt and added by
// IstEditierbar.
bool TZensurenuebersicht::IstKarteGesperrt(int row) const
{
    return IstKartenzeile(row) && FGrid->markValue(row, HalbjahrSpalte) == 1;
}

bool TZensurenuebersicht::AktuelleKarteGesperrt() const
{
    return IstKarteGesperrt(ZeileVonZID(FZID));
}

bool TZensurenuebersicht::IstSchluesselSpalte(int col) const
{
    return col >= ErsteSchluesselSpalte && col < ErsteDurchschnittsSpalte();
}

bool TZensurenuebersicht::IstDurchschnittsSpalte(int col) const
{
    return col >= ErsteDurchschnittsSpalte() && col < ErsteDurchschnittsSpalte() + AnzDurchschnitte;
}

// Averages columns are recognised first, key columns take the kind of their key, and the fixed
// columns on the left give -1.
int TZensurenuebersicht::Kopf(int col) const
{
    if (IstDurchschnittsSpalte(col))
        return KopfDurchschnitt;
    return IstSchluesselSpalte(col) ? kopfVon(FSchluessel.at(col - ErsteSchluesselSpalte)) : -1;
}

QString TZensurenuebersicht::Schluessel(int col) const
{
    return IstSchluesselSpalte(col) ? FSchluessel.at(col - ErsteSchluesselSpalte) : QString();
}

int TZensurenuebersicht::ZeugnisID(int row) const
{
    if (!IstKartenzeile(row))
        return -1;
    bool ok = false;
    const int id = FGrid->cell(row, IDSpalte).toInt(&ok);
    return ok ? id : -1;
}

// Negative IDs are turned away first because ZeugnisID also answers -1 for a row without a usable
// ID; a search for -1 could otherwise hit such a row.
int TZensurenuebersicht::ZeileVonZID(int zid) const
{
    if (zid < 0)
        return -1;
    for (int row = 1; row <= FAnzahl; ++row)
        if (ZeugnisID(row) == zid)
            return row;
    return -1;
}

// The edit mark is given only during loading, to cells of the current card, so other half-years
// stay read-only without a separate test here.
bool TZensurenuebersicht::IstEditierbar(int row, int col) const
{
    return !FSchuelerGesperrt && IstKartenzeile(row) && !IstKarteGesperrt(row) && IstSchluesselSpalte(col) &&
           FGrid->markValue(row, col) == MarkEditierbar;
}

// Rows other than the current one never count as changed, since a snapshot exists for that row
// alone.
bool TZensurenuebersicht::IstGeaendert(int row, int col) const
{
    if (!IstAktuell(row) || !IstSchluesselSpalte(col))
        return false;
    return FGrid->cell(row, col) != FGeladen.value(col - ErsteSchluesselSpalte);
}

int TZensurenuebersicht::AnzahlGeaendert() const
{
    const int row = ZeileVonZID(FZID);
    int n = 0;
    for (int col = ErsteSchluesselSpalte; col < ErsteDurchschnittsSpalte(); ++col)
        n += IstGeaendert(row, col) ? 1 : 0;
    return n;
}

// To be called after the new text is in the grid, because it is read from there. In a grade column
// the key "D" updates "Note_D"; in a course column "K-M" updates "Kurs_M". Other kinds of column
// leave the form data as it is.
void TZensurenuebersicht::ZelleGeaendert(int row, int col)
{
    if (!IstAktuell(row) || !IstSchluesselSpalte(col))
        return;
    const QString key = Schluessel(col).trimmed();
    const QString text = FGrid->cell(row, col);
    const int kopf = Kopf(col);
    if (kopf == KopfNote)
        FZeugnisDaten.UpdateData(QStringLiteral("Note_") + key, text);
    else if (kopf == KopfKurs && key.contains(QLatin1String("K-")))
        FZeugnisDaten.UpdateData(QString(key).replace(QLatin1String("K-"), QLatin1String("Kurs_")), text);
    if (FOptionen.any()) {
        // The row comes first: the column means also run over the averages columns and would
        // otherwise use the old values.
        DurchschnitteBerechnen(row, FZeugnisDaten);
        SpaltenmittelBerechnen();
    }
}

// The sequence must match DurchschnittsNamen, and the list needs at least AnzDurchschnitte
// entries, because DurchschnitteBerechnen reads it by index up to that number.
QStringList TZensurenuebersicht::DurchschnittsWerte(const TFormularDaten &d)
{
    return {d.GetDurchschnittsnoteStr(QStringLiteral("Note_"), false),
            d.GetDurchschnittsnotePFWPFStr(),
            d.GetDurchschnittsnoteDeMaENStr(),
            d.GetDurchschnittsnoteD3Str(false),
            d.GetDurchschnittsnoteDeMaSUStr(),
            d.GetDurchschnittsnoteDeMaFSSUStr(),
            d.GetDurchschnittsnote2De2MaSUStr(),
            d.GetDurchschnittsnoteDXStr(DNotenListen[1], false),
            d.GetDurchschnittsnoteDXStr(DNotenListen[2], false),
            d.GetDurchschnittsnoteDXStr(DNotenListen[3], false)};
}

void TZensurenuebersicht::DurchschnitteBerechnen(int row, const TFormularDaten &d)
{
    if (!FOptionen.any() || !IstKartenzeile(row))
        return;
    const QStringList werte = DurchschnittsWerte(d);
    for (int i = 0; i < AnzDurchschnitte; ++i)
        FGrid->setCell(row, ErsteDurchschnittsSpalte() + i, werte.at(i));
}

// Works from the displayed cells of the card rows and includes the averages columns up to the
// right edge. Absence columns are left blank.
void TZensurenuebersicht::SpaltenmittelBerechnen()
{
    const int last = FGrid->gridRows() - 1;
    if (!IstMittelzeile(last))
        return;
    for (int col = ErsteSchluesselSpalte; col < FGrid->gridCols(); ++col) {
        if (Kopf(col) == KopfFehlzeit) {
            FGrid->setCell(last, col, QString());
            continue;
        }
        QList<TNotenzelle> noten;
        for (int row = 1; row <= FAnzahl; ++row)
            noten.append({FGrid->cell(row, col), Skala(row)});
        FGrid->setCell(last, col, NotenMittel(noten));
    }
}

// Having no current card or nothing to write counts as success. An abschlussBezeichnung without a
// value leaves the leaving certificate fields alone, whereas an empty string is a value and is
// written.
bool TZensurenuebersicht::Speichern(const std::optional<QString> &abschlussBezeichnung, const QString &dnotenAnzeige,
                                    QString *fehler)
{
    const int row = ZeileVonZID(FZID);
    if (row < 0)
        return true;
    QList<int> spalten;
    for (int col = ErsteSchluesselSpalte; col < ErsteDurchschnittsSpalte(); ++col)
        if (IstGeaendert(row, col) && Kopf(col) != KopfKuerzel && FGrid->cell(row, col) != Leerfeld)
            spalten << col;
    if (spalten.isEmpty() && !abschlussBezeichnung)
        return true;
    const QString id = QString::number(FZID);
    // Sets the message and returns false, so each failure can leave in one statement. These exits
    // all lie before the commit, and the snapshot stays as it was, so the entries still count as
    // changed.
    auto fehlschlag = [&](const QString &text) {
        if (fehler)
            *fehler = text;
        return false;
    };
    try {
        db::Transaction t(FDB);
        // Document and locks are read again inside the transaction, since they may have changed
        // since loading. The LEFT JOIN still finds a card whose pupil record is missing; the
        // pupil's lock is then NULL and counts as unlocked.
        db::Rows q = FDB.query(QStringLiteral("SELECT z.Zeugnisdaten, z.MLock, s.MLock FROM Zeugnisse z "
                                               "LEFT JOIN Schueler s ON (s.ID=z.SchuelerID) "
                                               "WHERE z.ID=:ID AND z.Formulartyp=:Formulartyp"),
                                {{QStringLiteral("ID"), FZID}, {QStringLiteral("Formulartyp"), kKVZ}});
        if (!q.next())
            return fehlschlag(FKarteName + QStringLiteral(": ") + ZeugnisAnderswoGeloescht() +
                              QStringLiteral(" Ihre Eingaben stehen weiter in der \u00DCbersicht; gespeichert wurde nichts."));
        if (gesperrt(q.value(1)) || gesperrt(q.value(2)))
            return fehlschlag(FKarteName + QStringLiteral(": Das Zeugnis ist gesperrt und wurde nicht gespeichert."));
        wp::Document doc;
        // The bytes are copied out before the query is finished, as they are needed afterwards
        // both for parsing and for the write.
        const QByteArray daten = q.value(0).toByteArray();
        q.finish();
        if (daten.isEmpty() || !ZeugnisDokumentLaden(doc, daten))
            return fehlschlag(FKarteName + QStringLiteral(": Fehler beim Laden von Zeugnis ") + id);
        // Only the changed cells go into the freshly read document, so its other fields keep what
        // is stored now, not what was there when the grid was loaded.
        for (int col : std::as_const(spalten))
            FieldSetText(doc, SpaltenFeldVorzensur(Schluessel(col)), FGrid->cell(row, col));
        if (abschlussBezeichnung) {
            FieldSetText(doc, QStringLiteral("Abschluss@zeugnis"), *abschlussBezeichnung);
            FieldSetText(doc, QStringLiteral("AbschlussGB@zeugnis"), abschlussBezeichnung->toUpper());
        }
        QString dtext;
        // Comes after the fields have been set, so that the new entries are already in the
        // document when its averages are dealt with.
        FormularDNotenSetzen(doc, Skala(ZeileVonZID(FZID)), dnotenAnzeige, dtext);
        // The repository receives the bytes as read along with the changed document and reports
        // the outcome as a status. Anything but a completed write ends here without a commit.
        const TKartenSchreibErgebnis geschrieben = TZeugnisRepository(FDB).schreiben(FZID, daten, doc);
        if (!geschrieben.geschrieben())
            return fehlschlag(FKarteName + QStringLiteral(": Das Zeugnis wurde nicht gespeichert. ") + geschrieben.Grund +
                              (geschrieben.status == TKarteSchreiben::Fehlt
                                   ? QStringLiteral(" Ihre Eingaben stehen weiter in der \u00DCbersicht.")
                                   : QString()));
        t.commit();
    } catch (const db::Error &e) {
        return fehlschlag(QStringLiteral("Fehler beim Speichern von Zeugnis ") + id + QStringLiteral(": ") + e.message());
    }
    // Only after the commit do the saved cells become the new reference. Columns left out of the
    // save keep their old one.
    for (int col : std::as_const(spalten))
        FGeladen[col - ErsteSchluesselSpalte] = FGrid->cell(row, col);
    return true;
}

// Returns the rows with the header first. Blanking the "¤" signs happens on copies, so the grid
// keeps them.
QList<QStringList> TZensurenuebersicht::Zeilen(bool leerfeldLeer) const
{
    QList<QStringList> zeilen;
    for (int row = 0; row < FGrid->gridRows(); ++row) {
        QStringList z = FGrid->rowCells(row);
        if (leerfeldLeer)
            for (QString &s : z)
                if (s == Leerfeld)
                    s.clear();
        zeilen << z;
    }
    return zeilen;
}
