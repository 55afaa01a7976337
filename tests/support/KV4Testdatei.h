#pragma once
// Version-4 class files for tests: built line by line as the version-4 program
// wrote them, in Windows-1252.

#include "exchange/ZLDatenImportKV4.h"
#include "platform/formats/Codepage.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kvtest {

// The layout a format tag stands for, as the fixtures build it.
struct Aufbau {
    QString tag;
    int anzHJ, zKL, zSD, zHJ;
};
inline const Aufbau kZ34{QStringLiteral("z34-V3"), 4, 15, 15, 60};
inline const Aufbau kHS{QStringLiteral("zHS-V2"), 2, 15, 10, 60};
inline const Aufbau kOS{QStringLiteral("zOS-V3"), 4, 20, 35, 60};

struct Person {
    QString name, vorname, geb, ort, geschlecht;
    QHash<int, QString> zeilen; // lines of the chosen block that differ from "L<offset>"
};

// The header, then per pupil the personal lines and every half-year block.
// Lines of block `block` read "L<offset>" unless given; other blocks
// "X<offset>". `kuerzen` drops lines at the end.
inline QByteArray kv4(const Aufbau &a, const QString &klasse, const QString &sj, const QString &hj, int block,
                      const QList<Person> &personen, int kuerzen = 0)
{
    QStringList z{a.tag, klasse, sj, hj, QStringLiteral("-"), QStringLiteral("15.07.2020")};
    while (z.size() <= a.zKL)
        z << QString();
    for (const Person &p : personen) {
        QStringList satz{p.name, p.vorname, p.geb, p.ort, p.geschlecht};
        while (satz.size() < a.zSD)
            satz << QString();
        for (int h = 1; h <= a.anzHJ; ++h)
            for (int o = 0; o < a.zHJ; ++o)
                satz << (h == block ? p.zeilen.value(o, QStringLiteral("L%1").arg(o)) : QStringLiteral("X%1").arg(o));
        z << satz;
    }
    z = z.mid(0, z.size() - kuerzen);
    return formats::toWindows1252(z.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

inline QString ablegen(const QTemporaryDir &dir, const QString &name, const QByteArray &inhalt)
{
    const QString pfad = dir.filePath(name);
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size())
        qFatal("fixture not written");
    return pfad;
}

// The file as the import reads it.
inline TKV4Datei datei(const QByteArray &inhalt)
{
    QTemporaryDir dir;
    TKV4Datei d;
    if (!d.Laden(ablegen(dir, QStringLiteral("k.z34"), inhalt)))
        qFatal("fixture not read");
    return d;
}

} // namespace kvtest
