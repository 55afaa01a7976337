/*
 * Reads and writes the school recommendation of a pupil: the decisions with their dates, the
 * report text, and dates entered for a whole class. It also supplies the code lists and fills the
 * grid with the grades of a pupil's report cards. The writing functions pass the values as they
 * were loaded along with the new ones, so a caller has to keep what the matching read gave it. One
 * column list ties TSLEDaten, the raw values and the set of changes together by position.
 * TSLEZensuren builds a grid row for each card and closes with a row of means.
 */
#include "grades/ZLSchulempfehlung.h"

#include "core/DataRecords.h"
#include "grades/ZLNotenSpalten.h"
#include "grades/ZLNotenzellen.h"
#include "grades/ZLZensurenuebersicht.h"
#include "platform/db/Connection.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/Formulardaten.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuleHelpers.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QHash>
#include <QSqlQuery>

namespace {
// An invalid date becomes a null that still carries the type QDate, so clearing a date field
// writes null and not some default day.
QVariant datum(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

QVariant zeit(const QTime &t)
{
    return t.isValid() ? QVariant(t) : QVariant(QMetaType(QMetaType::QTime));
}

QDate alsDatum(const QVariant &v)
{
    if (v.isNull())
        return {};
    // A value that does not convert to a date directly is tried as date with time, and the time is
    // dropped. Null or unreadable input ends as an invalid date.
    const QDate d = v.toDate();
    return d.isValid() ? d : v.toDateTime().date();
}

QTime alsZeit(const QVariant &v)
{
    if (v.isNull())
        return {};
    QTime t = v.toTime();
    if (!t.isValid())
        t = v.toDateTime().time();
    // The last try works on the text: the first eight characters are the HH:mm:ss part, and
    // whatever follows the seconds is ignored.
    if (!t.isValid())
        t = QTime::fromString(v.toString().left(8), QStringLiteral("HH:mm:ss"));
    return t;
}

bool alleKlassen(const QString &klasse)
{
    return klasse.compare(QLatin1String("<alle>"), Qt::CaseInsensitive) == 0;
}

// The order is binding: SLEDatenLesen reads these columns by the positions 0 to 13, and
// spaltenwerte lists its values in the same order. Adding or moving a column means changing both.
const QString kFelder = QStringLiteral(
    "SchulempfehlungSJ, SchulempfehlungTR, SchulempfehlungTRDatum, SchulempfehlungEW, SchulempfehlungEWDatum, "
    "SchulempfehlungEWSchule, Schulempfehlung, SchulempfehlungDatum, SchulempfehlungSchule, SchulempfehlungAM, "
    "Abgangdatum, Abgangschule, SchulempfehlungEGDatum, SchulempfehlungEGZeit");
// Has to stand below kFelder, because objects of one file are initialised from top to bottom. The
// split relies on a comma and exactly one blank between the names.
const QStringList kSpalten = kFelder.split(QStringLiteral(", "));
} // namespace

// The four code lists are not interchangeable: UK is offered only here, OE only in SLECodesEM and
// WH only in SLECodesAM, and SLECodesEW places IGS before OBS. An index into one list therefore
// says nothing about another.
const QStringList &SLECodesTR()
{
    static const QStringList l = {QStringLiteral("--"),  QStringLiteral("HS"),  QStringLiteral("RS"),
                                  QStringLiteral("GY"),  QStringLiteral("OBS"), QStringLiteral("IGS"),
                                  QStringLiteral("FÖS"), QStringLiteral("UK"),  QStringLiteral("HR"),
                                  QStringLiteral("RG")};
    return l;
}

const QStringList &SLECodesEW()
{
    static const QStringList l = {QStringLiteral("--"), QStringLiteral("HS"),  QStringLiteral("RS"),
                                  QStringLiteral("GY"), QStringLiteral("IGS"), QStringLiteral("OBS"),
                                  QStringLiteral("FÖS")};
    return l;
}

const QStringList &SLECodesEM()
{
    static const QStringList l = {QStringLiteral("--"),  QStringLiteral("HS"),  QStringLiteral("RS"),
                                  QStringLiteral("GY"),  QStringLiteral("OBS"), QStringLiteral("IGS"),
                                  QStringLiteral("FÖS"), QStringLiteral("OE"),  QStringLiteral("HR"),
                                  QStringLiteral("RG")};
    return l;
}

const QStringList &SLECodesAM()
{
    static const QStringList l = {QStringLiteral("--"),  QStringLiteral("HS"),  QStringLiteral("RS"),
                                  QStringLiteral("GY"),  QStringLiteral("OBS"), QStringLiteral("IGS"),
                                  QStringLiteral("FÖS"), QStringLiteral("WH")};
    return l;
}

QString SLECodeBedeutung(const QString &code, bool trend)
{
    static const QHash<QString, QString> bedeutung = {
        {QStringLiteral("HS"), QStringLiteral("Hauptschule")},
        {QStringLiteral("RS"), QStringLiteral("Realschule")},
        {QStringLiteral("GY"), QStringLiteral("Gymnasium")},
        {QStringLiteral("IGS"), QStringLiteral("Gesamtschule")},
        {QStringLiteral("OBS"), QStringLiteral("Oberschule")},
        {QStringLiteral("FÖS"), QStringLiteral("Förderschule")},
        {QStringLiteral("WH"), QStringLiteral("Wiederholung des Schuljahrgangs")},
        {QStringLiteral("UK"), QStringLiteral("unklar")}};
    // HR and RG are answered apart from the table because their wording depends on trend:
    // undecided at the trend conference, otherwise a recommendation with reservation.
    if (code == QLatin1String("HR"))
        return trend ? QStringLiteral("unklar zwischen Haupt- und Realschule")
                     : QStringLiteral("Haupt- oder Realschule mit Vorbehalt");
    if (code == QLatin1String("RG"))
        return trend ? QStringLiteral("unklar zwischen Realschule und Gymnasium")
                     : QStringLiteral("Realschule oder Gymnasium mit Vorbehalt");
    // A code that is not in the table, such as "--" or "OE", gives an empty text.
    return bedeutung.value(code);
}

QStringList SLESchuljahre(int jahr)
{
    QStringList jahre;
    SchuljahrListe(jahre, 1999, jahr + 1, false);
    return jahre;
}

// Returns the decisions converted to their types and, when roh is given, also the values just as
// the database delivered them, which SLEDatenSchreiben needs later. An unknown pupil gives a
// default TSLEDaten.
TSLEDaten SLEDatenLesen(db::Connection &c, int sid, db::Params *roh)
{
    TSLEDaten d;
    db::Rows q = c.query(QStringLiteral("SELECT ") + kFelder + QStringLiteral(" FROM Schueler WHERE ID=:SID"),
                          {{QStringLiteral("SID"), sid}});
    // Cleared before the row is looked for, so that values of a pupil read earlier do not remain
    // when this one is not found.
    if (roh)
        roh->clear();
    if (!q.next())
        return d;
    if (roh)
        for (int i = 0; i < kSpalten.size(); ++i)
            roh->insert(kSpalten.at(i), q.value(i));
    d.Schuljahr = q.value(0).toString();
    d.TR = q.value(1).toString();
    d.TRDatum = alsDatum(q.value(2));
    d.EW = q.value(3).toString();
    d.EWDatum = alsDatum(q.value(4));
    d.EWSchule = q.value(5).toString();
    d.EM = q.value(6).toString();
    d.EMDatum = alsDatum(q.value(7));
    d.EMSchule = q.value(8).toString();
    d.AM = q.value(9).toString();
    d.AMDatum = alsDatum(q.value(10));
    d.AMSchule = q.value(11).toString();
    d.EGDatum = alsDatum(q.value(12));
    d.EGZeit = alsZeit(q.value(13));
    return d;
}

namespace {
// The counterpart of SLEDatenLesen. The array needs an entry for each name in kSpalten, because
// the loop runs by the number of names and would read past the end of a shorter array.
db::Params spaltenwerte(const TSLEDaten &d)
{
    const QVariant werte[] = {d.Schuljahr, d.TR,        datum(d.TRDatum), d.EW,       datum(d.EWDatum),
                              d.EWSchule,  d.EM,        datum(d.EMDatum), d.EMSchule, d.AM,
                              datum(d.AMDatum), d.AMSchule, datum(d.EGDatum), zeit(d.EGZeit)};
    db::Params p;
    for (int i = 0; i < kSpalten.size(); ++i)
        p.insert(kSpalten.at(i), werte[i]);
    return p;
}
} // namespace

TSatzErgebnis SLEDatenSchreiben(db::Connection &c, int sid, const db::Params &roh, const TSLEDaten &geladen,
                                const TSLEDaten &neu)
{
    // Both sides go through spaltenwerte and so are compared in the same form; a time stored as
    // text does not look like a change. If only the trend vote goes from "RS" to "GY", the changes
    // hold that one column.
    const db::Params aenderungen = GeaenderteWerte(spaltenwerte(geladen), spaltenwerte(neu));
    db::Params gelesen;
    // For the changed columns, the raw loaded values go along and not the converted ones, so
    // SatzSchreiben gets them in the form the database gave them.
    for (auto it = aenderungen.cbegin(); it != aenderungen.cend(); ++it)
        gelesen.insert(it.key(), roh.value(it.key()));
    db::Transaction t(c);
    const TSatzErgebnis e = SatzSchreiben(c, QStringLiteral("Schueler"), sid, gelesen, aenderungen);
    // The commit is reached whatever result e holds; only an exception skips it. The caller has to
    // look at the returned result to learn how the write went.
    t.commit();
    return e;
}

QByteArray SLEBerichtLesen(db::Connection &c, int sid)
{
    const QVariant v = c.scalar(QStringLiteral("SELECT SchulempfehlungBericht FROM Schueler WHERE ID=:SID"),
                                {{QStringLiteral("SID"), sid}});
    // Bytes are taken as they are and text is turned into UTF-8, so the caller gets the same form
    // in both cases. SLEBerichtSchreiben writes UTF-8 as well.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

TSatzErgebnis SLEBerichtSchreiben(db::Connection &c, int sid, const QByteArray &geladen, const QString &text)
{
    const QString spalte = QStringLiteral("SchulempfehlungBericht");
    db::Transaction t(c);
    // geladen should be the bytes SLEBerichtLesen returned, since they are passed on as the value
    // the column had when it was loaded.
    const TSatzErgebnis e = SatzSchreiben(c, QStringLiteral("Schueler"), sid, {{spalte, geladen}}, {{spalte, text.toUtf8()}});
    t.commit();
    return e;
}

QByteArray SLEBildLesen(db::Connection &c, int sid)
{
    return c.scalar(QStringLiteral("SELECT Bild FROM Schueler WHERE ID=:SID"), {{QStringLiteral("SID"), sid}})
        .toByteArray();
}

namespace {
const QString kSJ = QStringLiteral("SchulempfehlungSJ");
const QString kDatumTR = QStringLiteral("SchulempfehlungTRDatum");
const QString kDatumSE = QStringLiteral("SchulempfehlungDatum");
const QString kDatumEG = QStringLiteral("SchulempfehlungEGDatum");
} // namespace

QList<TSchuelerVorher> SLEKlasseLesen(db::Connection &c, const QString &klasse)
{
    // These are the columns SLEKlasseEintragen can write, so each pupil in the list carries the
    // earlier value of every column that may change.
    const QStringList spalten{kSJ, kDatumTR, kDatumSE, kDatumEG};
    // The entry "<alle>", in any case, replaces the class filter by a condition that every row
    // with an ID meets, pupils without a class included.
    if (alleKlassen(klasse))
        return SchuelerVorherLesen(c, QStringLiteral("(ID IS NOT NULL)"), {}, spalten);
    return SchuelerVorherLesen(c, QStringLiteral("(Klasse=:Klasse)"), {{QStringLiteral("Klasse"), klasse}}, spalten);
}

TSchuelerLauf SLEKlasseEintragen(db::Connection &c, const QList<TSchuelerVorher> &schueler, const QString &schuljahr,
                                 const QDate &datumTR, const QDate &datumSE, const QDate &datumEG)
{
    db::Params werte{{kSJ, schuljahr}};
    const std::pair<const QDate &, const QString &> daten[] = {{datumTR, kDatumTR}, {datumSE, kDatumSE}, {datumEG, kDatumEG}};
    // The school year is written in every run, a date only when it is valid. An empty date leaves
    // the pupils' dates as they are, whereas in SLEDatenSchreiben an emptied date is written as
    // null.
    for (const auto &[d, spalte] : daten)
        if (d.isValid())
            werte.insert(spalte, d);
    return SchuelerSchreiben(c, schueler, werte, QStringLiteral("Schulempfehlung eintragen"));
}

bool SLEFormularnameGueltig(const QString &name)
{
    // Refuses what would make the name act as a path: separators, a colon and "..", the last also
    // in the middle of a name. The test looks at a trimmed copy, so the caller's text may still
    // have blanks around it.
    const QString n = name.trimmed();
    return !n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\')) &&
           !n.contains(QLatin1String("..")) && !n.contains(QLatin1Char(':'));
}

QString SLEKurzcodeText(const QString &wort)
{
    // Without the text blocks nothing is resolved, not even the codes of the selection lists
    // further down.
    if (wort.isEmpty() || !gTextbausteine)
        return QString();
    const TZLTextbausteine &tb = *gTextbausteine;
    // The first hit wins: the three fixed words, then the text blocks, then the selection lists. A
    // text block with the code "v" is therefore not reached. The fixed words heed case, so "V"
    // goes on to the later steps.
    if (wort == QLatin1String("v"))
        return tb.TrimTBString(QStringLiteral("<Schülervorname> "));
    if (wort == QLatin1String("n"))
        return tb.TrimTBString(QStringLiteral("<Schülername> "));
    if (wort == QLatin1String("vn"))
        return tb.TrimTBString(QStringLiteral("<Schülervorname> <Schülername> "));
    const QString text = gTextbausteine->GetTBFromCode(wort);
    if (!text.isEmpty())
        return text;
    // When a code stands in several lists, the order here decides, with WPF first. The comparison
    // ignores case, and the name is then looked up by the list's own spelling of the code.
    for (const char *liste : {"WPF", "WF", "AG", "HS", "FS", "RE", "FU"}) {
        const QString l = QLatin1String(liste);
        for (const QString &code : AuswahlCodes(l))
            if (code.compare(wort, Qt::CaseInsensitive) == 0)
                return GetBezeichnungFromName(l, code);
    }
    return QString();
}

// ---------------------------------------------------------------- grades page

const QStringList TSLEZensuren::Spalten =
    QStringLiteral("DE,FS1,SU,RE,MA,MU,KU,WE,TG,SP,F-HS,HS,FTG,FTGUE,[AV],[SV]").split(QLatin1Char(','));
// Laden matches these headings to the values by position alone, so their order must be that of the
// computed averages.
const QStringList TSLEZensuren::Durchschnitte = {QStringLiteral("D"),    QStringLiteral("(D1)"), QStringLiteral("(D2)"),
                                                 QStringLiteral("(D3)"), QStringLiteral("DGS1"), QStringLiteral("DGS2"),
                                                 QStringLiteral("DGS3")};

// Reads the ID back from the cell text that Laden wrote. The result is -1 for a row that belongs
// to no card and for a cell that holds no number.
int TSLEZensuren::ZeugnisID(int row) const
{
    if (!IstKartenzeile(row))
        return -1;
    bool ok = false;
    const int id = FGrid->cell(row, IDSpalte).toInt(&ok);
    return ok ? id : -1;
}

TSLEZensuren::Art TSLEZensuren::SpaltenArt(int col) const
{
    if (col >= ErsteDurchschnittsSpalte() && col < ErsteDurchschnittsSpalte() + int(Durchschnitte.size()))
        return Art::Durchschnitt;
    // The averages are dealt with above, so this turns away the columns before the grades and
    // those behind the averages. Only then may col be used as an index into Spalten.
    if (col < ErsteFachSpalte || col >= ErsteDurchschnittsSpalte())
        return Art::Keine;
    const QString key = Spalten.at(col - ErsteFachSpalte);
    if (key.startsWith(QLatin1Char('[')))
        return Art::Verhalten;
    // The leading :: is needed to reach the free function, which the method of the same name hides
    // here.
    switch (::SpaltenArt(key)) {
    case TSpaltenArt::Fach: return Art::Fach;
    case TSpaltenArt::Fehlzeit: return Art::Fehlzeit;
    default: return Art::Note;
    }
}

// Rebuilds the grid for one pupil: headings, a row for each card, then the means. It returns false
// only when the cards cannot be read; the headings then stand over empty rows, and fehler, if
// given, holds the message.
bool TSLEZensuren::Laden(db::Connection &c, int sid, int avsvStufenFormat, QString *fehler)
{
    // Count and scales are reset before anything can fail, so that a failed read leaves nothing of
    // the pupil shown before.
    FAnzahl = 0;
    FSkalen.clear();
    const int n = int(Spalten.size());
    const int d0 = ErsteDurchschnittsSpalte();
    FGrid->clearMarks();
    FGrid->setFixed(1, ErsteFachSpalte);
    FGrid->setGridSize(3, d0 + int(Durchschnitte.size()));
    FGrid->setRowCells(0, QStringList());
    FGrid->setRowCells(1, QStringList());
    FGrid->setRowCells(2, QStringList());
    FGrid->setFixedRowRotated(0, true);
    FGrid->setCell(0, KlasseSpalte, QStringLiteral("Klasse"));
    for (int i = 0; i < n; ++i)
        FGrid->setCell(0, ErsteFachSpalte + i, Spalten.at(i));
    for (int i = 0; i < Durchschnitte.size(); ++i)
        FGrid->setCell(0, d0 + i, Durchschnitte.at(i));

    QList<TZeugnisZeile> karten;
    try {
        karten = TZeugnisRepository(c).kartenVon(sid, false);
    } catch (const db::Error &e) {
        if (fehler)
            *fehler = e.message();
        return false;
    }

    FAnzahl = int(karten.size());
    // Heading, cards and the row of means: 4 cards need 6 rows. Without cards the sum would be 2,
    // and qMax keeps the three rows set above.
    FGrid->setGridSize(qMax(3, FAnzahl + 2), FGrid->gridCols());
    for (int k = 0; k < FAnzahl; ++k) {
        const TZeugnisZeile &karte = karten.at(k);
        const int row = 1 + k;
        FGrid->setCell(row, IDSpalte, QString::number(karte.ID));
        FGrid->setCell(row, HalbjahrSpalte, karte.Schuljahr + QLatin1Char('-') + QString::number(karte.Halbjahr));
        FGrid->setCell(row, KlasseSpalte, karte.Klasse);
        // The scale is found for each card, because the cards of one pupil can differ in school
        // form and level. It is stored by row for the means below.
        const TSkala skala = SkalaDerKarte(c, karte.Schulform, karte.Stufe.toInt());
        FSkalen.insert(row, skala);
        wp::Document doc;
        // A card whose document cannot be loaded goes on with an empty one and so keeps its row
        // and its ID.
        if (!ZeugnisDokumentLaden(doc, karte.Zeugnisdaten))
            doc.clear();
        for (int i = 0; i < n; ++i) {
            const QString &key = Spalten.at(i);
            QString text;
            if (key == QLatin1String("[AV]") || key == QLatin1String("[SV]")) {
                const QString art = key.mid(1, 2);
                const QString feld = art == QLatin1String("AV") ? QStringLiteral("Text_Arbeitsverhalten@zeugnis")
                                                                : QStringLiteral("Text_Sozialverhalten@zeugnis");
                // The card holds conduct as a sentence, so VerhaltenToNote turns the text back
                // into a grade in the requested format.
                text = VerhaltenToNote(art, wp::fieldText(doc, feld).value_or(QString()), avsvStufenFormat);
            } else {
                text = wp::fieldText(doc, SpaltenFeldVorzensur(key)).value_or(QString());
            }
            // Text that KeineNote rejects on this card's scale leaves the cell blank.
            FGrid->setCell(row, ErsteFachSpalte + i, KeineNote(text, skala) ? QString() : text);
        }
        TFormularDaten daten;
        UebersichtFormularDaten(doc, skala, QString(), 0, daten);
        // The first seven of the conference overview's averages, in its order.
        const QStringList werte = TZensurenuebersicht::DurchschnittsWerte(daten).mid(0, int(Durchschnitte.size()));
        for (int i = 0; i < werte.size(); ++i)
            FGrid->setCell(row, d0 + i, werte.at(i));
    }
    if (FAnzahl == 0)
        return true;
    // The cards fill rows 1 to FAnzahl, so the means go into the next one: row 5 after 4 cards.
    const int last = FAnzahl + 1;
    FGrid->setCell(last, HalbjahrSpalte, Mittelzeile());
    FGrid->setCell(last, KlasseSpalte, QStringLiteral("  ---"));
    for (int col = ErsteFachSpalte; col < FGrid->gridCols(); ++col) {
        // Absences are no grades, so their cell in the last row stays blank.
        if (SpaltenArt(col) == Art::Fehlzeit)
            continue;
        QList<TNotenzelle> werte;
        // The means are taken from the cells as filled above, each with the scale of its row. The
        // loop covers the average columns too, so their last cell is a mean of averages.
        for (int row = 1; row <= FAnzahl; ++row)
            werte.append({FGrid->cell(row, col), Skala(row)});
        FGrid->setCell(last, col, NotenMittel(werte));
    }
    return true;
}
