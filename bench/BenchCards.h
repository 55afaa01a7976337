#pragma once
// The two-page report card the report-card benchmarks measure. The lower-secondary
// sample template fills one page; its body goes on over a page break with a second
// page as schools print it: the pupil's name and class again, the explanation of the
// grades, the remarks continued and the signature block.

#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pages.h"

#include <QByteArray>
#include <QString>
#include <QTextBlockFormat>
#include <QTextTable>
#include <cstdio>

namespace bench {

inline QString sampleTemplateFile()
{
    return QStringLiteral(KV_MUSTERZEUGNISSE_DIR) + QStringLiteral("/Zeugnis NI/Sekundarstufe I/Zeugnis OBS Halbjahr.kvz");
}

// The pages of a stored document as the page renderer lays them out.
inline int pageCount(const QByteArray &data)
{
    wp::Document doc;
    wp::load(doc, data);
    wp::PageRenderer pages(doc);
    return pages.pageCount();
}

// The two-page template in the native format; empty (and said on stderr) when the
// sample template cannot be read.
inline QByteArray twoPageTemplate()
{
    wp::Document doc;
    QString error;
    if (!wp::loadFile(doc, sampleTemplateFile(), wp::Format::Auto, &error)) {
        std::fprintf(stderr, "sample template missing: %s (%s)\n", qPrintable(sampleTemplateFile()), qPrintable(error));
        return {};
    }
    wp::Builder b(doc);
    QTextBlockFormat newPage;
    newPage.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    b.paragraph(newPage)
        .text(QStringLiteral("Halbjahreszeugnis f\u00FCr "))
        .field(QStringLiteral("Vorname@schueler"))
        .text(QStringLiteral(" "))
        .field(QStringLiteral("Name@schueler"))
        .text(QStringLiteral(", Klasse "))
        .field(QStringLiteral("Klasse@zeugnis"))
        .text(QStringLiteral(", Schuljahr "))
        .field(QStringLiteral("Schuljahr@zeugnis"))
        .text(QStringLiteral(" \u2013 Seite 2"));
    b.paragraph().paragraph().bold(QStringLiteral("Erl\u00E4uterungen zu den Noten"));
    const char *const noten[] = {
        "sehr gut (1): Die Leistung entspricht den Anforderungen in besonderem Ma\u00DFe.",
        "gut (2): Die Leistung entspricht den Anforderungen voll.",
        "befriedigend (3): Die Leistung entspricht im Allgemeinen den Anforderungen.",
        "ausreichend (4): Die Leistung weist zwar M\u00E4ngel auf, entspricht aber im Ganzen noch den Anforderungen.",
        "mangelhaft (5): Die Leistung entspricht den Anforderungen nicht, die notwendigen Grundkenntnisse sind jedoch "
        "vorhanden und die M\u00E4ngel in absehbarer Zeit behebbar.",
        "ungen\u00FCgend (6): Die Leistung entspricht den Anforderungen nicht, selbst die Grundkenntnisse sind so "
        "l\u00FCckenhaft, dass die M\u00E4ngel in absehbarer Zeit nicht behebbar sind."};
    for (const char *n : noten)
        b.paragraph().text(QString::fromUtf8(n));
    b.paragraph().paragraph().bold(QStringLiteral("Bemerkungen (Fortsetzung)"));
    b.paragraph().text(QStringLiteral("Die Sch\u00FClerin / der Sch\u00FCler hat an den Arbeitsgemeinschaften und "
                                      "Projekten des Halbjahres teilgenommen. Die Klassenkonferenz hat das Zeugnis "
                                      "beschlossen; Einw\u00E4nde sind innerhalb eines Monats bei der Schule zu erheben."));
    b.paragraph().paragraph();
    b.table(3, 3, QStringLiteral("Unterschriften"))
        .cell(0, 0)
        .field(QStringLiteral("Ausstellungsort@zeugnis"))
        .text(QStringLiteral(", "))
        .field(QStringLiteral("Ausstellungsdatum@zeugnis"))
        .cell(1, 0)
        .text(QStringLiteral("Ort, Datum"))
        .cell(1, 1)
        .text(QStringLiteral("Klassenlehrerin / Klassenlehrer"))
        .cell(1, 2)
        .text(QStringLiteral("Schulleiterin / Schulleiter"))
        .cell(2, 0)
        .text(QStringLiteral("Siegel der Schule"))
        .cell(2, 1)
        .text(QStringLiteral("Kenntnis genommen:"))
        .cell(2, 2)
        .text(QStringLiteral("Erziehungsberechtigte"))
        .endTable();
    return wp::save(doc);
}

} // namespace bench
