/*
 * Turns bytes into a document and a document into bytes, for files and for data in memory. load
 * settles the format first, by content when it is left open, then either hands the bytes to the
 * native or RTF reader or fills the body itself for HTML and plain text; save is its counterpart.
 * loadFile and saveFile put file access and the error messages around these two, and set the
 * document's file name only after success.
 */
#include "platform/wp/Formats.h"
#include "platform/os/PrivateFiles.h"

#include "platform/wp/Document.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace wp {

namespace {

QByteArray stripBom(const QByteArray &data)
{
    return data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
}

// Plain text of all parts' bodies: objects and markers left out.
QString plainText(const Document &doc)
{
    QString text = doc.body()->toPlainText();
    text.remove(QChar(QChar::ObjectReplacementCharacter));
    return text;
}

void setPlain(Document &doc, const QString &text)
{
    doc.clear();
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    doc.body()->setPlainText(t);
}

} // namespace

bool formatFromName(const QString &name, Format *format)
{
    static const struct {
        const char *name;
        Format format;
    } names[] = {{"AUTO", Format::Auto}, {"WPTOOLS", Format::Native}, {"RTF", Format::Rtf},
                 {"HTML", Format::Html}, {"ANSI", Format::Ansi},      {"UTF8", Format::Utf8}};
    for (const auto &n : names) {
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            *format = n.format;
            return true;
        }
    }
    return false;
}

bool isRichText(const QByteArray &data)
{
    const Format f = detectFormat(data);
    return f == Format::Native || f == Format::Rtf;
}

Format detectFormat(const QByteArray &data)
{
    // The byte order mark goes before the trimming, because trimmed() does not take its bytes for
    // space and would stop in front of them.
    const QByteArray head = stripBom(data.left(512)).trimmed();
    if (head.startsWith(QByteArray(NativeSignature)))
        return Format::Native;
    if (head.startsWith("{\\rtf"))
        return Format::Rtf;
    const QByteArray lower = head.left(256).toLower();
    if (lower.startsWith("<!doctype html") || lower.startsWith("<html") || lower.contains("<body"))
        return Format::Html;
    // Bytes that are not valid UTF-8 decode to U+FFFD: a single 0xE4 between two letters gives
    // Ansi. Pure ASCII and empty data give Utf8.
    QString decoded = QString::fromUtf8(data);
    return decoded.contains(QChar::ReplacementCharacter) ? Format::Ansi : Format::Utf8;
}

bool load(Document &doc, const QByteArray &data, Format format, QString *error)
{
    if (format == Format::Auto)
        format = detectFormat(data);
    bool ok = true;
    switch (format) {
    case Format::Native:
        // An XML declaration must stand at the very start, so the byte order mark and surrounding
        // space are taken off here.
        ok = readNative(doc, stripBom(data).trimmed(), error);
        break;
    case Format::Rtf:
        ok = readRtf(doc, data, error);
        break;
    case Format::Html:
        doc.clear();
        doc.body()->setHtml(QString::fromUtf8(stripBom(data)));
        break;
    case Format::Ansi:
        setPlain(doc, fromWindows1252(data));
        break;
    case Format::Utf8:
    case Format::Auto:
        setPlain(doc, QString::fromUtf8(stripBom(data)));
        break;
    }
    doc.setModified(false);
    return ok;
}

QByteArray save(const Document &doc, Format format, bool *lossless)
{
    if (lossless)
        *lossless = true;
    switch (format) {
    case Format::Auto:
    case Format::Native:
        return writeNative(doc);
    case Format::Rtf:
        return writeRtf(doc);
    case Format::Html: {
        // Page breaks that pagination set on screen are not the text's own.
        const std::unique_ptr<QTextDocument> copy(doc.body()->clone());
        // Done on the clone, so the breaks stay in the document itself, which is only read here.
        removePaginationBreaks(copy.get());
        return copy->toHtml().toUtf8();
    }
    case Format::Ansi:
        return toWindows1252(plainText(doc), lossless);
    case Format::Utf8:
        return plainText(doc).toUtf8();
    }
    return QByteArray();
}

bool loadFile(Document &doc, const QString &path, Format format, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Emptied even though nothing was read, to keep the promise that a failed load leaves no
        // old content behind.
        doc.clear();
        if (error)
            *error =
                QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, file.errorString());
        return false;
    }
    const bool ok = load(doc, file.readAll(), format, error);
    if (ok)
        doc.setFileName(path);
    return ok;
}

bool saveFile(Document &doc, const QString &path, Format format, QString *error)
{
    os::PrivateFile file(path);
    bool lossless = true;
    // The chain stops at the first failure, so commit runs only after a write that succeeded. On
    // failure the document keeps its file name and its modified state.
    if (!file.open(QIODevice::WriteOnly) || file.write(save(doc, format, &lossless)) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht gespeichert werden: %2")
                         .arg(path, file.errorString());
        return false;
    }
    if (!lossless && error)
        *error = QStringLiteral(
            "Einige Zeichen lassen sich im ANSI-Format nicht speichern und wurden durch \"?\" ersetzt.");
    doc.setFileName(path);
    doc.setModified(false);
    return true;
}

} // namespace wp
