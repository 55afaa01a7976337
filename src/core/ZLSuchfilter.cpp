/*
 * Builds the condition lines and bound values for a pupil search by trying readings of the typed
 * text in a fixed order. A valid date comes first, then a whole number, then a flag word, then a
 * keyword with its value, and last a prefix search on the name. The first reading that fits adds
 * its single AND line, and the later ones are not tried. Builder collects lines and values
 * together, and column names come only from the code, so the typed text reaches the result solely
 * through the parameter map.
 */
#include "core/ZLSuchfilter.h"

#include "core/ZLDatum.h"

#include <QDate>
#include <QStringList>

namespace {

struct Builder {
    QStringList lines;
    QVariantMap params;

    // The name comes from the map's size, so the first value gets ":sf1" and the next ":sf2"; this
    // stays unique because entries are only ever added.
    QString bind(const QVariant &value)
    {
        const QString name = QStringLiteral(":sf%1").arg(params.size() + 1);
        // An empty text is a value, never NULL.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            params.insert(name, QStringLiteral(""));
        else
            params.insert(name, value);
        return name;
    }
    // Case-sensitive prefix match that needs no wildcard escaping: a typed "%"
    // or "_" is an ordinary character.
    QString prefix(const QString &column, const QString &value)
    {
        // "Ort: Berlin" gives SUBSTR(Schueler.Ort, 1, 6) = :sf1, with "Berlin" bound to :sf1.
        return QStringLiteral("SUBSTR(Schueler.%1, 1, %2) = %3")
            .arg(column)
            .arg(value.size())
            .arg(bind(value));
    }
    QString equals(const QString &column, const QString &value)
    {
        return QStringLiteral("Schueler.%1 = %2").arg(column, bind(value));
    }
    void add(const QString &condition) { lines << QStringLiteral("AND ") + condition; }
};

// Signed, mixed or overflowing text is refused ("+5", "-5", "7a"), and *value then keeps what it
// held.
bool wholeNumber(const QString &text, int *value)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0 || text.startsWith(QLatin1Char('+')))
        return false;
    *value = n;
    return true;
}

// Keywords in the order in which they are tried; longer words before the words
// they contain ("geburtsort" before "ort", "vorname" before "name").
enum class Op { Equals, Prefix, Phone, Number, Upper, State };
struct Keyword {
    const char *word;
    const char *column;
    Op op;
};
const Keyword kKeywords[] = {
    {"klassenlehrer", "Klassenlehrer", Op::Equals},
    {"betreuer", "Betreuer", Op::Equals},
    {"gruppe", "Gruppe", Op::Equals},
    {"geburtsort", "Geburtsort", Op::Prefix},
    {"ortsteil", "Ortsteil", Op::Prefix},
    {"ort", "Ort", Op::Prefix},
    {"stra\u00dfe", "Strasse", Op::Prefix},
    {"email", "EMail", Op::Prefix},
    {"telefon", "Telefon", Op::Phone},
    {"fax", "Fax", Op::Prefix},
    {"einschuljahr", "Einschuljahr", Op::Number},
    {"abschluss", "Abschluss", Op::Equals},
    {"abgangschule", "Abgangschule", Op::Equals},
    {"studiengang", "Ausbildungsberuf", Op::Equals},
    {"ausbildungsberuf", "Ausbildungsberuf", Op::Equals},
    {"ausbildungsbetrieb", "Ausbildungsbetrieb", Op::Prefix},
    {"herkunftssprache", "Muttersprache", Op::Equals},
    {"religionsunterricht", "Religionsunterricht", Op::Equals},
    {"vorname", "Vorname", Op::Prefix},
    {"vn", "Vorname", Op::Prefix},
    {"name", "Name", Op::Prefix},
    {"geschlecht", "Geschlecht", Op::Upper},
    {"religion", "Religion", Op::Equals},
    {"staat", "Staat", Op::State},
    {"schulform", "Schulform", Op::Equals},
};

// Flags sought anywhere in the text; an unset Boolean counts as false.
struct Flag {
    const char *text;
    const char *condition;
};
const Flag kFlags[] = {
    {"m\u00e4dchen", "Schueler.Geschlecht = 'W'"},
    {"jungen", "COALESCE(Schueler.Geschlecht, '') <> 'W'"},
    {"[m]", "Schueler.M = 1"},
    {"[m-]", "COALESCE(Schueler.M, 0) <> 1"},
    {"[nv]", "Schueler.NV = 1"},
    {"[v]", "COALESCE(Schueler.NV, 0) <> 1"},
    {"[inklusion]", "Schueler.MIK = 1"},
    {"[hochbegabt]", "Schueler.MHBG = 1"},
};

// Searches for the keyword inside the lower-case part before the colon, so "geburtsort" also
// contains "ort" and the table order decides. Returns false without adding a line when nothing
// fits, which lets the caller try its next reading.
bool keywordLine(Builder &b, const QString &firstPart, const QString &value)
{
    for (const Keyword &k : kKeywords) {
        if (!firstPart.contains(QString::fromUtf8(k.word)))
            continue;
        const QString column = QLatin1String(k.column);
        switch (k.op) {
        case Op::Equals:
            b.add(b.equals(column, value));
            return true;
        case Op::Prefix:
            b.add(b.prefix(column, value));
            return true;
        case Op::Upper:
            b.add(b.equals(column, value.toUpper()));
            return true;
        case Op::Phone:
            // The same value is bound three times under three names, one for each column.
            b.add(QStringLiteral("(%1 OR %2 OR %3)")
                      .arg(b.prefix(QStringLiteral("Telefon"), value),
                           b.prefix(QStringLiteral("Telefon2"), value),
                           b.prefix(QStringLiteral("Telefon3"), value)));
            return true;
        case Op::State: {
            // Bound once; both comparisons name the same placeholder.
            const QString p = b.bind(value);
            b.add(QStringLiteral("(Schueler.Staat = %1 OR Schueler.Staat2 = %1)").arg(p));
            return true;
        }
        case Op::Number: {
            int n = 0;
            if (!wholeNumber(value, &n))
                continue; // not a year: the later keywords may still match
            b.add(QStringLiteral("Schueler.%1 = %2").arg(column, b.bind(n)));
            return true;
        }
        }
    }
    return false;
}

} // namespace

TSuchfilterSQL SchuelerSuchfilterSQL(const QString &searchText, const QString &whereWord)
{
    TSuchfilterSQL result;
    if (searchText.isEmpty())
        return result;

    const int colon = searchText.indexOf(QLatin1Char(':'));
    const bool hasKeyword = colon >= 0;
    const QString firstPart = (hasKeyword ? searchText.left(colon) : searchText).trimmed().toLower();
    QString value;
    if (hasKeyword) {
        // Only the text between the first and second colon counts, and plus signs are dropped:
        // "Telefon: +49 30" searches for "49 30". The typed case is kept, unlike in firstPart.
        value = searchText.mid(colon + 1).section(QLatin1Char(':'), 0, 0);
        value.remove(QLatin1Char('+'));
        value = value.trimmed();
    }
    const QString lowerText = searchText.toLower();

    Builder b;
    // With any other whereWord the result starts directly with "AND", so it must follow a
    // condition of the caller's.
    if (whereWord.isEmpty())
        b.lines << QStringLiteral("Schueler.ID IS NOT NULL");
    else if (whereWord == QLatin1String("WHERE"))
        b.lines << QStringLiteral("WHERE Schueler.ID IS NOT NULL");

    int number = 0;
    // The dot is required before parsing is tried; a dotted text that is no date, such as a name
    // with an abbreviation, simply falls through to the next readings.
    const QDate day = firstPart.contains(QLatin1Char('.')) ? ParseGermanDateTime(firstPart).date() : QDate();
    if (day.isValid()) {
        b.add(QStringLiteral("Schueler.Geburtsdatum = %1")
                  .arg(b.bind(day.toString(QStringLiteral("yyyy-MM-dd")))));
    } else if (wholeNumber(firstPart, &number)) {
        b.add(QStringLiteral("Schueler.SNR = %1").arg(b.bind(number)));
    } else {
        bool done = false;
        // Flags need no colon and are sought in the whole text, so they win over keywords, and
        // only the first match in table order counts.
        for (const Flag &f : kFlags) {
            if (lowerText.contains(QString::fromUtf8(f.text))) {
                b.add(QString::fromUtf8(f.condition));
                done = true;
                break;
            }
        }
        if (!done && hasKeyword)
            done = keywordLine(b, firstPart, value);
        // Tried after the keyword table, so "klassenlehrer" is already handled there. "Stufe: 7"
        // compares with the number 7, whereas "Klasse: 7a" fails this test and becomes a prefix
        // match on the class below.
        if (!done && hasKeyword && lowerText.contains(QLatin1String("stufe")) &&
            wholeNumber(value, &number)) {
            b.add(QStringLiteral("Schueler.Stufe = %1").arg(b.bind(number)));
            done = true;
        }
        if (!done && hasKeyword && lowerText.contains(QLatin1String("klasse"))) {
            b.add(b.prefix(QStringLiteral("Klasse"), value));
            done = true;
        }
        if (!done)
            b.add(b.prefix(QStringLiteral("Name"), searchText));
    }
    result.sql = b.lines.join(QLatin1Char('\n'));
    result.params = b.params;
    return result;
}
