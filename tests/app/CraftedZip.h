/*
 * craftedZip goes through the entries once and fills two buffers in step: the local headers with
 * their data, and the central directory that points back to them. It then joins the two and
 * appends the end record, which takes its sizes and offset from those buffers. Names go in exactly
 * as given, and the data is not compressed, so both size fields of an entry hold the same number.
 */
#pragma once
// Writes ZIP archives byte by byte (stored entries), so that tests can build
// archives a well-behaved writer refuses: "../" names, absolute paths, links.

#include <QByteArray>
#include <QList>
#include <QString>

namespace kvtest {

struct CraftedEntry {
    QString name;
    QByteArray data;
    bool link = false; // a Unix symbolic link whose target is data
};

inline quint32 crc32Of(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        // The cast keeps a negative char from being sign-extended over the upper bits of crc.
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // Empty data skips the loop and gives 0.
    return ~crc;
}

inline QByteArray craftedZip(const QList<CraftedEntry> &entries, const QByteArray &comment = QByteArray())
{
    // Low byte first: 0x0800 is written as 00 08. Bits above the sixteenth are dropped.
    auto u16 = [](QByteArray &out, quint32 v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](QByteArray &out, quint32 v) {
        u16(out, v & 0xFFFF);
        u16(out, v >> 16);
    };
    QByteArray body;
    QByteArray central;
    for (const CraftedEntry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        const quint32 crc = crc32Of(entry.data);
        // Taken before the header is appended. As body starts the archive, this position is also
        // the entry's offset in the file.
        const quint32 offset = quint32(body.size());
        u32(body, 0x04034b50);
        u16(body, 10);
        u16(body, 0x0800); // UTF-8 names
        u16(body, 0);      // stored
        u16(body, 0);
        u16(body, 0x21);
        u32(body, crc);
        u32(body, quint32(entry.data.size()));
        u32(body, quint32(entry.data.size()));
        u16(body, quint32(name.size()));
        u16(body, 0);
        body += name;
        body += entry.data;

        u32(central, 0x02014b50);
        u16(central, (3 << 8) | 20); // made on Unix
        u16(central, 10);
        u16(central, 0x0800);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0x21);
        u32(central, crc);
        u32(central, quint32(entry.data.size()));
        u32(central, quint32(entry.data.size()));
        u16(central, quint32(name.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        // The Unix mode belongs in the upper 16 bits, hence the shift.
        u32(central, (entry.link ? 0120777u : 0100644u) << 16);
        u32(central, offset);
        central += name;
    }
    QByteArray out = body + central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, quint32(entries.size()));
    u16(out, quint32(entries.size()));
    u32(out, quint32(central.size()));
    u32(out, quint32(body.size()));
    u16(out, quint32(comment.size()));
    out += comment;
    return out;
}

} // namespace kvtest
