#pragma once
// A small ini text in the Windows form ("[Section]", "Key=Value" lines), read
// and written in memory. Sections and keys match without regard to letter case,
// as Windows ini files do; the order of sections and keys is kept.

#include <QString>
#include <QStringList>
#include <vector>

class ZLIniText {
public:
    ZLIniText() = default;
    // Lines beginning ";" or "//" are comments; lines without "=" are skipped.
    static ZLIniText fromText(const QString &text);
    // Reads a file; UTF-8 when it is valid UTF-8, else Windows-1252/Latin-1.
    // A missing or unreadable file gives an empty ini.
    static ZLIniText fromFile(const QString &path);

    bool hasSection(const QString &section) const;
    QString value(const QString &section, const QString &key, const QString &def = QString()) const;
    int intValue(const QString &section, const QString &key, int def) const;
    // The "key=value" lines of a section in file order.
    QStringList sectionLines(const QString &section) const;

    void setValue(const QString &section, const QString &key, const QString &value);
    void setInt(const QString &section, const QString &key, int value);

    // The whole text, lines ended by CR LF.
    QString toText() const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    const Section *find(const QString &section) const;
    Section &findOrAdd(const QString &section);

    std::vector<Section> m_sections;
};
