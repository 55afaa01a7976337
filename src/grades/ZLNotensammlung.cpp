#include "grades/ZLNotensammlung.h"

#include "platform/db/Connection.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const QString kSpalten = QStringLiteral(
    "ID, SchuelerID, SJ, HJ, FachKZ, FachName, Kurs, Note, Note_I, Anmerkung, Text, Art, Lehrer, Block, Wertung, Datum");

QString text(const QVariant &v)
{
    // Stored as UTF-8 bytes; older rows written as text come back as strings.
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

template <typename Row>
TNotensammlungZeile zeile(const Row &q)
{
    TNotensammlungZeile z;
    z.ID = q.value(0).toInt();
    z.SchuelerID = q.value(1).toInt();
    z.SJ = q.value(2).toInt();
    z.HJ = q.value(3).toInt();
    z.FachKZ = q.value(4).toString();
    z.FachName = q.value(5).toString();
    z.Kurs = q.value(6).toString();
    z.Note = q.value(7).toString();
    z.Note_I = q.value(8).toInt();
    z.Anmerkung = q.value(9).toString();
    z.Text = text(q.value(10));
    z.Art = q.value(11).toInt();
    z.Lehrer = q.value(12).toString();
    z.Block = q.value(13).toInt();
    z.Wertung = q.value(14).toInt();
    z.Datum = q.value(15).toDateTime();
    return z;
}

QVariant textWert(const QString &t)
{
    return t.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(t.toUtf8());
}

// The assignments and parameters of the set values.
void spalten(const TNotensammlungWerte &w, QStringList &namen, db::Params &p)
{
    auto setze = [&](const char *name, const QVariant &v) {
        namen << QLatin1String(name);
        p.insert(QLatin1String(name), v);
    };
    if (w.FachName)
        setze("FachName", *w.FachName);
    if (w.Kurs)
        setze("Kurs", *w.Kurs);
    if (w.Note) {
        setze("Note", *w.Note);
        setze("Note_I", NoteZahl(*w.Note));
    }
    if (w.Anmerkung)
        setze("Anmerkung", *w.Anmerkung);
    if (w.Text)
        setze("Text", textWert(*w.Text));
    if (w.Lehrer)
        setze("Lehrer", *w.Lehrer);
    if (w.Art)
        setze("Art", *w.Art);
    if (w.Block)
        setze("Block", *w.Block);
    if (w.Wertung)
        setze("Wertung", *w.Wertung);
    if (w.Datum)
        setze("Datum", *w.Datum);
}
} // namespace

int NoteZahl(const QString &note)
{
    bool ok = false;
    const int n = note.trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool TextSchonAngefuegt(const QString &alt, const QString &neu)
{
    const QString a = alt.trimmed();
    const QString n = neu.trimmed();
    if (n.isEmpty() || a == n)
        return true;
    // Only a whole piece counts, one that stands after a blank: a sentence, or a
    // phrase of several words (what reading the same file again would append).
    // A single word that merely ends the text ("gut" after "sehr gut") is new.
    static const QString satzende = QStringLiteral(".!?");
    return (satzende.contains(n.back()) || n.contains(QLatin1Char(' '))) && a.endsWith(QLatin1Char(' ') + n);
}

QString TextAnfuegen(const QString &alt, const QString &neu)
{
    if (TextSchonAngefuegt(alt, neu))
        return alt;
    return alt.trimmed().isEmpty() ? neu : alt + QLatin1Char(' ') + neu;
}

TNotensammlungRepository::Ergebnis TNotensammlungRepository::merge(int sid, int sj, int hj, const QString &fachKZ,
                                                                   const TNotenEingang &e, bool anhaengen, int *id)
{
    TNotensammlungWerte w;
    const auto gesetzt = [](std::optional<QString> &ziel, const QString &wert) {
        if (!wert.isEmpty())
            ziel = wert;
    };
    gesetzt(w.FachName, e.FachName);
    gesetzt(w.Note, e.Note);
    gesetzt(w.Kurs, e.Kurs);
    gesetzt(w.Anmerkung, e.Anmerkung);
    gesetzt(w.Lehrer, e.Lehrer);
    w.Art = e.Art;
    w.Block = e.Block;
    w.Wertung = e.Wertung;
    w.Datum = e.Datum;
    if (!e.Text.trimmed().isEmpty()) {
        w.Text = e.Text;
        if (anhaengen)
            if (const std::optional<TNotensammlungZeile> alt = find(sid, sj, hj, fachKZ))
                w.Text = TextAnfuegen(alt->Text, e.Text);
    }
    return write(sid, sj, hj, fachKZ, w, id);
}

std::optional<TNotensammlungZeile> TNotensammlungRepository::find(int sid, int sj, int hj, const QString &fachKZ)
{
    const std::optional<QSqlRecord> r =
        FDB.firstRow(QStringLiteral("SELECT ") + kSpalten +
                         QStringLiteral(" FROM Notensammlung WHERE SchuelerID = :SID AND SJ = :SJ AND HJ = :HJ"
                                        " AND UPPER(FachKZ) = UPPER(:KZ) ORDER BY ID"),
                     {{QStringLiteral("SID"), sid},
                      {QStringLiteral("SJ"), sj},
                      {QStringLiteral("HJ"), hj},
                      {QStringLiteral("KZ"), fachKZ}});
    if (!r)
        return std::nullopt;
    return zeile(*r);
}

std::optional<TNotensammlungZeile> TNotensammlungRepository::loadById(int id)
{
    db::Rows q = FDB.query(QStringLiteral("SELECT ") + kSpalten + QStringLiteral(" FROM Notensammlung WHERE ID = :ID"),
                            {{QStringLiteral("ID"), id}});
    if (!q.next())
        return std::nullopt;
    return zeile(q);
}

QList<TNotensammlungZeile> TNotensammlungRepository::rowsOf(int sid, int sj, int hj, const QString &fachKZ)
{
    db::Params p{{QStringLiteral("SID"), sid}, {QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}};
    QString sql = QStringLiteral("SELECT ") + kSpalten +
                  QStringLiteral(" FROM Notensammlung WHERE SchuelerID = :SID AND SJ = :SJ AND HJ = :HJ");
    if (!fachKZ.isEmpty()) {
        sql += QStringLiteral(" AND UPPER(FachKZ) = UPPER(:KZ)");
        p.insert(QStringLiteral("KZ"), fachKZ);
    }
    db::Rows q = FDB.query(sql + QStringLiteral(" ORDER BY ID"), p);
    QList<TNotensammlungZeile> out;
    while (q.next())
        out << zeile(q);
    return out;
}

bool TNotensammlungRepository::update(int id, const TNotensammlungWerte &werte)
{
    QStringList namen;
    db::Params p;
    spalten(werte, namen, p);
    if (namen.isEmpty())
        return FDB.scalar(QStringLiteral("SELECT COUNT(*) FROM Notensammlung WHERE ID = :ID"),
                          {{QStringLiteral("ID"), id}})
                   .toInt() > 0;
    QStringList set;
    for (const QString &n : std::as_const(namen))
        set << n + QStringLiteral(" = :") + n;
    p.insert(QStringLiteral("ID"), id);
    return FDB.exec(QStringLiteral("UPDATE Notensammlung SET ") + set.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE ID = :ID"),
                    p) > 0;
}

TNotensammlungRepository::Ergebnis TNotensammlungRepository::write(int sid, int sj, int hj, const QString &fachKZ,
                                                                   const TNotensammlungWerte &werte, int *id)
{
    if (const auto alt = find(sid, sj, hj, fachKZ)) {
        update(alt->ID, werte);
        if (id)
            *id = alt->ID;
        return Ergebnis::Aktualisiert;
    }
    QStringList namen{QStringLiteral("SchuelerID"), QStringLiteral("SJ"), QStringLiteral("HJ"),
                      QStringLiteral("FachKZ")};
    db::Params p{{QStringLiteral("SchuelerID"), sid},
                 {QStringLiteral("SJ"), sj},
                 {QStringLiteral("HJ"), hj},
                 {QStringLiteral("FachKZ"), fachKZ}};
    TNotensammlungWerte w = werte;
    // A new row holds the text it was given, also an empty one.
    spalten(w, namen, p);
    if (w.Text && w.Text->isEmpty())
        p.insert(QStringLiteral("Text"), QByteArray(""));
    QStringList werteNamen;
    for (const QString &n : std::as_const(namen))
        werteNamen << QLatin1Char(':') + n;
    const qint64 neu = FDB.insert(QStringLiteral("INSERT INTO Notensammlung (") + namen.join(QStringLiteral(", ")) +
                                      QStringLiteral(") VALUES (") + werteNamen.join(QStringLiteral(", ")) +
                                      QLatin1Char(')'),
                                  p);
    if (id)
        *id = int(neu);
    return Ergebnis::Eingefuegt;
}

std::optional<int> TNotensammlungRepository::renameFach(const QString &alt, const QString &neu, QString *fehler)
{
    auto nein = [fehler](const QString &grund) -> std::optional<int> {
        if (fehler)
            *fehler = grund;
        return std::nullopt;
    };
    if (alt.isEmpty() || neu.trimmed().isEmpty())
        return nein(QStringLiteral("Bitte ein Fach und den neuen Namen angeben."));
    // Blanks around a code are stored as typed but do not make it another code.
    const bool nurSchreibweise = alt.trimmed().toUpper() == neu.trimmed().toUpper();
    if (!nurSchreibweise) {
        const int andere =
            FDB.scalar(QStringLiteral("SELECT COUNT(*) FROM Faecher WHERE UPPER(TRIM(Name)) = UPPER(:Neu)"),
                       {{QStringLiteral("Neu"), neu.trimmed()}})
                .toInt();
        if (andere > 0)
            return nein(QStringLiteral("Das Kürzel <b>%1</b> hat bereits ein anderes Fach.").arg(neu.toHtmlEscaped()));
        // Entries already gathered under the new code would give a pupil two rows of one subject.
        const int doppelt =
            FDB.scalar(QStringLiteral("SELECT COUNT(*) FROM Notensammlung a JOIN Notensammlung b"
                                      " ON a.SchuelerID = b.SchuelerID AND a.SJ = b.SJ AND a.HJ = b.HJ"
                                      " WHERE UPPER(a.FachKZ) = UPPER(:Alt) AND UPPER(TRIM(b.FachKZ)) = UPPER(:Neu)"),
                       {{QStringLiteral("Alt"), alt}, {QStringLiteral("Neu"), neu.trimmed()}})
                .toInt();
        if (doppelt > 0)
            return nein(QStringLiteral("In der Notensammlung gibt es bereits %1 Einträge mit dem Kürzel <b>%2</b> "
                                       "für Schüler, die auch Einträge im Fach <b>%3</b> haben.")
                            .arg(doppelt)
                            .arg(neu.toHtmlEscaped(), alt.toHtmlEscaped()));
    }
    db::Transaction t(FDB);
    const db::Params p{{QStringLiteral("Alt"), alt}, {QStringLiteral("Neu"), neu}};
    const int zeilen =
        FDB.exec(QStringLiteral("UPDATE Notensammlung SET FachKZ = :Neu WHERE UPPER(FachKZ) = UPPER(:Alt)"), p);
    FDB.exec(QStringLiteral("UPDATE Faecher SET Name = :Neu WHERE Name = :Alt"), p);
    t.commit();
    return zeilen;
}
