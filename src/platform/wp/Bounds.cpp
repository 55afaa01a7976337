/*
 * Brings page measures and text format properties into fixed limits, so that out-of-range or
 * non-finite numbers do not reach the layout. Page setups go through page, which returns a
 * corrected copy; formats go through bound, which walks the Rules table, repairs the format in
 * place and reports what it met in a Result. inBounds runs the same repair on a throwaway copy, so
 * checking and repairing cannot disagree. Both paths rest on the two clamp overloads.
 */
#include "platform/wp/Bounds.h"

#include "platform/wp/Document.h"

#include <QTextFormat>
#include <QTextLength>
#include <QTextOption>
#include <cmath>

namespace wp::bounds {

// False for NaN and for both infinities.
bool isNumber(double value)
{
    return std::isfinite(value);
}

// NaN compares false with everything and would slip through the comparisons below, so it is caught
// first. Infinities take the same way: plus infinity becomes min, not max.
double clamp(double value, double min, double max)
{
    if (!isNumber(value))
        return min;
    return value < min ? min : (value > max ? max : value);
}

// Takes 64 bits so that a large value is compared before it is narrowed; the result lies between
// two ints, so the cast loses nothing.
int clamp(qint64 value, int min, int max)
{
    return int(value < min ? min : (value > max ? max : value));
}

namespace {

// Margins on one paper edge: each on the paper, both together leaving the text area.
void fitMargins(int &a, int &b, int paper)
{
    a = clamp(qint64(a), 0, paper);
    b = clamp(qint64(b), 0, paper);
    // What the two margins may take up together. page limits the paper size before it calls this.
    const qint64 room = paper - MinTextTwips;
    if (qint64(a) + b > room) {
        // Shrinks both in proportion: with room 9000, margins 8000 and 4000 become 6000 and 3000.
        // The product is formed in 64 bits so it cannot overflow, and b gets the remainder, so
        // rounding never breaks the sum.
        a = int(qint64(a) * room / (qint64(a) + b));
        b = int(room - a);
    }
}

// Selects how bound reads and repairs a value. BreakFlags ignores the rule's min and max; Length
// and Lengths use only max, their lower limit being 0.
enum class Kind { Real, Whole, Length, Lengths, Tabs, BreakFlags };

struct Rule {
    int property;
    Kind kind;
    double min;
    double max;
};

// A property without an entry here passes through bound untouched. Limits of Whole entries are cut
// to int when applied.
const Rule Rules[] = {
    // characters
    {QTextFormat::FontPointSize, Kind::Real, MinFontSize, MaxFontSize},
    {QTextFormat::FontPixelSize, Kind::Whole, 1, MaxFontSize * 4 / 3},
    {QTextFormat::FontWeight, Kind::Whole, 1, 1000},
    {QTextFormat::FontStretch, Kind::Whole, 1, 4000},
    {QTextFormat::FontLetterSpacing, Kind::Real, -1000, 1000},
    {QTextFormat::FontLetterSpacingType, Kind::Whole, 0, 1},
    {QTextFormat::FontWordSpacing, Kind::Real, -MaxLength, MaxLength},
    {QTextFormat::TextUnderlineStyle, Kind::Whole, 0, 7},
    {QTextFormat::TextVerticalAlignment, Kind::Whole, 0, 6},
    // paragraphs
    {QTextFormat::BlockLeftMargin, Kind::Real, -MaxLength, MaxLength},
    {QTextFormat::BlockRightMargin, Kind::Real, -MaxLength, MaxLength},
    {QTextFormat::TextIndent, Kind::Real, -MaxLength, MaxLength},
    {QTextFormat::BlockTopMargin, Kind::Real, 0, MaxLength},
    {QTextFormat::BlockBottomMargin, Kind::Real, 0, MaxLength},
    {QTextFormat::BlockIndent, Kind::Whole, 0, MaxListIndent},
    {QTextFormat::LineHeight, Kind::Real, 0, MaxLength},
    {QTextFormat::LineHeightType, Kind::Whole, 0, 4},
    {QTextFormat::TabPositions, Kind::Tabs, 0, MaxLength},
    {QTextFormat::PageBreakPolicy, Kind::BreakFlags, 0, 0},
    // lists
    {QTextFormat::ListStyle, Kind::Whole, -8, 0},
    {QTextFormat::ListIndent, Kind::Whole, 0, MaxListIndent},
    // frames and tables
    {QTextFormat::FrameBorder, Kind::Real, 0, MaxGap},
    {QTextFormat::FrameBorderStyle, Kind::Whole, 0, 10},
    {QTextFormat::FramePadding, Kind::Real, 0, MaxGap},
    {QTextFormat::FrameMargin, Kind::Real, 0, MaxLength},
    {QTextFormat::FrameTopMargin, Kind::Real, 0, MaxLength},
    {QTextFormat::FrameBottomMargin, Kind::Real, 0, MaxLength},
    {QTextFormat::FrameLeftMargin, Kind::Real, 0, MaxLength},
    {QTextFormat::FrameRightMargin, Kind::Real, 0, MaxLength},
    {QTextFormat::FrameWidth, Kind::Length, 0, MaxLength},
    {QTextFormat::FrameHeight, Kind::Length, 0, MaxLength},
    {QTextFormat::TableColumnWidthConstraints, Kind::Lengths, 0, MaxLength},
    {QTextFormat::TableCellPadding, Kind::Real, 0, MaxGap},
    {QTextFormat::TableCellSpacing, Kind::Real, 0, MaxGap},
    {QTextFormat::TableHeaderRowCount, Kind::Whole, 0, 1000},
    {QTextFormat::TableCellLeftPadding, Kind::Real, 0, MaxLength},
    {QTextFormat::TableCellRightPadding, Kind::Real, 0, MaxLength},
    {QTextFormat::TableCellTopPadding, Kind::Real, 0, MaxLength},
    {QTextFormat::TableCellBottomPadding, Kind::Real, 0, MaxLength},
    // pictures
    {QTextFormat::ImageWidth, Kind::Real, 0, MaxLength},
    {QTextFormat::ImageHeight, Kind::Real, 0, MaxLength},
    // our own
    {RowHeightProperty, Kind::Whole, 0, MaxPaperTwips},
};

// A table column or frame length: a known type and a size on the paper (or 0 to 100 %).
QTextLength boundLength(const QTextLength &length, double max, Result &r)
{
    const int type = int(length.type());
    if (type != QTextLength::VariableLength && type != QTextLength::FixedLength &&
        type != QTextLength::PercentageLength) {
        // An unknown type gives its number no meaning, so the whole length falls back to Qt's
        // default, a variable length.
        r.changed = true;
        return QTextLength();
    }
    const double raw = length.rawValue();
    r.notANumber |= !isNumber(raw);
    // Percentages have their own ceiling: 150 % becomes 100 %, whatever max the rule gives.
    const double bounded = clamp(raw, 0.0, type == QTextLength::PercentageLength ? 100.0 : max);
    // NaN is unequal even to itself, so it never returns here and is replaced by 0 below.
    if (bounded == raw)
        return length;
    r.changed = true;
    return QTextLength(length.type(), bounded);
}

}  // namespace

PageSetup page(const PageSetup &setup)
{
    PageSetup p = setup;
    p.paperWidth = clamp(qint64(p.paperWidth), MinPaperTwips, MaxPaperTwips);
    p.paperHeight = clamp(qint64(p.paperHeight), MinPaperTwips, MaxPaperTwips);
    // The margins apply to the sheet as turned: landscape swaps the sides for the checks, while
    // the stored paper width and height keep their places. The paper must be clamped before this,
    // as all later limits derive from it.
    const int width = p.landscape ? p.paperHeight : p.paperWidth;
    const int height = p.landscape ? p.paperWidth : p.paperHeight;
    fitMargins(p.marginLeft, p.marginRight, width);
    fitMargins(p.marginTop, p.marginBottom, height);
    p.headerDistance = clamp(qint64(p.headerDistance), 0, height / 2);
    p.footerDistance = clamp(qint64(p.footerDistance), 0, height / 2);
    return p;
}

Result bound(QTextFormat &format)
{
    Result r;
    for (const Rule &rule : Rules) {
        // Absent properties stay absent. Without this test a missing font weight would read as 0
        // and be written back as an explicit 1.
        if (!format.hasProperty(rule.property))
            continue;
        const QVariant value = format.property(rule.property);
        switch (rule.kind) {
        case Kind::Real: {
            const double v = value.toDouble();
            r.notANumber |= !isNumber(v);
            const double b = clamp(v, rule.min, rule.max);
            // Also true when v is NaN, so the limit's minimum replaces it.
            if (b != v) {
                format.setProperty(rule.property, b);
                r.changed = true;
            }
            break;
        }
        case Kind::Whole: {
            const qint64 v = value.toLongLong();
            const int b = clamp(v, int(rule.min), int(rule.max));
            if (b != v) {
                format.setProperty(rule.property, b);
                r.changed = true;
            }
            break;
        }
        case Kind::BreakFlags: {
            const int v = value.toInt();
            // Keeps just the two known flags and drops other bits: 3 becomes 1, the flag for a
            // break before.
            const int b = v & (QTextFormat::PageBreak_AlwaysBefore | QTextFormat::PageBreak_AlwaysAfter);
            if (b != v) {
                format.setProperty(rule.property, b);
                r.changed = true;
            }
            break;
        }
        case Kind::Length: {
            const QTextLength v = value.value<QTextLength>();
            const QTextLength b = boundLength(v, rule.max, r);
            // boundLength has already recorded the change in r; only the write is left to do.
            if (!(b == v))
                format.setProperty(rule.property, b);
            break;
        }
        case Kind::Lengths: {
            // A copy of the list, so repaired entries take effect only through the write after the
            // loop.
            QList<QTextLength> list = format.lengthVectorProperty(rule.property);
            bool changed = false;
            for (QTextLength &l : list) {
                const QTextLength b = boundLength(l, rule.max, r);
                if (!(b == l)) {
                    l = b;
                    changed = true;
                }
            }
            if (changed)
                format.setProperty(rule.property, list);
            break;
        }
        case Kind::Tabs: {
            QList<QTextOption::Tab> tabs = format.toBlockFormat().tabPositions();
            // Surplus tabs are cut off at the end before the loop, so their positions are neither
            // checked nor reported as non-finite.
            bool changed = tabs.size() > MaxTabs;
            if (changed)
                tabs.resize(MaxTabs);
            for (QTextOption::Tab &t : tabs) {
                r.notANumber |= !isNumber(t.position);
                const double b = clamp(t.position, rule.min, rule.max);
                if (b != t.position) {
                    t.position = b;
                    changed = true;
                }
                if (t.type < QTextOption::LeftTab || t.type > QTextOption::DelimiterTab) {
                    t.type = QTextOption::LeftTab;
                    changed = true;
                }
            }
            if (changed) {
                // Qt keeps tab positions as a list of variants, so the tabs are wrapped again
                // before they are stored.
                QList<QVariant> list;
                for (const QTextOption::Tab &t : std::as_const(tabs))
                    list.append(QVariant::fromValue(t));
                format.setProperty(rule.property, list);
                r.changed = true;
            }
            break;
        }
        }
    }
    return r;
}

bool inBounds(const QTextFormat &format)
{
    // bound writes into its argument; the copy keeps the caller's format as it was.
    QTextFormat copy = format;
    const Result r = bound(copy);
    return !r.changed && !r.notANumber;
}

}  // namespace wp::bounds
