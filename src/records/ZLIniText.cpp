/*
 * Holds an ini text as a vector of sections, each with a vector of entries, and turns it back into
 * text. fromFile decodes the bytes and passes them to fromText, which fills the vectors. Readers
 * go through find and never add anything; fromText and setValue go through findOrAdd, which
 * creates a missing section at the end. Names are compared with sameName throughout, while the
 * spelling first stored is the one written out.
 */
#include "records/ZLIniText.h"

#include "platform/formats/Codepage.h"

#include <QFile>

namespace {
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

ZLIniText ZLIniText::fromText(const QString &text)
{
    ZLIniText ini;
    // Points into m_sections, which may move its elements when it grows. It stays valid because
    // findOrAdd is called here only to set it anew.
    Section *current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1String("//")))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            // A section header that appears again continues the earlier section, so its keys are
            // merged there.
            current = &ini.findOrAdd(t.mid(1, t.size() - 2).trimmed());
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Keys ahead of the first section header belong nowhere and are dropped.
        if (eq < 0 || !current)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue;
        bool replaced = false;
        for (Entry &e : current->entries) {
            if (sameName(e.key, key)) {
                replaced = true; // the first occurrence of a key wins, as on Windows
                break;
            }
        }
        // The key is trimmed but the value is not: "Name = A" is stored as "Name" with the value "
        // A".
        if (!replaced)
            current->entries.push_back({key, line.mid(eq + 1)});
    }
    return ini;
}

ZLIniText ZLIniText::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Older files were written in the Windows code page („“ – € in names and letter lines).
    return fromText(formats::fromUtf8OrWindows1252(file.readAll()));
}

const ZLIniText::Section *ZLIniText::find(const QString &section) const
{
    for (const Section &s : m_sections) {
        if (sameName(s.name, section))
            return &s;
    }
    return nullptr;
}

// The reference holds only until the next section is added.
ZLIniText::Section &ZLIniText::findOrAdd(const QString &section)
{
    for (Section &s : m_sections) {
        if (sameName(s.name, section))
            return s;
    }
    m_sections.push_back({section, {}});
    return m_sections.back();
}

bool ZLIniText::hasSection(const QString &section) const
{
    return find(section) != nullptr;
}

QString ZLIniText::value(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = find(section)) {
        for (const Entry &e : s->entries) {
            if (sameName(e.key, key))
                return e.value;
        }
    }
    return def;
}

int ZLIniText::intValue(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    // Values keep their blanks, hence the trim. A missing key reads as empty text, which is no
    // number and so gives def.
    const int v = value(section, key).trimmed().toInt(&ok);
    return ok ? v : def;
}

QStringList ZLIniText::sectionLines(const QString &section) const
{
    QStringList lines;
    if (const Section *s = find(section)) {
        for (const Entry &e : s->entries)
            lines << e.key + QLatin1Char('=') + e.value;
    }
    return lines;
}

// Overwrites an existing entry in place, unlike fromText, where the first value stays; a new key
// goes to the end of its section.
void ZLIniText::setValue(const QString &section, const QString &key, const QString &value)
{
    Section &s = findOrAdd(section);
    for (Entry &e : s.entries) {
        if (sameName(e.key, key)) {
            e.value = value;
            return;
        }
    }
    s.entries.push_back({key, value});
}

void ZLIniText::setInt(const QString &section, const QString &key, int value)
{
    setValue(section, key, QString::number(value));
}

// Comments and skipped lines were not stored by fromText, so reading a file and writing it back
// loses them.
QString ZLIniText::toText() const
{
    QString out;
    for (const Section &s : m_sections) {
        out += QLatin1Char('[') + s.name + QLatin1String("]\r\n");
        for (const Entry &e : s.entries)
            out += e.key + QLatin1Char('=') + e.value + QLatin1String("\r\n");
        out += QLatin1String("\r\n");
    }
    return out;
}
