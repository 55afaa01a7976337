#include "platform/formats/PdfInfo.h"

#include <cctype>
#include <cstring>

namespace formats {

namespace {

QByteArray pdfString(const QString &text)
{
    // A UTF-16 hex string, as the info dictionary allows.
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// Replaces bytes of a written PDF and moves the cross-reference offsets behind them.
void replaceInPdf(QByteArray &pdf, qsizetype start, qsizetype end, const QByteArray &replacement)
{
    const qsizetype delta = replacement.size() - (end - start);
    pdf.replace(start, end - start, replacement);
    const qsizetype xref = pdf.lastIndexOf("\nxref");
    if (xref < 0 || xref < start)
        return;
    // Entries are "oooooooooo ggggg n" lines; shift those behind the change. The
    // offsets keep their ten digits, so they are rewritten in place.
    qsizetype pos = pdf.indexOf('\n', xref + 1) + 1;
    pos = pdf.indexOf('\n', pos) + 1; // skip the "0 N" subsection line
    char *const data = pdf.data();
    const qsizetype size = pdf.size();
    while (pos > 0 && pos + 18 <= size && data[pos + 10] == ' ') {
        qint64 offset = 0;
        bool ok = true;
        for (int i = 0; i < 10 && ok; ++i) {
            const char c = data[pos + i];
            ok = c >= '0' && c <= '9';
            offset = offset * 10 + (c - '0');
        }
        if (ok && data[pos + 17] == 'n' && offset > start) {
            qint64 moved = offset + delta;
            for (int i = 9; i >= 0; --i, moved /= 10)
                data[pos + i] = char('0' + moved % 10);
        }
        const char *next = static_cast<const char *>(std::memchr(data + pos, '\n', size_t(size - pos)));
        pos = next ? next - data + 1 : 0;
    }
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref > 0) {
        const qsizetype numStart = pdf.indexOf('\n', startxref) + 1;
        const qsizetype numEnd = pdf.indexOf('\n', numStart);
        bool ok = false;
        const qint64 value = pdf.mid(numStart, numEnd - numStart).trimmed().toLongLong(&ok);
        if (ok)
            pdf.replace(numStart, numEnd - numStart, QByteArray::number(value + delta));
    }
}

// The XMP packet names the producer too (archival files must agree with the
// info dictionary); its stream length follows the change.
void xmpProducer(QByteArray &pdf, const QString &producer)
{
    // As an attribute (pdf:Producer="...") or as an element (<pdf:Producer>...</pdf:Producer>).
    qsizetype a = pdf.indexOf("pdf:Producer=\"");
    qsizetype start = -1, end = -1;
    if (a >= 0) {
        start = a + 14;
        end = pdf.indexOf('"', start);
    } else if ((a = pdf.indexOf("<pdf:Producer>")) >= 0) {
        start = a + 14;
        end = pdf.indexOf("</pdf:Producer>", start);
    }
    if (end < 0)
        return;
    const QByteArray text = producer.toHtmlEscaped().toUtf8();
    const qsizetype delta = text.size() - (end - start);
    // The stream's dictionary: the last "/Length n" before its "stream" keyword.
    const qsizetype stream = pdf.lastIndexOf("stream", a);
    const qsizetype length = stream < 0 ? -1 : pdf.lastIndexOf("/Length", stream);
    if (length < 0)
        return;
    qsizetype numStart = length + 7;
    while (numStart < pdf.size() && pdf.at(numStart) == ' ')
        ++numStart;
    qsizetype numEnd = numStart;
    while (numEnd < pdf.size() && std::isdigit(static_cast<unsigned char>(pdf.at(numEnd))))
        ++numEnd;
    bool ok = false;
    const qint64 n = pdf.mid(numStart, numEnd - numStart).toLongLong(&ok);
    // A length given by reference ("12 0 R") is left alone, and so is the packet.
    const QByteArray after = pdf.mid(numEnd, 8).trimmed();
    if (!ok || (!after.isEmpty() && std::isdigit(static_cast<unsigned char>(after.at(0)))))
        return;
    replaceInPdf(pdf, start, end, text);
    replaceInPdf(pdf, numStart, numEnd, QByteArray::number(n + delta));
}

} // namespace

QByteArray pdfWithInfo(QByteArray pdf, const QString &producer, const QString &author)
{
    const qsizetype key = pdf.indexOf("/Producer");
    if (key < 0)
        return pdf;
    qsizetype start = key + 9;
    while (start < pdf.size() && pdf.at(start) == ' ')
        ++start;
    qsizetype end = start;
    if (start < pdf.size() && pdf.at(start) == '(') {
        int depth = 0;
        for (; end < pdf.size(); ++end) {
            if (pdf.at(end) == '\\') {
                ++end;
                continue;
            }
            if (pdf.at(end) == '(')
                ++depth;
            else if (pdf.at(end) == ')' && --depth == 0)
                break;
        }
        ++end;
    } else if (start < pdf.size() && pdf.at(start) == '<') {
        end = pdf.indexOf('>', start) + 1;
    }
    if (end <= start)
        return pdf;
    if (!producer.isEmpty()) {
        replaceInPdf(pdf, start, end, pdfString(producer));
        xmpProducer(pdf, producer);
    }
    if (!author.isEmpty()) {
        const qsizetype info = pdf.indexOf("/Producer");
        replaceInPdf(pdf, info, info, "/Author " + pdfString(author) + "\n");
    }
    return pdf;
}

} // namespace formats
