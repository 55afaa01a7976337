#pragma once
// Merge-field naming and the field, bookmark, variable, check-box, table and
// style helpers every part of the program uses on its word-processor documents.

#include "platform/wp/Fields.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include "platform/ui/WidgetsFwd.h"

// A merge-field name split into data name and scope: "Note_DE@zeugnis" and the
// older "zeugnis.Note_DE" both give ("Note_DE", "zeugnis"); a name with neither
// "@" nor "." has no scope.
struct TZLFieldName {
    QString Data;
    QString Scope;
};
TZLFieldName SplitFieldName(const QString &fieldName);

// --- Document variables
QString GetRTFVariable(const wp::Document &doc, const QString &name);
void SetRTFVariable(wp::Document &doc, const QString &name, const QString &value);

// The picture file of the document variable "HG" ("file;x;y;width;height"): its
// file name only, inside the template-picture folder; empty when there is none.
QString HGPictureFile(const QString &hgValue, const QString &pictureFolder);

// --- Merge fields
bool FieldExists(const wp::Document &doc, const QString &fieldName);
// False when either name is empty; otherwise renames every field of the old name.
bool FieldRename(wp::Document &doc, const QString &oldName, const QString &newName);
// The text as it goes into a field: CR LF and CR become LF, TAB four blanks, one
// trailing LF dropped.
QString NormalizeFieldText(const QString &text);
// Puts the text into every field of that name; false (document untouched) when
// there is none.
bool FieldSetText(wp::Document &doc, const QString &fieldName, const QString &text);
// Fills the list with the merge-field names of a document file (each name once)
// and returns their number; 0 for a file that cannot be loaded.
int FileFieldNames(const QString &fileName, QStringList &names);
// The document file in the native format; empty for a missing, oversized or
// unreadable file.
QString FileToWPTString(const QString &fileName);
// Loads the built-in document of that name (resource ":/DBDATA/" + name).
// False for an empty name, a missing resource or an empty document.
bool LoadResourceDocument(wp::Document &doc, const QString &resourceName);

// --- Bookmarks
// Plain: the text replaces every bookmark of that name (empty name: every bookmark).
// Formatted: the text is read as a document (native, RTF, HTML or plain) and
// replaces the content of every bookmark of that name. True when one was changed.
bool BookmarkSetText(wp::Document &doc, const QString &name, const QString &text, bool formatted);
// Plain text of the last bookmark of that name, or its content as a native
// document string; empty when there is none.
QString BookmarkGetText(const wp::Document &doc, const QString &name, bool formatted);

// --- Check boxes ("ANKREUZFELD", "FORMCHECKBOX", "CHECKBOX")
bool AnkreuzfeldChecked(const wp::TextObject &object);
void AnkreuzfeldSetChecked(const wp::ObjectRef &ref, bool checked);
// Display texts; the box symbols are the Unicode ballot box and circle characters.
QString PaintCheckBox(const wp::TextObject &object);
QString PaintAnkreuzfeld(const wp::TextObject &object);
// Ticks or unticks every "ANKREUZFELD" inside any table.
bool TabellenAnkreuzfelderSetzen(wp::Document &doc, bool checked);
// States of the "ANKREUZFELD" objects of the named table as comma text ("X" for
// "true", "0" otherwise); empty when there is no such table.
QString AnkreuzfelderToText(const wp::Document &doc, const QString &tableName);
// Sets the named table's boxes from such a text; boxes beyond its entries keep
// their state. False when there is no such table.
bool AnkreuzfelderFromText(wp::Document &doc, const QString &tableName, const QString &commaText);

// --- Tables
int TabellenNummerieren(wp::Document &doc, const QString &oldName, const QString &prefix);
int TabellenNamen(const wp::Document &doc, QStringList &names, const QString &prefix);
// Copy the row at the cursor below it / split the table before the cursor's row
// (nothing to split at the first row). Without a table at the cursor they tell
// the user and return false.
bool TabellenzeileKopieren(QWidget *owner, const QTextCursor &cursor);
bool TabelleTrennen(QWidget *owner, const QTextCursor &cursor);

// --- Styles
bool StyleRename(wp::Document &doc, const QString &oldName, const QString &newName);
bool StyleSetFont(wp::Document &doc, const QString &styleName, const QFont &font);
// Twips per centimetre for lengths shown in centimetres.
constexpr double TwipsPerCm = 566.929;
int CmToTwips(double cm);
double TwipsToCm(int twips);

// --- Automatic texts
// What only the page painter knows; page numbers count from 1, 0 when unknown.
struct TAutoFieldContext {
    int Page = 0;
    int PageCount = 0;
    // Fixes the numbers of "RANDOM10"/"RANDOM100" so screen and print agree;
    // 0 draws a new number each time.
    quint32 RandomSeed = 0;
};
// Sets the display text of a text object (left as it is for unknown names) and,
// for the text-module placeholder, a background colour. Always true: every object
// of the model is a text object.
bool AutoFieldText(const wp::Document &doc, const wp::TextObject &object, const TAutoFieldContext &context,
                   QString &displayText, QColor *background = nullptr);

// --- View options of the editors
struct TWPTAnsichtOptionen {
    bool KorrektAnfuehrungszeichen = true; // typographic quotes
    bool ShowCR = false;                   // paragraph and formatting marks
    bool ShowSPC = true;                   // spaces
    bool ShowGridlines = false;            // table grid lines
    bool ShowDruckbereich = false;         // print area
    bool ShowFields = false;               // field marks
    bool ShowBookmarks = false;
    bool ShowToolbar = true;
    bool ShowRulers = true;
    bool ShowStatusline = true;
};
extern TWPTAnsichtOptionen WPTAnsichtOptionen;
