#pragma once
// What the page layout can take. Every length, size, spacing and count that a
// reader takes from a document goes through these rules, the native reader and
// the RTF reader alike, and the renderer checks them once more before it lays
// pages out: a value that is not a number marks the file as damaged, a number
// out of range is brought into range.

#include <QtGlobal>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

namespace wp {

namespace bounds {

// Paper edges in twips: one inch to 70 cm; the text area keeps at least 1 cm.
constexpr int MinPaperTwips = 1440;
constexpr int MaxPaperTwips = 39685;
constexpr int MinTextTwips = 567;
// Lengths in formats are pixels at 96 dpi: at most the largest paper edge.
constexpr double MaxLength = MaxPaperTwips * 96.0 / 1440.0;
// Table borders, paddings and spacings: at most 5 cm.
constexpr double MaxGap = 189.0;
constexpr double MinFontSize = 1.0;
constexpr double MaxFontSize = 1638.0;
constexpr int MaxTabs = 64;
constexpr int MaxListIndent = 20;
// Tables inside table cells, and RTF groups, nest no deeper than this.
constexpr int MaxTableNesting = 16;
constexpr int MaxGroupNesting = 10000;

// False for NaN and the infinities.
bool isNumber(double value);
// The value within [min, max]; a value that is no number becomes min.
double clamp(double value, double min, double max);
int clamp(qint64 value, int min, int max);

// The page setup within range: paper within the limits, margins and header and
// footer distances on the paper, a text area left between the margins.
PageSetup page(const PageSetup &setup);

struct Result {
    bool changed = false;     // a property was brought into range
    bool notANumber = false;  // a property held NaN or an infinity
};
// Brings every length, size, spacing and count the format holds into range.
Result bound(QTextFormat &format);
// True when bound() would change nothing.
bool inBounds(const QTextFormat &format);

}  // namespace bounds
}  // namespace wp
