#pragma once
// A two-page report card for the page, output and editor tests: first-page header
// and later header, footer with page numbers, a grade table whose header row
// repeats, check boxes, fields, a background picture and a page frame.

#include "platform/wp/Builder.h"
#include "platform/wp/Pages.h"
#include "platform/wp/Tables.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextTable>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace sample {

inline QByteArray png(QColor color, int size = 16)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

inline void buildCard(wp::Document &doc, const QString &name = QStringLiteral("Anna Beispiel"))
{
    using namespace wp;
    QTextCharFormat arial;
    arial.setFontFamilies({QStringLiteral("Arial")});
    arial.setFontPointSize(11);
    Builder b(doc);
    b.text(QStringLiteral("Zeugnis für "), arial).field(QStringLiteral("Name@schueler"), name).paragraph();
    b.text(QStringLiteral("Klasse "), arial).field(QStringLiteral("Klasse@zeugnis"), QStringLiteral("7a"), FieldKind::Merged);
    b.paragraph();
    b.table(26, 3, QStringLiteral("Noten"));
    QTextTableFormat tf = b.currentTable()->format();
    tf.setHeaderRowCount(1);
    tf.setBorder(0.5);
    b.currentTable()->setFormat(tf);
    b.cell(0, 0).text(QStringLiteral("Fach"), arial).cell(0, 1).text(QStringLiteral("Note"), arial);
    b.cell(0, 2).text(QStringLiteral("Wahl"), arial);
    for (int r = 1; r < 26; ++r) {
        b.cell(r, 0).text(QStringLiteral("Fach %1").arg(r), arial);
        b.cell(r, 1).field(QStringLiteral("Note_F%1@zeugnis").arg(r), QString::number(1 + r % 6));
        b.cell(r, 2).object({QStringLiteral("ANKREUZFELD"), QStringLiteral("Ja#Nein"), r % 2 ? QStringLiteral("true") : QStringLiteral("false")});
        QTextTableCellFormat cf;
        cf.setTopPadding(9);
        cf.setBottomPadding(9);
        b.currentTable()->cellAt(r, 0).setFormat(cf);
    }
    b.endTable();
    b.text(QStringLiteral("Bemerkungen: "), arial).field(QStringLiteral("Text_Bem@zeugnis"), QStringLiteral("Anna arbeitet gut mit."));
    b.paragraph().text(QStringLiteral("Schlusszeile"), arial);
    Builder(doc, Part::FirstHeader).text(QStringLiteral("Erste Kopfzeile"), arial);
    Builder(doc, Part::Header).text(QStringLiteral("Folgekopf"), arial);
    Builder(doc, Part::Footer)
        .text(QStringLiteral("Seite "), arial)
        .object({QStringLiteral("PAGE"), QString(), QString()})
        .text(QStringLiteral(" von "), arial)
        .object({QStringLiteral("NUMPAGES"), QString(), QString()});
    doc.setVariable(QStringLiteral("HG"), QStringLiteral("bild.png;1500;2400;300;300"));
    doc.setVariable(QStringLiteral("RM4"), QStringLiteral("200;150;100;150"));
    doc.setModified(false);
}

// A school's own grade table: subject and grade per row, the grade column gradeCm
// wide, in 12 pt; the grades are "Note_<subject>@zeugnis" fields.
inline constexpr double gradeCellPoints = 12;
inline void buildGradeCells(wp::Document &doc, double gradeCm, const QList<std::pair<QString, QString>> &grades)
{
    QTextCharFormat font;
    font.setFontFamilies({QStringLiteral("Liberation Sans")});
    font.setFontPointSize(gradeCellPoints);
    wp::Builder b(doc);
    b.text(QStringLiteral("Zeugnis"), font).paragraph();
    b.table(int(grades.size()), 2, QStringLiteral("Noten"));
    const double cm = qt_defaultDpiY() / 2.54; // format units
    wp::setColumnWidths(b.currentTable(), {4 * cm, gradeCm * cm});
    for (int r = 0; r < grades.size(); ++r) {
        b.cell(r, 0).text(grades.at(r).first, font);
        b.cell(r, 1).cursor().setCharFormat(font);
        b.field(QStringLiteral("Note_%1@zeugnis").arg(grades.at(r).first), grades.at(r).second);
    }
    b.endTable();
    doc.setModified(false);
}

// A small page hook as the program draws it: the "RM4" frame and a picture.
inline wp::PageHook frameHook(const QImage &picture)
{
    return [picture](const wp::PagePaintInfo &info) {
        const QStringList rm4 = info.document->variable(QStringLiteral("RM4")).split(QLatin1Char(';'));
        QPainter &p = *info.painter;
        p.setPen(QPen(Qt::black, qMax(1, info.xRes / 60)));
        p.setBrush(Qt::NoBrush);
        const QRect r = info.pageRect;
        p.drawRect(QRect(QPoint(r.left() + info.x(rm4.value(0).toInt() / 100.0), r.top() + info.y(rm4.value(1).toInt() / 100.0)),
                         QPoint(r.right() - info.x(rm4.value(2).toInt() / 100.0), r.bottom() - info.y(rm4.value(3).toInt() / 100.0))));
        p.drawImage(QRect(r.left() + info.x(15), r.top() + info.y(24), info.x(3), info.y(3)), picture);
    };
}

// Groups of paragraphs with keep rules over several pages, after `lead` lines: a
// heading kept with the paragraph after it ("Titel<g>x" / "Folgt<g>x"), a long
// paragraph kept together ("Anfang<g>x" ... "Ende<g>x") and a table of one row whose
// cell holds two paragraphs, as a signature line over a name ("Strich<g>x" /
// "Name<g>x"); `rules` off gives the same text without the paragraphs' rules.
constexpr int KeepRuleGroups = 12;
inline void buildKeepRules(wp::Document &doc, bool rules, int lead)
{
    using namespace wp;
    Builder b(doc);
    for (int i = 0; i < lead; ++i)
        b.text(QStringLiteral("Vorweg %1").arg(i)).paragraph();
    for (int g = 0; g < KeepRuleGroups; ++g) {
        for (int i = 0; i < 2 + (g * 5) % 7; ++i)
            b.text(QStringLiteral("Zeile %1 %2").arg(g).arg(i)).paragraph();
        QTextBlockFormat heading;
        heading.setProperty(KeepWithNextProperty, rules);
        b.paragraph(heading).text(QStringLiteral("Titel%1x").arg(g));
        b.paragraph(QTextBlockFormat()).text(QStringLiteral("Folgt%1x ").arg(g) + QStringLiteral("Text ").repeated(30));
        QTextBlockFormat together;
        together.setProperty(KeepTogetherProperty, rules);
        b.paragraph(together).text(QStringLiteral("Anfang%1x ").arg(g) + QStringLiteral("zusammen ").repeated(70) +
                                   QStringLiteral("Ende%1x").arg(g));
        b.paragraph(QTextBlockFormat());
        b.table(1, 2, QString());
        QTextTableFormat lines = b.currentTable()->format();
        lines.setBorder(0);
        lines.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        lines.setCellPadding(3);
        lines.setCellSpacing(0);
        b.currentTable()->setFormat(lines);
        b.cell(0, 0);
        // Larger than the lines around it, so that a page's end falls between its lines.
        QTextCharFormat large;
        large.setFontPointSize(17);
        b.text(QStringLiteral("Strich%1x").arg(g), large);
        b.paragraph(QTextBlockFormat());
        b.text(QStringLiteral("Name%1x").arg(g), large);
        b.cell(0, 1);
        b.text(QStringLiteral("Daneben%1x").arg(g));
        b.endTable();
    }
}

// How many of those rules the pages break.
inline int brokenKeepRules(wp::PageRenderer &pages)
{
    int n = 0;
    for (int g = 0; g < KeepRuleGroups; ++g) {
        n += pages.locate(QStringLiteral("Titel%1x").arg(g)).page != pages.locate(QStringLiteral("Folgt%1x").arg(g)).page;
        n += pages.locate(QStringLiteral("Anfang%1x").arg(g)).page != pages.locate(QStringLiteral("Ende%1x").arg(g)).page;
        n += pages.locate(QStringLiteral("Strich%1x").arg(g)).page != pages.locate(QStringLiteral("Name%1x").arg(g)).page;
    }
    return n;
}

// The lead-in after which the most of those rules would break without them.
inline int keepRulesLead(int *broken = nullptr)
{
    int lead = 0, apart = -1;
    for (int n = 0; n < 60; ++n) {
        wp::Document plain;
        buildKeepRules(plain, false, n);
        wp::PageRenderer pages(plain, wp::PaginationOptions{false, false});
        if (const int k = brokenKeepRules(pages); k > apart) {
            apart = k;
            lead = n;
        }
    }
    if (broken)
        *broken = apart;
    return lead;
}

}  // namespace sample
