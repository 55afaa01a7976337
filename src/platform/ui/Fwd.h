#pragma once
// Forward declarations of the grid and main-window widgets of this folder, for
// headers that name them only by pointer or reference.

namespace ui {
class Ribbon;
class StatusPanel;
class StringGrid;
class StringGridModel;
} // namespace ui
