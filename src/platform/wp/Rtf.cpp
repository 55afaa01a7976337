// RTF reader and writer: paragraphs and runs, tables, pictures, page setup,
// headers and footers, document variables, merge fields, bookmarks and links.

#include "platform/wp/Bounds.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Tables.h"

#include <QBuffer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>

// QtGui exports this function but no public Qt header declares it, so the declaration here has to
// match the library's own for the program to link.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace wp {

namespace {

// Stands in the text wherever an object sits: a picture, a field or bookmark marker. Which object
// it is lies in the character format, so text() drops the bare character and the reader inserts it
// with a prepared format.
constexpr QChar RtfObjectChar(QChar::ObjectReplacementCharacter);

// Qt lays text out in pixels of its default resolution (96 dpi), RTF measures
// in twips; both directions go through the same factor.
double layoutPerTwip()
{
    // An inch has 1440 twips, so at 96 dpi one twip is 96 / 1440 = 0.0667 layout units and 15
    // twips make one unit.
    return qt_defaultDpiY() / 1440.0;
}

int twips(double layoutUnits)
{
    // RTF parameters are whole numbers, hence the rounding: at 96 dpi 10 units give 150 twips.
    return qRound(layoutUnits / layoutPerTwip());
}

double fromTwips(double value)
{
    // The result stays a fraction so that reading and writing again keeps the number: at 96 dpi
    // 100 twips become 6.67 units, and twips() turns them back into 100.
    return value * layoutPerTwip();
}

// ---------------------------------------------------------------- writing

class RtfWriter {
public:
    // Keeps a reference, so the document must outlive the writer. Font 0 is entered up front
    // because the header written later names it as the default with \deff0.
    explicit RtfWriter(const Document &d) : doc(d)
    {
        fonts.append(QStringLiteral("Arial"));
        colors.append(QColor()); // entry 0: automatic
    }

    // The content is built before the header: flow() and the calls below it enter fonts and
    // colours into the tables as they meet them, while RTF wants both tables ahead of the text
    // that refers to them by number.
    QByteArray write()
    {
        QByteArray content;
        const PageSetup &p = doc.pageSetup();
        // PageSetup holds the upright paper size plus a landscape flag, RTF the sheet as it lies.
        // A landscape sheet of 11906 by 16838 twips is therefore written as
        // \paperw16838\paperh11906, and readRtf() swaps the two back.
        content += "\\paperw" + QByteArray::number(p.landscape ? p.paperHeight : p.paperWidth) + "\\paperh" +
                   QByteArray::number(p.landscape ? p.paperWidth : p.paperHeight) + "\\margl" +
                   QByteArray::number(p.marginLeft) + "\\margr" + QByteArray::number(p.marginRight) +
                   "\\margt" + QByteArray::number(p.marginTop) + "\\margb" +
                   QByteArray::number(p.marginBottom) + "\\headery" + QByteArray::number(p.headerDistance) +
                   "\\footery" + QByteArray::number(p.footerDistance);
        if (p.landscape)
            content += "\\landscape";
        if (p.widowControl)
            content += "\\widowctrl";
        // Without \titlepg an RTF reader does not use the \headerf and \footerf groups written
        // below.
        if (doc.part(Part::FirstHeader) || doc.part(Part::FirstFooter))
            content += "\\titlepg";
        content += '\n';
        // The star lets programs that do not know \docvar skip the group. Name and value stand in
        // groups of their own, which is how the reader tells one from the other.
        for (auto it = doc.variables().constBegin(); it != doc.variables().constEnd(); ++it)
            content += "{\\*\\docvar {" + text(it.key()) + "}{" + text(it.value()) + "}}\n";
        static const struct {
            Part part;
            const char *word;
        } headers[] = {{Part::FirstHeader, "headerf"},
                       {Part::Header, "header"},
                       {Part::FirstFooter, "footerf"},
                       {Part::Footer, "footer"}};
        // A part the document does not have comes back as null and gets no group.
        for (const auto &h : headers) {
            if (QTextDocument *t = doc.part(h.part))
                content += "{\\" + QByteArray(h.word) + ' ' +
                           flow(t->rootFrame()->begin(), t->rootFrame()->end()) + "}\n";
        }
        content += flow(doc.body()->rootFrame()->begin(), doc.body()->rootFrame()->end());

        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil " + text(fonts.at(i)) + ";}";
        // The lone semicolon after \colortbl is entry 0, the automatic colour, so the loop starts
        // at 1 and the list positions agree with the numbers in \cf and \highlight.
        out += "}\n{\\colortbl;";
        for (int i = 1; i < colors.size(); ++i)
            out += "\\red" + QByteArray::number(colors.at(i).red()) + "\\green" +
                   QByteArray::number(colors.at(i).green()) + "\\blue" +
                   QByteArray::number(colors.at(i).blue()) + ';';
        out += "}\n";
        if (!doc.styles().isEmpty()) {
            out += "{\\stylesheet";
            // Style numbers are the list position plus one. paraProps() counts the same way, so
            // the two must be changed together.
            for (int i = 0; i < doc.styles().size(); ++i)
                out += "{\\s" + QByteArray::number(i + 1) + charProps(doc.styles().at(i).charFormat) + ' ' +
                       text(doc.styles().at(i).name) + ";}";
            out += "}\n";
        }
        out += content;
        out += "}\n";
        return out;
    }

    // Escapes text for RTF. The space after words such as \tab ends the word and is swallowed on
    // reading; without it, letters that follow would become part of the word. Control characters
    // other than tab and line feed, and the object character, are left out.
    static QByteArray text(const QString &s)
    {
        QByteArray out;
        for (QChar ch : s) {
            const char16_t u = ch.unicode();
            if (u == '\\' || u == '{' || u == '}')
                out += '\\' + QByteArray(1, char(u));
            else if (u == '\t')
                out += "\\tab ";
            else if (u == QChar::LineSeparator || u == '\n')
                out += "\\line ";
            else if (u == QChar::Nbsp)
                out += "\\~";
            else if (u >= 0x20 && u < 0x80)
                out += char(u);
            else if (u < 0x20 || u == RtfObjectChar)
                continue;
            else {
                bool lossless = true;
                const QByteArray b = toWindows1252(QString(ch), &lossless);
                if (lossless)
                    out += "\\'" + QByteArray::number(uchar(b.at(0)), 16).rightJustified(2, '0');
                else
                    out += "\\u" + QByteArray::number(qint16(u)) + '?';
            }
        }
        return out;
    }

private:
    // New families go to the end of the list, so numbers already written into the content stay
    // valid. The list must not be sorted or thinned out afterwards.
    int fontIndex(const QString &family)
    {
        int i = int(fonts.indexOf(family));
        if (i < 0) {
            fonts.append(family);
            i = int(fonts.size()) - 1;
        }
        return i;
    }

    // The search begins at 1 so that a real colour is not given the automatic entry 0. rgb()
    // leaves transparency out, so two colours that differ only in alpha share one entry.
    int colorIndex(const QColor &c)
    {
        for (int i = 1; i < colors.size(); ++i) {
            if (colors.at(i).rgb() == c.rgb())
                return i;
        }
        colors.append(c);
        return int(colors.size()) - 1;
    }

    // Gives the control words without a group around them; group() or the style sheet supplies
    // that. Not const, because fontIndex() and colorIndex() may add entries to the tables.
    QByteArray charProps(const QTextCharFormat &f)
    {
        QByteArray out;
        // RTF names one font for a run, so the first family stands for the list.
        const QStringList fam = f.fontFamilies().toStringList();
        if (!fam.isEmpty())
            out += "\\f" + QByteArray::number(fontIndex(fam.first()));
        // \fs counts half points: 10.5 pt is written as \fs21.
        if (f.hasProperty(QTextFormat::FontPointSize))
            out += "\\fs" + QByteArray::number(qRound(f.fontPointSize() * 2));
        // RTF knows bold or not bold. Weights from DemiBold up are written as \b and come back as
        // Bold.
        if (f.fontWeight() >= QFont::DemiBold)
            out += "\\b";
        if (f.fontItalic())
            out += "\\i";
        if (f.fontUnderline())
            out += "\\ul";
        if (f.fontStrikeOut())
            out += "\\strike";
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            out += "\\super";
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            out += "\\sub";
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            out += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
        if (f.hasProperty(QTextFormat::BackgroundBrush))
            out += "\\highlight" + QByteArray::number(colorIndex(f.background().color()));
        return out;
    }

    // A field-instruction argument: in quotes, with backslash and quote escaped.
    static QByteArray quoted(QString s)
    {
        // Backslashes must be doubled first; the other way round, the backslash put before a quote
        // would be doubled too. text() then escapes the result once more for RTF, and the reader
        // undoes both layers, in controlWord() and in instructionWords().
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        s.replace(QLatin1Char('"'), QLatin1String("\\\""));
        return '"' + text(s) + '"';
    }

    // Opens a group with the given control words.
    static QByteArray group(const QByteArray &props)
    {
        // The space ends the last control word. With no properties there is no word to end, and a
        // space after the brace would be read as text.
        return props.isEmpty() ? QByteArray("{") : '{' + props + ' ';
    }

    // Zero margins and left alignment are not written, which relies on the \pard that flow() puts
    // in front to reset them.
    QByteArray paraProps(const QTextBlockFormat &f)
    {
        QByteArray out;
        const QString styleName = f.stringProperty(StyleNameProperty);
        // A style is matched by name, and its position plus one is the number given to it in the
        // style sheet. A paragraph without a style name gets no \s word.
        for (int i = 0; i < doc.styles().size(); ++i) {
            if (doc.styles().at(i).name == styleName && !styleName.isEmpty())
                out += "\\s" + QByteArray::number(i + 1);
        }
        const Qt::Alignment a = f.alignment();
        if (a & Qt::AlignHCenter)
            out += "\\qc";
        else if (a & Qt::AlignJustify)
            out += "\\qj";
        else if (a & Qt::AlignRight)
            out += "\\qr";
        if (f.leftMargin() != 0)
            out += "\\li" + QByteArray::number(twips(f.leftMargin()));
        if (f.rightMargin() != 0)
            out += "\\ri" + QByteArray::number(twips(f.rightMargin()));
        if (f.textIndent() != 0)
            out += "\\fi" + QByteArray::number(twips(f.textIndent()));
        if (f.topMargin() != 0)
            out += "\\sb" + QByteArray::number(twips(f.topMargin()));
        if (f.bottomMargin() != 0)
            out += "\\sa" + QByteArray::number(twips(f.bottomMargin()));
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            out += "\\pagebb";
        if (f.boolProperty(KeepWithNextProperty))
            out += "\\keepn";
        if (f.boolProperty(KeepTogetherProperty))
            out += "\\keep";
        // The word for a tab's type holds for the next \tx and so has to come before it. A left
        // tab has no type word; it is what \tx means alone.
        for (const QTextOption::Tab &t : f.tabPositions()) {
            if (t.type == QTextOption::RightTab)
                out += "\\tqr";
            else if (t.type == QTextOption::CenterTab)
                out += "\\tqc";
            else if (t.type == QTextOption::DelimiterTab)
                out += "\\tqdec";
            out += "\\tx" + QByteArray::number(twips(t.position));
        }
        return out;
    }

    // A list item as paragraph numbering: the label for readers without numbering,
    // the numbering for the others; the indent is the list's.
    QByteArray listItem(const QTextBlock &b, QTextList *list)
    {
        const QTextListFormat lf = list->format();
        // The list's depth becomes a distance: with Qt's usual indent width of 40 units, depth 2
        // is 80 units, or 1200 twips at 96 dpi. makeListItem() reckons the depth back from it.
        const int indent = twips(b.document()->indentWidth() * lf.indent());
        QByteArray label, kind, after;
        switch (lf.style()) {
        case QTextListFormat::ListCircle:
            label = "o";
            kind = "\\pnlvlblt{\\pntxtb o}";
            break;
        case QTextListFormat::ListSquare:
            label = "\\u9642?";
            kind = "\\pnlvlblt{\\pntxtb \\u9642?}";
            break;
        case QTextListFormat::ListDecimal:
            kind = "\\pnlvlbody\\pndec";
            break;
        case QTextListFormat::ListLowerAlpha:
            kind = "\\pnlvlbody\\pnlcltr";
            break;
        case QTextListFormat::ListUpperAlpha:
            kind = "\\pnlvlbody\\pnucltr";
            break;
        case QTextListFormat::ListLowerRoman:
            kind = "\\pnlvlbody\\pnlcrm";
            break;
        case QTextListFormat::ListUpperRoman:
            kind = "\\pnlvlbody\\pnucrm";
            break;
        default:
            label = "\\u8226?";
            kind = "\\pnlvlblt{\\pntxtb \\u8226?}";
            break;
        }
        // No label so far means a numbered kind. The number itself, as the list shows it now, goes
        // into the \pntext fallback, and \pntxta gives the full stop that follows a number counted
        // by the reading program.
        if (label.isEmpty()) {
            label = text(list->itemText(b));
            kind += "\\pnstart1{\\pntxta .}";
        }
        // The paragraph's own left margin is added to the list's indent, and \fi-360 pulls the
        // label a quarter of an inch to the left of the text.
        return "\\li" + QByteArray::number(indent + twips(b.blockFormat().leftMargin())) + "\\fi-360{\\pntext " +
               label + "\\tab}{\\*\\pn" + kind + "}";
    }

    // Paragraphs are separated by \par; a table ends the paragraph before it.
    QByteArray flow(QTextFrame::iterator it, QTextFrame::iterator end, bool inTable = false)
    {
        QByteArray out;
        bool first = true, afterTable = false;
        for (; it != end; ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                // Only a table outside another one is written with rows and cells. A table inside
                // a cell, like other frames, is written as its plain run of paragraphs.
                if (auto *t = qobject_cast<QTextTable *>(child); t && !inTable) {
                    out += table(t);
                    afterTable = true;
                } else
                    out += flow(child->begin(), child->end(), inTable);
                continue;
            }
            const QTextBlock b = it.currentBlock();
            if (!b.isValid())
                continue;
            PageSetup section;
            // The paragraph at position 0 starts no section here, since its page is the one in the
            // document header, and neither does text inside a table cell.
            const bool newSection = !inTable && b.position() > 0 &&
                                    sectionFromMark(b.blockFormat().stringProperty(SectionPageProperty), &section);
            if (newSection) {
                // A section of its own paper: paper size, orientation and margins.
                const bool wide = section.landscape;
                // \sect takes the place of \par: it ends the paragraph before and opens the
                // section. Width and height are swapped for landscape, as in write().
                out += "\\sect\\sectd\\pgwsxn" +
                       QByteArray::number(wide ? section.paperHeight : section.paperWidth) + "\\pghsxn" +
                       QByteArray::number(wide ? section.paperWidth : section.paperHeight) + "\\marglsxn" +
                       QByteArray::number(section.marginLeft) + "\\margrsxn" + QByteArray::number(section.marginRight) +
                       "\\margtsxn" + QByteArray::number(section.marginTop) + "\\margbsxn" +
                       QByteArray::number(section.marginBottom) + "\\headery" +
                       QByteArray::number(section.headerDistance) + "\\footery" +
                       QByteArray::number(section.footerDistance) + (wide ? "\\lndscpsxn" : "") + "\n";
            } else if (!first && !afterTable) {
                // The break is written in front of a paragraph, not after it, so two paragraphs
                // give one \par and no empty paragraph at the end. After a table none is needed,
                // because \row has closed it.
                out += "\\par\n";
            }
            first = false;
            afterTable = false;
            QTextBlockFormat bf = withoutPaginationBreak(b.blockFormat());
            if (b.textList())
                bf.setLeftMargin(0);  // written with the list's indent
            // Starting from defaults makes the paragraph independent of the one before. \intbl has
            // to follow \pard, because \pard takes the paragraph out of the table.
            out += "\\pard\\plain" + QByteArray(inTable ? "\\intbl" : "") + paraProps(bf) + ' ';
            // Written after paraProps() so that the \li and \fi of the list, being the later
            // words, hold over an indent written there.
            if (QTextList *list = b.textList())
                out += listItem(b, list);
            out += runs(b);
        }
        return out;
    }

    // Writes one paragraph fragment by fragment. Text gets a group of its own, so its formatting
    // ends with the closing brace; objects become fields, bookmark groups or pictures.
    QByteArray runs(const QTextBlock &b)
    {
        QByteArray out;
        QList<QString> openFields;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const int ot = f.objectType();
            const QByteArray props = charProps(f);
            if (ot == QTextFormat::NoObject) {
                if (f.isAnchor())
                    out += "{\\field{\\*\\fldinst HYPERLINK " + quoted(f.anchorHref()) + "}{\\fldrslt " +
                           group(props) + text(frag.text()) + "}}}";
                else
                    out += group(props) + text(frag.text()) + '}';
                continue;
            }
            // Qt joins neighbouring characters of the same format into one fragment, so two equal
            // objects side by side arrive together and must be written once per character.
            for (int i = 0; i < frag.length(); ++i) {
                const QString name = f.stringProperty(MarkerNameProperty);
                switch (ot) {
                case FieldStartObject:
                    // Leaves three groups open: the field, its result, and the group for the
                    // character properties. The text of the field then falls into the result, and
                    // the end marker closes the three, so the markers have to come in pairs within
                    // the flow.
                    out += "{\\field{\\*\\fldinst { MERGEFIELD " + quoted(name) + " }}{\\fldrslt " +
                           group(props);
                    break;
                case FieldEndObject:
                    out += "}}}";
                    break;
                case BookmarkStartObject:
                    out += "{\\*\\bkmkstart " + text(name) + '}';
                    break;
                case BookmarkEndObject:
                    out += "{\\*\\bkmkend " + text(name) + '}';
                    break;
                case TextObjectType:
                    // The three arguments carry the whole object and the result stays empty. Their
                    // order is the one startFieldResult() reads them in.
                    out += "{\\field{\\*\\fldinst KVOBJECT " + quoted(f.stringProperty(ObjectNameProperty)) +
                           ' ' + quoted(f.stringProperty(ObjectSourceProperty)) + ' ' +
                           quoted(f.stringProperty(ObjectParameterProperty)) + "}{\\fldrslt }}";
                    break;
                case QTextFormat::ImageObject:
                case PagePictureObject:  // goes into the line: RTF keeps no page position here
                    out += picture(f.toImageFormat());
                    break;
                default:
                    break;
                }
            }
        }
        return out;
    }

    QByteArray picture(const QTextImageFormat &f)
    {
        const QByteArray data = Document::compactPicture(doc.pictureData(f.name()));
        QByteArray kind = "\\pngblip";
        // The kind is told from the first bytes: FF D8 for JPEG, the PNG signature for PNG. Data
        // of another kind has no control word here, and the picture is left out.
        if (data.startsWith("\xFF\xD8"))
            kind = "\\jpegblip";
        else if (!data.startsWith("\x89PNG"))
            return QByteArray();
        QByteArray out = "{\\pict" + kind;
        if (f.hasProperty(QTextFormat::ImageWidth))
            out += "\\picwgoal" + QByteArray::number(twips(f.width()));
        if (f.hasProperty(QTextFormat::ImageHeight))
            out += "\\pichgoal" + QByteArray::number(twips(f.height()));
        out += '\n';
        const QByteArray hex = data.toHex();
        // Breaks the hex digits into lines of 128, which is 64 bytes each. Line breaks between the
        // digits mean nothing to an RTF reader.
        for (qsizetype i = 0; i < hex.size(); i += 128)
            out += hex.mid(i, 128) + '\n';
        out += '}';
        return out;
    }

    QByteArray table(QTextTable *t)
    {
        const PageSetup &p = doc.pageSetup();
        // The width between the margins in twips. Columns without a fixed width are measured
        // against it.
        const int content = (p.landscape ? p.paperHeight : p.paperWidth) - p.marginLeft - p.marginRight;
        const QList<QTextLength> widths = t->format().columnWidthConstraints();
        QList<int> edges;
        int x = 0;
        for (int c = 0; c < t->columns(); ++c) {
            // Without a constraint the columns share the width evenly; a fixed length or a
            // percentage replaces that share.
            int w = content / t->columns();
            if (c < widths.size()) {
                if (widths.at(c).type() == QTextLength::FixedLength)
                    w = twips(widths.at(c).rawValue());
                else if (widths.at(c).type() == QTextLength::PercentageLength)
                    w = qRound(content * widths.at(c).rawValue() / 100.0);
            }
            // \cellx wants the right edge of a cell, not its width, so the widths are summed:
            // three columns of 3000 twips give 3000, 6000 and 9000.
            x += w;
            edges.append(x);
        }
        QByteArray out;
        for (int r = 0; r < t->rows(); ++r) {
            out += "\\trowd\\trgaph" + QByteArray::number(twips(t->format().cellPadding()));
            bool exact = false;
            // A height of 0 means the row has none of its own and no word is written. The sign
            // carries the kind: a negative \trrh is an exact height, a positive one the least
            // height.
            if (const int height = rowHeight(t, r, &exact))
                out += "\\trrh" + QByteArray::number(exact ? -height : height);
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // cellAt() returns the same cell for each grid place it covers. Places to the
                // right of its first column are passed over, so a cell spanning columns is written
                // once per row.
                if (cell.column() != c)
                    continue;
                // RTF has no row span. The first row of the cell is marked as the start of a merge
                // and the rows below as its continuation.
                if (cell.rowSpan() > 1)
                    out += cell.row() == r ? "\\clvmgf" : "\\clvmrg";
                if (t->format().border() > 0)
                    out += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs";
                // A cell that spans columns ends at the edge of its last one: starting at column 1
                // with a span of 2, it uses edge 2.
                out += "\\cellx" + QByteArray::number(edges.at(c + cell.columnSpan() - 1));
            }
            out += '\n';
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.column() != c)
                    continue;
                // The content belongs to the top row of the cell. Rows below still need an empty
                // cell, because the \cell words have to match the \cellx words of the row.
                if (cell.row() == r)
                    out += flow(cell.begin(), cell.end(), true);
                else
                    out += "\\pard\\plain\\intbl ";
                out += "\\cell\n";
            }
            out += "\\row\n";
        }
        // Ends the table's paragraph settings, so that what follows does not count as table text.
        out += "\\pard\\plain ";
        return out;
    }

    const Document &doc;
    QStringList fonts;
    QList<QColor> colors;
};

// ---------------------------------------------------------------- reading

enum class Dest {
    // The destination decides in character() where the characters of a group go. Inner groups
    // inherit it, so dropping or collecting applies to their text too unless a word in them sets
    // another.
    Text,
    Skip,
    FontTable,
    ColorTable,
    StyleSheet,
    FieldInst,
    // Treated like Text when characters arrive; the separate value lets \fldrslt start the field
    // and keeps it apart from the instruction.
    FieldResult,
    Picture,
    BkmkStart,
    BkmkEnd,
    DocVar,
    Numbering,     // \\pn: the paragraph's numbering
    NumberingText  // \\pntxtb/\\pntxta inside it
};

// What one open group holds. A brace opening a group copies the state of the group around it and
// the closing brace throws the copy away, which is how formatting set inside ends with the group.
// The cursor is borrowed: it belongs to read() or to partCursors.
struct State {
    Dest dest = Dest::Text;
    QTextCharFormat chars;
    int uc = 1;
    QTextCursor *cursor = nullptr;
    int fieldIndex = -1; // set on the group of a \\field
    QString link;        // inside a hyperlink's result
    // Paragraph properties belong to the group too.
    QTextBlockFormat para;
    // Collected here because setTabPositions() replaces the whole list, so a further \tx has to
    // hand over the earlier tabs again.
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType tabType = QTextOption::LeftTab;
    bool inTable = false;
    // Paragraph numbering (\\pn): a list style, 0 for none.
    int listStyle = 0;
    // Set by \pnlvlblt. endGroup() then picks the list style from the bullet's text.
    bool listBullet = false;
};

// A table being read into one part.
struct TableRun {
    // Null while no table is open. Rows are added when their first content arrives: rowDone
    // records that \row was seen, cellIndex counts the \cell words since, and cell is where the
    // cursor was last put, with -1 for nowhere yet.
    QTextTable *table = nullptr;
    int row = 0;
    int cellIndex = 0;
    bool rowDone = false;
    QPoint cell{-1, -1};
};

// The instruction is gathered character by character; kind and args stay empty until its group
// closes. The id is given when the start marker goes in, and the end marker repeats it.
struct FieldInfo {
    QString instruction;
    QString kind; // first word of the instruction, upper case
    QStringList args;
    bool resultStarted = false;
    int id = 0;
};

// Reads in one pass. read() walks the bytes, controlWord() cuts out words, handle() changes the
// state of the current group, and character() sends text to the group's destination. What reaches
// the document goes through prepareText() first.
class RtfReader {
public:
    RtfReader(Document &d, const QByteArray &data) : doc(d), in(data) {}

    bool read(QString *error)
    {
        // This cursor lives as long as the call, and the states and tableRuns hold its address, so
        // neither may be used for reading text afterwards.
        QTextCursor body(doc.body());
        State s;
        s.cursor = &body;
        // The base state lies under the file's own outer group. Only a closing brace without a
        // partner empties the stack, which ends the loop.
        stack.append(s);
        bool started = false;
        while (pos < in.size()) {
            const char c = in.at(pos);
            if (c == '{') {
                ++pos;
                // Limits the number of stacked states, since each opening brace adds a copy.
                // Returning false makes readRtf() clear the document.
                if (stack.size() >= bounds::MaxGroupNesting) {
                    if (error)
                        *error = QStringLiteral("RTF-Daten beschädigt: Gruppen zu tief verschachtelt");
                    return false;
                }
                stack.append(stack.last());
                // The copy must not carry the field number, or the closing of an inner group would
                // end the field too early.
                stack.last().fieldIndex = -1;
                // Inside \docvar an inner group begins a new part, so the groups for name and
                // value end up as two entries.
                if (stack.last().dest == Dest::DocVar)
                    docVarParts.append(QString());
                started = true;
            } else if (c == '}') {
                ++pos;
                endGroup();
                if (stack.isEmpty())
                    break;
            } else if (c == '\\') {
                controlWord();
            } else if (c == '\r' || c == '\n') {
                // Line breaks in the file only fold it; a paragraph ends with \par.
                ++pos;
            } else {
                ++pos;
                character(QChar(QLatin1Char(c)), c);
            }
        }
        // Without a single opening brace the data is not RTF, and the call fails.
        if (!started) {
            if (error)
                *error = QStringLiteral("Keine RTF-Daten");
            return false;
        }
        return true;
    }

private:
    State &st() { return stack.last(); }
    QTextBlockFormat &para() { return st().para; }
    // The index operator creates an empty entry at first use, so the body and each header or
    // footer have a table state of their own.
    TableRun &run() { return tableRuns[st().cursor]; }
    QTextCursor &cur() { return *st().cursor; }

    // Finishes whatever the closing group gathered. The state is popped first, so stack.last() is
    // now the surrounding group; where that has the same destination, the closed group was an
    // inner one and the work waits for the outer one.
    void endGroup()
    {
        const State closing = stack.takeLast();
        // A font's name ends with a semicolon: "Arial;" is stored as "Arial" under the number of
        // the last \f. Clearing the text keeps the closing of the table itself from storing it
        // again.
        if (closing.dest == Dest::FontTable && !pendingText.isEmpty()) {
            QString name = pendingText.trimmed();
            if (name.endsWith(QLatin1Char(';')))
                name.chop(1);
            fontNames.insert(pendingNumber, name);
            pendingText.clear();
        }
        if (closing.dest == Dest::StyleSheet && !pendingText.isEmpty() && pendingNumber >= 0) {
            QString name = pendingText.trimmed();
            if (name.endsWith(QLatin1Char(';')))
                name.chop(1);
            styleNames.insert(pendingNumber, name);
            Style style;
            style.name = name;
            // The character words in the style's group have gathered in its state, which makes
            // that state the style's format. A style the document already has under this name is
            // kept.
            style.charFormat = closing.chars;
            if (!doc.style(name))
                doc.setStyle(style);
            pendingText.clear();
            pendingNumber = -1;
        }
        // Maps the bullet back to the style listItem() writes it for: "o" is a circle, U+25AA a
        // square, and other text a disc.
        if (closing.dest == Dest::NumberingText && !stack.isEmpty() && stack.last().listBullet) {
            const QString bullet = pendingText.trimmed();
            stack.last().listStyle = bullet == u"o"                       ? QTextListFormat::ListCircle
                                     : bullet == QString(QChar(0x25AA)) ? QTextListFormat::ListSquare
                                                                         : QTextListFormat::ListDisc;
            pendingText.clear();
        }
        if (closing.dest == Dest::Numbering && !stack.isEmpty()) {
            // The style was found inside the \pn group, whose state is now gone, so it is handed
            // to the paragraph's group, where prepareText() looks for it.
            stack.last().listStyle = closing.listStyle;
        }
        if (closing.dest == Dest::Picture && (stack.isEmpty() || stack.last().dest != Dest::Picture))
            insertPicture(closing);
        if (closing.dest == Dest::BkmkStart || closing.dest == Dest::BkmkEnd) {
            if (stack.isEmpty() || stack.last().dest != closing.dest)
                bookmarkMarker(closing.dest == Dest::BkmkStart, pendingText.trimmed(), closing);
            pendingText.clear();
        }
        if (closing.dest == Dest::DocVar && (stack.isEmpty() || stack.last().dest != Dest::DocVar)) {
            // Empty parts are dropped; the first left is the name, the next the value. A variable
            // without a value part gets an empty one. \line arrived as a line separator and
            // becomes a line feed again.
            docVarParts.removeAll(QString());
            if (docVarParts.size() >= 1)
                doc.setVariable(docVarParts.value(0),
                                docVarParts.value(1).replace(QChar(QChar::LineSeparator), QLatin1Char('\n')));
            docVarParts.clear();
        }
        if (closing.dest == Dest::FieldInst && !openFields.isEmpty() &&
            (stack.isEmpty() || stack.last().dest != Dest::FieldInst)) {
            // Has to happen before \fldrslt, since startFieldResult() decides by kind and args.
            // The instruction MERGEFIELD "City" gives the kind MERGEFIELD and one argument, City.
            FieldInfo &fi = fields[openFields.last()];
            const QStringList words = instructionWords(fi.instruction);
            fi.kind = words.value(0).toUpper();
            fi.args = words.mid(1);
        }
        if (closing.fieldIndex >= 0 && !stack.isEmpty())
            endField(closing);
    }

    void controlWord()
    {
        ++pos; // backslash
        if (pos >= in.size())
            return;
        const char c = in.at(pos);
        // A backslash before something other than a letter is a one-character symbol without a
        // number or a closing space. Symbols not listed here are passed over.
        if (!isalpha(uchar(c))) {
            ++pos;
            if (c == '\'' && pos + 1 < in.size()) {
                const uchar b = uchar(QByteArray(in.mid(pos, 2)).toInt(nullptr, 16));
                pos += 2;
                if (skipChars > 0) {
                    --skipChars;
                    return;
                }
                character(fromWindows1252(QByteArray(1, char(b))).at(0), 0);
            } else if (c == '*') {
                starred = true;
            } else if (c == '~') {
                character(QChar(QChar::Nbsp), 0);
            } else if (c == '\\' || c == '{' || c == '}') {
                character(QChar(QLatin1Char(c)), 0);
            } else if (c == '\n' || c == '\r') {
                // A backslash at the end of a line means the same as \par.
                paragraph();
            }
            return;
        }
        const qsizetype start = pos;
        while (pos < in.size() && isalpha(uchar(in.at(pos))))
            ++pos;
        // A word is its letters followed by an optional signed number: \fi-360 gives "fi" and
        // -360. hasParam tells a missing number from a written 0, which is what separates \b from
        // \b0. A number too large for int is read as 0.
        const QByteArray word = in.mid(start, pos - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numStart = pos;
        if (pos < in.size() && (in.at(pos) == '-' || isdigit(uchar(in.at(pos))))) {
            ++pos;
            while (pos < in.size() && isdigit(uchar(in.at(pos))))
                ++pos;
            param = in.mid(numStart, pos - numStart).toInt();
            hasParam = true;
        }
        // One space belongs to the word as its end; a second one is text.
        if (pos < in.size() && in.at(pos) == ' ')
            ++pos;
        // Cleared before the word is handled, so that a star holds for the next word alone.
        const bool wasStarred = starred;
        starred = false;
        handle(word, hasParam, param, wasStarred);
        // The same limits as for our own format.
        if (!stack.isEmpty()) {
            bounds::bound(st().chars);
            bounds::bound(st().para);
        }
    }

    // The order of the tests matters. Words that open a destination come first, then the words a
    // destination keeps for itself, then page, character, paragraph, section and table words. A
    // word that matches nothing has no effect.
    void handle(const QByteArray &w, bool hasParam, int p, bool starredDest)
    {
        State &s = st();
        QTextCharFormat &f = s.chars;
        // Destinations
        if (w == "fonttbl") {
            s.dest = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            s.dest = Dest::ColorTable;
            // The preset automatic entry goes too, because the table in the file brings its own
            // entry 0.
            colors.clear();
            colorDefined = false;
            return;
        }
        if (w == "stylesheet") {
            s.dest = Dest::StyleSheet;
            return;
        }
        if (w == "fldinst") {
            s.dest = Dest::FieldInst;
            return;
        }
        if (w == "fldrslt") {
            // Set before startFieldResult(), which may change the destination to Skip for an
            // object.
            s.dest = Dest::FieldResult;
            startFieldResult();
            return;
        }
        if (w == "field") {
            // The list of fields only grows, so a position in it stays valid as a handle. The last
            // entry of openFields is the innermost field.
            s.fieldIndex = int(fields.size());
            openFields.append(s.fieldIndex);
            fields.append(FieldInfo());
            return;
        }
        if (w == "pict") {
            s.dest = Dest::Picture;
            pictHex.clear();
            pictKind.clear();
            pictW = pictH = 0;
            return;
        }
        if (w == "bkmkstart") {
            s.dest = Dest::BkmkStart;
            pendingText.clear();
            return;
        }
        if (w == "bkmkend") {
            s.dest = Dest::BkmkEnd;
            pendingText.clear();
            return;
        }
        if (w == "pn") {
            s.dest = Dest::Numbering;
            // Holds until a word for another kind arrives.
            s.listStyle = QTextListFormat::ListDecimal;
            return;
        }
        // Words inside \pn describe the label, so they end here and do not touch the paragraph or
        // its characters.
        if (s.dest == Dest::Numbering) {
            static const QMap<QByteArray, int> kinds = {
                {"pndec", QTextListFormat::ListDecimal},     {"pnlcltr", QTextListFormat::ListLowerAlpha},
                {"pnucltr", QTextListFormat::ListUpperAlpha}, {"pnlcrm", QTextListFormat::ListLowerRoman},
                {"pnucrm", QTextListFormat::ListUpperRoman}};
            if (w == "pnlvlblt") {
                s.listStyle = QTextListFormat::ListDisc;
                s.listBullet = true;
            } else if (kinds.contains(w)) {
                s.listStyle = kinds.value(w);
                s.listBullet = false;
            } else if (w == "pntxtb" || w == "pntxta") {
                // Only the text in front tells the bullet; the text after a number is dropped.
                s.dest = w == "pntxtb" ? Dest::NumberingText : Dest::Skip;
                pendingText.clear();
            }
            return;
        }
        if (w == "docvar") {
            s.dest = Dest::DocVar;
            docVarParts.clear();
            return;
        }
        if (w == "header" || w == "headerr" || w == "headerf" || w == "footer" || w == "footerr" ||
            w == "footerf") {
            const Part part = w.startsWith("header") ? (w == "headerf" ? Part::FirstHeader : Part::Header)
                                                     : (w == "footerf" ? Part::FirstFooter : Part::Footer);
            // The list owns the cursors through pointers, so their addresses stay the same when it
            // grows. States and tableRuns rely on that.
            auto *c = new QTextCursor(doc.ensurePart(part));
            partCursors.emplace_back(c);
            s.cursor = c;
            s.dest = Dest::Text;
            return;
        }
        // \pntext is dropped because the label comes back through the list built from \pn; keeping
        // it would put the label into the text as well.
        if (w == "info" || w == "pntext" || w == "headerl" || w == "footerl" || w == "object" || w == "nonshppict" ||
            w == "xmlnstbl" || w == "listtable" || w == "listoverridetable" || w == "rsidtbl" ||
            w == "generator" || w == "themedata" || w == "colorschememapping" || w == "latentstyles" ||
            w == "datastore" || w == "pgdsctbl") {
            s.dest = Dest::Skip;
            return;
        }
        if (starredDest && s.dest != Dest::Skip) {
            // Unknown ignorable destination.
            static const QByteArrayList known = {"fldinst", "bkmkstart", "bkmkend", "docvar"};
            if (!known.contains(w)) {
                s.dest = Dest::Skip;
                return;
            }
        }
        if (s.dest == Dest::Skip)
            return;
        if (s.dest == Dest::ColorTable) {
            // Marks the entry as having a colour, so that black given as three zeros differs from
            // an empty entry, which means automatic.
            colorDefined = true;
            if (w == "red")
                pendingColor.setRed(p);
            else if (w == "green")
                pendingColor.setGreen(p);
            else if (w == "blue")
                pendingColor.setBlue(p);
            return;
        }
        if (s.dest == Dest::Picture) {
            if (w == "pngblip")
                pictKind = "png";
            else if (w == "jpegblip")
                pictKind = "jpg";
            else if (w == "picwgoal")
                pictW = p;
            else if (w == "pichgoal")
                pictH = p;
            else if (w == "bin" && hasParam && p > 0)
                pos += p;
            return;
        }
        if (s.dest == Dest::FontTable && w == "f") {
            pendingNumber = p;
            pendingText.clear();
            return;
        }
        if (s.dest == Dest::StyleSheet && w == "s") {
            pendingNumber = p;
            pendingText.clear();
        }
        if (w == "uc") {
            // Kept between 0 and 10, so a wrong count cannot swallow a long stretch of text.
            s.uc = qBound(0, p, 10);
            return;
        }
        if (w == "u") {
            // The cast takes signed and unsigned forms alike: -3913 and 61623 both give U+F0B7.
            // The count for skipping is set afterwards, because character() resets it to 0.
            character(QChar(char16_t(qint16(p))), 0);
            skipChars = s.uc;
            return;
        }
        // Page setup
        if (w == "paperw") {
            page.paperWidth = p;
            // Tells readRtf() that the file gave a page; without it the page of the cleared
            // document stays.
            pageSet = true;
            return;
        }
        if (w == "paperh") {
            page.paperHeight = p;
            pageSet = true;
            return;
        }
        if (w == "margl") {
            page.marginLeft = p;
            pageSet = true;
            return;
        }
        if (w == "margr") {
            page.marginRight = p;
            pageSet = true;
            return;
        }
        if (w == "margt") {
            page.marginTop = p;
            pageSet = true;
            return;
        }
        if (w == "margb") {
            page.marginBottom = p;
            pageSet = true;
            return;
        }
        if (w == "headery") {
            page.headerDistance = p;
            pageSet = true;
            return;
        }
        if (w == "footery") {
            page.footerDistance = p;
            pageSet = true;
            return;
        }
        if (w == "landscape") {
            // Only noted here. The page words may come in either order, so readRtf() swaps width
            // and height once reading is over.
            landscape = true;
            return;
        }
        if (w == "widowctrl") {
            page.widowControl = true;
            return;
        }
        // Characters
        if (w == "plain") {
            f = QTextCharFormat();
            return;
        }
        if (w == "b") {
            f.setFontWeight(hasParam && p == 0 ? QFont::Normal : QFont::Bold);
            return;
        }
        if (w == "i") {
            f.setFontItalic(!(hasParam && p == 0));
            return;
        }
        if (w == "ul") {
            f.setFontUnderline(!(hasParam && p == 0));
            return;
        }
        if (w == "ulnone") {
            f.setFontUnderline(false);
            return;
        }
        if (w == "strike") {
            f.setFontStrikeOut(!(hasParam && p == 0));
            return;
        }
        if (w == "super") {
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            return;
        }
        if (w == "sub") {
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
            return;
        }
        if (w == "nosupersub") {
            f.setVerticalAlignment(QTextCharFormat::AlignNormal);
            return;
        }
        if (w == "fs") {
            // Half points: \fs21 is 10.5 pt.
            f.setFontPointSize(p / 2.0);
            return;
        }
        if (w == "f") {
            if (fontNames.contains(p))
                f.setFontFamilies({fontNames.value(p)});
            return;
        }
        if (w == "cf") {
            // Entry 0, an unknown number and an empty entry stand for the automatic colour, which
            // is the absence of a foreground.
            if (p > 0 && p < colors.size() && colors.at(p).isValid())
                f.setForeground(colors.at(p));
            else
                f.clearProperty(QTextFormat::ForegroundBrush);
            return;
        }
        if (w == "highlight" || w == "cb" || w == "chcbpat") {
            if (p > 0 && p < colors.size() && colors.at(p).isValid())
                f.setBackground(colors.at(p));
            return;
        }
        // Paragraphs
        if (w == "pard") {
            para() = QTextBlockFormat();
            // List, tabs and table membership are kept beside the block format and have to be
            // reset with it.
            st().listStyle = 0;
            st().tabs.clear();
            st().tabType = QTextOption::LeftTab;
            st().inTable = false;
            return;
        }
        if (w == "par") {
            paragraph();
            return;
        }
        if (w == "line") {
            character(QChar(QChar::LineSeparator), 0);
            return;
        }
        if (w == "tab") {
            character(QLatin1Char('\t'), 0);
            return;
        }
        if (w == "emdash") {
            character(QChar(0x2014), 0);
            return;
        }
        if (w == "endash") {
            character(QChar(0x2013), 0);
            return;
        }
        if (w == "bullet") {
            character(QChar(0x2022), 0);
            return;
        }
        if (w == "lquote") {
            character(QChar(0x2018), 0);
            return;
        }
        if (w == "rquote") {
            character(QChar(0x2019), 0);
            return;
        }
        if (w == "ldblquote") {
            character(QChar(0x201C), 0);
            return;
        }
        if (w == "rdblquote") {
            character(QChar(0x201D), 0);
            return;
        }
        if (w == "ql") {
            para().setAlignment(Qt::AlignLeft);
            return;
        }
        if (w == "qr") {
            para().setAlignment(Qt::AlignRight);
            return;
        }
        if (w == "qc") {
            para().setAlignment(Qt::AlignHCenter);
            return;
        }
        if (w == "qj") {
            para().setAlignment(Qt::AlignJustify);
            return;
        }
        if (w == "li") {
            para().setLeftMargin(fromTwips(p));
            return;
        }
        if (w == "ri") {
            para().setRightMargin(fromTwips(p));
            return;
        }
        if (w == "fi") {
            para().setTextIndent(fromTwips(p));
            return;
        }
        if (w == "sb") {
            para().setTopMargin(fromTwips(p));
            return;
        }
        if (w == "sa") {
            para().setBottomMargin(fromTwips(p));
            return;
        }
        if (w == "keepn") {
            para().setProperty(KeepWithNextProperty, true);
            return;
        }
        if (w == "keep") {
            para().setProperty(KeepTogetherProperty, true);
            return;
        }
        if (w == "pagebb") {
            para() = withPageBreaks(para(), QTextFormat::PageBreak_AlwaysBefore);
            return;
        }
        if (w == "page") {
            // The paragraph is ended before the flag is set, because paragraph() runs
            // prepareText(), which would use the flag up on the old paragraph.
            paragraph();
            pageBreakNext = true;
            return;
        }
        // Sections: the next paragraph starts one with the page the words after
        // \\sectd give (the document's page where they say nothing).
        if (w == "sect") {
            paragraph();
            pageBreakNext = true;
            sectionNext = true;
            sectionLandscape = false;
            // The section begins with the document's page, and the words that follow change single
            // values in it.
            sectionPage = page;
            return;
        }
        if (w == "sectd") {
            sectionLandscape = false;
            return;
        }
        static const struct {
            const char *word;
            int PageSetup::*field;
        } sectionWords[] = {{"pgwsxn", &PageSetup::paperWidth}, {"pghsxn", &PageSetup::paperHeight},
                            {"marglsxn", &PageSetup::marginLeft}, {"margrsxn", &PageSetup::marginRight},
                            {"margtsxn", &PageSetup::marginTop},  {"margbsxn", &PageSetup::marginBottom}};
        for (const auto &word : sectionWords) {
            if (w == word.word) {
                sectionPage.*word.field = p;
                return;
            }
        }
        if (w == "lndscpsxn") {
            sectionLandscape = true;
            return;
        }
        if (w == "s") {
            if (styleNames.contains(p))
                para().setProperty(StyleNameProperty, styleNames.value(p));
            return;
        }
        if (w == "tqr") {
            st().tabType = QTextOption::RightTab;
            return;
        }
        if (w == "tqc") {
            st().tabType = QTextOption::CenterTab;
            return;
        }
        if (w == "tqdec") {
            st().tabType = QTextOption::DelimiterTab;
            return;
        }
        if (w == "tx") {
            // Tabs beyond the limit are ignored. A decimal tab aligns at a comma.
            if (st().tabs.size() >= bounds::MaxTabs)
                return;
            st().tabs.append(
                QTextOption::Tab(fromTwips(p), st().tabType,
                                 st().tabType == QTextOption::DelimiterTab ? QLatin1Char(',') : QChar()));
            st().tabType = QTextOption::LeftTab;
            para().setTabPositions(st().tabs);
            return;
        }
        // Tables
        if (w == "trowd") {
            // Begins the definition of a row. The edges gathered from here on are used when the
            // row's first content arrives.
            cellEdges.clear();
            vmerge.clear();
            nextVmerge = 0;
            rowHeightTwips = 0;
            return;
        }
        if (w == "trrh") {
            rowHeightTwips = qBound(-bounds::MaxPaperTwips, p, bounds::MaxPaperTwips);
            return;
        }
        if (w == "clvmgf") {
            // The merge words stand before the \cellx of their cell, which stores the value and
            // resets it: 1 starts a merge, 2 continues the one above.
            nextVmerge = 1;
            return;
        }
        if (w == "clvmrg") {
            nextVmerge = 2;
            return;
        }
        // Edge and merge value are appended together, so the two lists stay equally long. At 256
        // columns further edges are ignored.
        if (w == "cellx" && cellEdges.size() < 256) {
            cellEdges.append(qBound(0, p, bounds::MaxPaperTwips));
            vmerge.append(nextVmerge);
            nextVmerge = 0;
            return;
        }
        if (w == "trgaph") {
            cellGap = qBound(0, p, bounds::MaxPaperTwips);
            return;
        }
        if (w == "intbl") {
            st().inTable = true;
            return;
        }
        if (w == "cell") {
            // Called here too, so that an empty cell still creates its table or row before the
            // count moves on.
            enterCell();
            run().cellIndex++;
            return;
        }
        if (w == "row") {
            // The next row is not added yet; it comes with its first content, so the table gets no
            // empty row at its end.
            run().rowDone = true;
            run().cellIndex = 0;
            return;
        }
    }

    void character(QChar ch, char raw)
    {
        State &s = st();
        if (skipChars > 0 && raw != 0) {
            --skipChars;
            return;
        }
        skipChars = 0;
        switch (s.dest) {
        case Dest::Skip:
        case Dest::Numbering:
            return;
        case Dest::ColorTable:
            if (ch == QLatin1Char(';')) {
                // The semicolon closes an entry. The pending colour goes back to black, so a
                // component the next entry leaves out counts as 0.
                colors.append(colorDefined ? pendingColor : QColor());
                pendingColor = QColor(0, 0, 0);
                colorDefined = false;
            }
            return;
        case Dest::FontTable:
        case Dest::StyleSheet:
        case Dest::BkmkStart:
        case Dest::BkmkEnd:
        case Dest::NumberingText:
            pendingText += ch;
            return;
        case Dest::DocVar:
            if (!docVarParts.isEmpty())
                docVarParts.last() += ch;
            return;
        case Dest::FieldInst:
            if (!openFields.isEmpty())
                fields[openFields.last()].instruction += ch;
            return;
        case Dest::Picture:
            if (isxdigit(uchar(raw)))
                pictHex += raw;
            return;
        case Dest::Text:
        case Dest::FieldResult:
            break;
        }
        insertText(QString(ch), s.chars);
    }

    // Puts the cursor into the right table cell before text goes in.
    void enterCell()
    {
        if (!st().inTable) {
            finishTable();
            return;
        }
        TableRun &t = run();
        // Table text without a row definition gets a single column.
        if (cellEdges.isEmpty())
            cellEdges.append(0);
        if (!t.table) {
            QTextTableFormat tf;
            tf.setCellPadding(fromTwips(cellGap));
            tf.setCellSpacing(0);
            tf.setBorder(0.5);
            QList<QTextLength> widths;
            int prev = 0;
            for (int e : cellEdges) {
                // Turns edges back into widths: 3000 and 6000 give two columns of 3000 twips.
                // Edges that do not rise still leave a column at least one twip wide.
                widths.append(QTextLength(QTextLength::FixedLength, fromTwips(qMax(1, e - prev))));
                prev = e;
            }
            tf.setColumnWidthConstraints(widths);
            bounds::bound(tf);
            // A section or page break waiting for its paragraph belongs to the one
            // before the table: the text in the cells never starts a section.
            markParagraphBeforeTable();
            t.table = cur().insertTable(1, int(cellEdges.size()), tf);
            t.row = 0;
            t.rowDone = false;
            if (rowHeightTwips != 0)
                setRowHeight(t.table, t.row, qAbs(rowHeightTwips), rowHeightTwips < 0);
        } else if (t.rowDone) {
            t.table->appendRows(1);
            ++t.row;
            t.rowDone = false;
            // The table only grows in width; in a row with fewer cells the places on the right
            // stay empty.
            if (cellEdges.size() > t.table->columns())
                t.table->appendColumns(int(cellEdges.size()) - t.table->columns());
            if (rowHeightTwips != 0)
                setRowHeight(t.table, t.row, qAbs(rowHeightTwips), rowHeightTwips < 0);
            for (int c = 0; c < vmerge.size() && c < t.table->columns(); ++c) {
                if (vmerge.at(c) == 2) {
                    const QTextTableCell above = t.table->cellAt(t.row - 1, c);
                    // The cell above may already span rows, so the merge starts at its first row:
                    // begun in row 1 and continued in row 3, it covers 3 - 1 + 1 = 3 rows.
                    t.table->mergeCells(above.row(), c, t.row - above.row() + 1, 1);
                }
            }
        }
        // Surplus cells go into the last column, so cellAt() is asked for a place that exists.
        const int col = qMin(t.cellIndex, t.table->columns() - 1);
        // The cursor moves only when the cell changes; within a cell it stays where the last
        // insertion left it.
        if (t.cell != QPoint(col, t.row)) {
            cur() = t.table->cellAt(t.row, col).lastCursorPosition();
            t.cell = QPoint(col, t.row);
        }
    }

    void markParagraphBeforeTable()
    {
        if (!sectionNext && !pageBreakNext)
            return;
        QTextBlockFormat f;
        if (pageBreakNext)
            f = withPageBreaks(f, QTextFormat::PageBreak_AlwaysBefore);
        if (sectionNext)
            f.setProperty(SectionPageProperty, sectionMarkText(bounds::page(pendingSection())));
        // Merging changes just the break and the section mark and leaves the paragraph's other
        // properties alone. Clearing both flags then keeps the first cell from taking them over.
        cur().mergeBlockFormat(f);
        pageBreakNext = false;
        sectionNext = false;
    }

    PageSetup pendingSection() const
    {
        PageSetup section = sectionPage;
        if (sectionLandscape) {
            section.landscape = true;
            // Back to the upright form PageSetup keeps: 16838 by 11906 in the file becomes 11906
            // by 16838 with the landscape flag.
            std::swap(section.paperWidth, section.paperHeight);
        }
        return section;
    }

    // Leaves the table of the current part: text goes on after it.
    void finishTable()
    {
        TableRun &t = run();
        if (!t.table)
            return;
        // The place after the table's last position is the start of the paragraph Qt keeps behind
        // a table. The emptied state makes a later row begin a new table.
        cur().setPosition(t.table->lastPosition() + 1);
        t = TableRun();
    }

    // Has to run before anything is inserted: it moves the cursor into or out of a table, uses up
    // a waiting page or section break and gives the paragraph its current format. Running again
    // within a paragraph lets words given late still take effect.
    void prepareText()
    {
        if (st().inTable || run().table)
            enterCell();
        if (pageBreakNext) {
            para() = withPageBreaks(para(), QTextFormat::PageBreak_AlwaysBefore);
            pageBreakNext = false;
        }
        if (sectionNext && !st().inTable && !run().table)
            para().setProperty(SectionPageProperty, sectionMarkText(bounds::page(pendingSection())));
        sectionNext = false;
        QTextList *list = cur().block().textList();
        if (!list) {
            cur().setBlockFormat(para());
            if (st().listStyle != 0)
                makeListItem();
            return;
        }
        // Setting a block format takes the block out of its list; the list keeps its indent.
        QTextBlockFormat bf = para();
        // The object index is what ties a block to its list, so it is carried over into the new
        // format. The margins go to 0 because the list supplies the indent.
        bf.setObjectIndex(list->objectIndex());
        bf.setLeftMargin(0);
        bf.setTextIndent(0);
        cur().setBlockFormat(bf);
    }

    // Numbered paragraphs that follow each other with the same numbering are one list.
    void makeListItem()
    {
        const int style = st().listStyle;
        QTextBlockFormat bf = para();
        const qreal unit = cur().document()->indentWidth();
        // The left margin is rounded to whole list levels, at least one: 1200 twips are 80 units
        // at 96 dpi, and with an indent width of 40 that is level 2.
        const int indent = qBound(1, int(std::lround(bf.leftMargin() / unit)), bounds::MaxListIndent);
        bf.setLeftMargin(0);
        bf.setTextIndent(0);
        cur().setBlockFormat(bf);
        QTextList *previous = cur().block().previous().textList();
        // Style and level must both agree; then the paragraph joins the list before it and the
        // numbering goes on. Otherwise a new list begins.
        if (previous && previous->format().style() == style && previous->format().indent() == indent) {
            previous->add(cur().block());
            return;
        }
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::Style(style));
        lf.setIndent(indent);
        cur().createList(lf);
    }

    void insertText(const QString &text, const QTextCharFormat &f)
    {
        prepareText();
        if (st().link.isEmpty()) {
            cur().insertText(text, f);
        } else {
            QTextCharFormat linked = f;
            linked.setAnchor(true);
            linked.setAnchorHref(st().link);
            cur().insertText(text, linked);
        }
    }

    // Puts in the character that marks the start or end of a field. Both ends carry the same name
    // and id.
    void fieldMarker(int type, FieldInfo &fi, const QTextCharFormat &base)
    {
        prepareText();
        QTextCharFormat f = base;
        f.setObjectType(type);
        f.setProperty(MarkerNameProperty, fi.args.value(0));
        f.setProperty(MarkerIdProperty, fi.id);
        f.setProperty(FieldKindProperty, int(FieldKind::Edit));
        cur().insertText(QString(RtfObjectChar), f);
    }

    void paragraph()
    {
        if (st().dest != Dest::Text && st().dest != Dest::FieldResult)
            return;
        // Runs even when no text came, so that an empty paragraph gets its format and its table
        // cell. The new block takes the same properties, as RTF keeps them until \pard, except the
        // page break, which belongs to one paragraph.
        prepareText();
        QTextBlockFormat next = para();
        next.clearProperty(QTextFormat::PageBreakPolicy);
        cur().insertBlock(next, st().chars);
    }

    void bookmarkMarker(bool start, const QString &name, const State &s)
    {
        if (name.isEmpty())
            return;
        prepareText();
        QTextCharFormat f = s.chars;
        f.setObjectType(start ? BookmarkStartObject : BookmarkEndObject);
        f.setProperty(MarkerNameProperty, name);
        int id;
        if (start) {
            // The start gets a new id and the end looks it up by name. An end without an open
            // start is ignored; taking the entry out lets the name be used again.
            id = ++lastId;
            openBookmarks.insert(name, id);
        } else {
            if (!openBookmarks.contains(name))
                return;
            id = openBookmarks.take(name);
        }
        f.setProperty(MarkerIdProperty, id);
        (*s.cursor).insertText(QString(RtfObjectChar), f);
    }

    // Splits an instruction at spaces, except inside quotes, and a backslash keeps the character
    // after it as it is. MERGEFIELD "First name" gives two words, the second with its space.
    static QStringList instructionWords(const QString &instruction)
    {
        QStringList out;
        QString current;
        bool quoted = false;
        for (qsizetype i = 0; i < instruction.size(); ++i) {
            const QChar ch = instruction.at(i);
            if (ch == QLatin1Char('\\') && i + 1 < instruction.size()) {
                current += instruction.at(++i);
            } else if (ch == QLatin1Char('"')) {
                if (quoted) {
                    // Added even when empty, so that an empty argument keeps its place among those
                    // of KVOBJECT.
                    out.append(current);
                    current.clear();
                }
                quoted = !quoted;
            } else if (ch.isSpace() && !quoted) {
                if (!current.isEmpty())
                    out.append(current);
                current.clear();
            } else
                current += ch;
        }
        if (!current.isEmpty())
            out.append(current);
        return out;
    }

    void startFieldResult()
    {
        if (openFields.isEmpty())
            return;
        FieldInfo &fi = fields[openFields.last()];
        if (fi.kind == u"MERGEFIELD" && !fi.args.isEmpty()) {
            fi.id = ++lastId;
            // The marker goes in before the text of the result, which then follows it in the
            // document.
            fieldMarker(FieldStartObject, fi, st().chars);
            fi.resultStarted = true;
        } else if (fi.kind == u"HYPERLINK" && !fi.args.isEmpty()) {
            // Kept in the state, the link reaches the inner groups of the result and ends with it;
            // insertText() turns it into an anchor.
            st().link = fi.args.last();
        } else if (fi.kind == u"KVOBJECT") {
            prepareText();
            insertTextObject(cur(), TextObject{fi.args.value(0), fi.args.value(1), fi.args.value(2)});
            // The object was built from the arguments, so the text of the result is not wanted.
            st().dest = Dest::Skip;
        }
    }

    void endField(const State &closing)
    {
        FieldInfo &fi = fields[closing.fieldIndex];
        openFields.removeAll(closing.fieldIndex);
        if (fi.kind != u"MERGEFIELD" || fi.args.isEmpty())
            return;
        // A field without a result still gets both markers, which leaves it empty but present.
        if (!fi.resultStarted) {
            fi.id = ++lastId;
            fieldMarker(FieldStartObject, fi, closing.chars);
        }
        fieldMarker(FieldEndObject, fi, closing.chars);
    }

    void insertPicture(const State &s)
    {
        if (pictKind.isEmpty() || pictHex.isEmpty())
            return;
        const QByteArray data = QByteArray::fromHex(pictHex);
        // Data that Qt cannot decode is left out before the document is touched.
        if (QImage::fromData(data).isNull())
            return;
        prepareText();
        QTextImageFormat img;
        // The character format comes first so that the name and size set below are not overwritten
        // by it. A size the file does not give stays unset.
        img.merge(s.chars);
        img.setName(doc.addPicture(data));
        if (pictW > 0)
            img.setWidth(fromTwips(pictW));
        if (pictH > 0)
            img.setHeight(fromTwips(pictH));
        bounds::bound(img);
        cur().insertText(QString(RtfObjectChar), img);
    }

public:
    Document &doc;
    QByteArray in;
    qsizetype pos = 0;
    QList<State> stack;
    std::vector<std::unique_ptr<QTextCursor>> partCursors; // headers and footers
    QMap<int, QString> fontNames, styleNames;
    QList<QColor> colors{QColor()};
    QColor pendingColor{0, 0, 0};
    bool colorDefined = false;
    // Shared by font names, style names, bookmark names and bullets; the branch that uses it
    // clears it for the next.
    QString pendingText;
    int pendingNumber = -1;
    QStringList docVarParts;
    QList<FieldInfo> fields;
    QList<int> openFields;
    QByteArray pictHex, pictKind;
    int pictW = 0, pictH = 0;
    bool starred = false;
    int skipChars = 0;
    // Holds width and height as the file gives them, not yet turned upright for landscape.
    PageSetup page;
    bool pageSet = false, landscape = false, pageBreakNext = false;
    PageSetup sectionPage;
    bool sectionNext = false, sectionLandscape = false;
    QHash<QString, int> openBookmarks;
    // Fields and bookmarks draw their ids from this one counter, so no two of them share an id.
    int lastId = 0;
    // tables
    QList<int> cellEdges, vmerge;
    int nextVmerge = 0, cellGap = 0, rowHeightTwips = 0;
    QHash<QTextCursor *, TableRun> tableRuns;
};

} // namespace

QByteArray writeRtf(const Document &doc)
{
    return RtfWriter(doc).write();
}

bool readRtf(Document &doc, const QByteArray &data, QString *error)
{
    doc.clear();
    // Keeps the many insertions from being recorded as steps the user could undo.
    doc.body()->setUndoRedoEnabled(false);
    RtfReader reader(doc, data);
    reader.page.widowControl = false; // the RTF default; the widowctrl word turns it on
    const bool ok = reader.read(error);
    if (reader.pageSet) {
        PageSetup p = reader.page;
        if (reader.landscape) {
            p.landscape = true;
            // Turns the sheet upright again, as PageSetup keeps it and as write() expects it.
            std::swap(p.paperWidth, p.paperHeight);
        }
        doc.setPageSetup(bounds::page(p));
    }
    doc.body()->setUndoRedoEnabled(true);
    // A file that fails midway leaves an empty document, not half of its text.
    if (!ok)
        doc.clear();
    // Comes last, because the steps before it change the document.
    doc.setModified(false);
    return ok;
}

} // namespace wp
