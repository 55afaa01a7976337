#include "records/ZLNotenskala.h"

#include "platform/db/Connection.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace {
// The absence codes: their entries carry a count.
bool skalaFehlzeit(const QString &fachKZ)
{
    static const QStringList codes = {QStringLiteral("FTG"), QStringLiteral("FTGE"), QStringLiteral("FTGUE"),
                                      QStringLiteral("FST"), QStringLiteral("FSTE"), QStringLiteral("FSTUE"),
                                      QStringLiteral("VSP"), QStringLiteral("VSPE"), QStringLiteral("VSPUE")};
    return codes.contains(fachKZ.trimmed().toUpper());
}
// The conduct codes ("KZ-AV", "KZ-SV"): a letter or a digit picks a text module.
bool skalaKopfnote(const QString &fachKZ)
{
    return fachKZ.trimmed().startsWith(QLatin1String("KZ-"), Qt::CaseInsensitive);
}
} // namespace

TNotenskala::TNotenskala(QStringList kuerzel)
{
    for (const QString &k : std::as_const(kuerzel))
        if (!k.trimmed().isEmpty())
            FKuerzel << k.trimmed().toLower();
}

TNotenskala TNotenskala::derSchule(db::Connection &c)
{
    QStringList kuerzel;
    for (db::Rows q = c.query(QStringLiteral("SELECT Name FROM Einstellungen WHERE Kategorie = :K"),
                              {{QStringLiteral("K"), QStringLiteral("NKZ")}});
         q.next();)
        kuerzel << q.value(0).toString();
    return TNotenskala(kuerzel);
}

bool TNotenskala::kennt(const QString &fachKZ, const QString &note) const
{
    const QString n = note.trimmed();
    if (n.isEmpty() || fachKZ.startsWith(QLatin1String("AKTB_")))
        return true;
    if (skalaFehlzeit(fachKZ)) {
        static const QRegularExpression anzahl(QStringLiteral("^\\d{1,4}$"));
        return anzahl.match(n).hasMatch();
    }
    if (skalaKopfnote(fachKZ)) {
        static const QRegularExpression buchstabe(QStringLiteral("^([A-Fa-f]|[1-6])$"));
        return buchstabe.match(n).hasMatch();
    }
    static const QRegularExpression note16(
        QStringLiteral("^[1-6](\\+|-)?\\s*(\\*|\\*\\*|\\*\\)|\\*\\*\\)|\\(1\\)|\\(2\\))?$"));
    static const QRegularExpression dezimal(QStringLiteral("^([1-5][,.]\\d{1,2}|6[,.]0{1,2})$"));
    static const QRegularExpression striche(QStringLiteral("^-{1,5}$"));
    return note16.match(n).hasMatch() || dezimal.match(n).hasMatch() || striche.match(n).hasMatch() ||
           FKuerzel.contains(n.toLower());
}

QString TNotenskala::erlaubt(const QString &fachKZ) const
{
    if (skalaFehlzeit(fachKZ))
        return QStringLiteral("Erlaubt ist eine Anzahl (0, 1, 2, ...).");
    if (skalaKopfnote(fachKZ))
        return QStringLiteral("Erlaubt sind A bis F oder 1 bis 6.");
    QString text = QStringLiteral("Erlaubt sind die Noten 1 bis 6, auch mit + oder - und einem Zusatz wie *, "
                                  "\"---\" für keinen Unterricht");
    if (!FKuerzel.isEmpty())
        text += QStringLiteral(" und die Notenkürzel der Schule");
    return text + QLatin1Char('.');
}

QString NotenfeldFach(const QString &datenName)
{
    const QString n = datenName.trimmed();
    if (n.startsWith(QLatin1String("Note_"), Qt::CaseInsensitive))
        return n.mid(5);
    return skalaFehlzeit(n) ? n : QString();
}

QString NotenSchueler(db::Connection &c, int sid)
{
    const std::optional<QSqlRecord> s =
        c.firstRow(QStringLiteral("SELECT Name, Vorname FROM Schueler WHERE ID = :ID"), {{QStringLiteral("ID"), sid}});
    return s ? s->value(0).toString() + QStringLiteral(", ") + s->value(1).toString()
             : QStringLiteral("Sch\u00FCler ") + QString::number(sid);
}

QString NoteUnbekanntText(const TNotenskala &skala, const QString &note, const QString &fachKZ,
                          const QString &schueler, int sj, int hj)
{
    return QStringLiteral("Die Note \"%1\" im Fach %2 bei %3 (%4/%5, %6. Halbjahr) kennt die Notenskala der Schule "
                          "nicht. %7")
        .arg(note.trimmed(), fachKZ, schueler)
        .arg(sj)
        .arg(sj + 1)
        .arg(hj)
        .arg(skala.erlaubt(fachKZ));
}
