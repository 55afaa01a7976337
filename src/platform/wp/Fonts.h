#pragma once
// The word processor draws with the program's document fonts (platform/ui/Fonts.h),
// the same the list engine uses.

#include "platform/ui/Fonts.h"

namespace wp {

using ui::documentFamily;
using ui::installFontSubstitutes;
using ui::substituteFamily;

}  // namespace wp
