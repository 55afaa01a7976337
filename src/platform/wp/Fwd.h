#pragma once
// Forward declarations of the word processor's documents, editors, text objects and
// page output, for headers that name them only by pointer or reference.

namespace wp {
class Document;
class Editor;
struct ObjectRef;
struct PagePaintInfo;
class PageRenderer;
struct PageSetup;
class PdfWriter;
class PrintJob;
struct TextObject;
} // namespace wp
