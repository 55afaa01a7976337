#pragma once
// Pieces the program's small windows share.

#include <QString>
#include <initializer_list>
#include <optional>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class QFont;

// Lays out a small window: a picture beside a column of texts, abstand pixels
// between them, and ok alone at the bottom right as its default button that accepts it.
void ZLBildMitTexten(QDialog *dialog, QWidget *bild, QVBoxLayout *texte, QPushButton *ok, int abstand = 0);

// A bold plain-text heading, its font scaled from the default.
QLabel *ZLTitleLabel(const QString &text, const QString &objectName, qreal scale, QWidget *parent);
// A picture at the top left of a window.
QLabel *ZLPictureLabel(const QIcon &icon, int size, const QString &objectName, QWidget *parent);
// The lock picture of the password windows.
QIcon ZLPasswordIcon(QWidget *widget);
// A push button with its object name and hint.
QPushButton *ZLButton(const QString &text, const QString &objectName, QWidget *parent, const QString &hint = QString());
// The same, one that Enter never presses: the window's typing keeps the key.
QPushButton *ZLButtonOhneEnter(const QString &text, const QString &objectName, QWidget *parent,
                               const QString &hint = QString());
// A word-wrapped label with its object name.
QLabel *ZLTextLabel(const QString &text, const QString &objectName, QWidget *parent);
// A list of log lines that shows each line whole, wrapped at the box's edge.
QListWidget *ZLProtokollListe(const QString &objectName, QWidget *parent);
// A check box with its object name, ticked or not.
QCheckBox *ZLCheckBox(const QString &text, const QString &objectName, QWidget *parent, bool checked = false);
// A progress bar with its object name, out of sight until a run shows it; added
// to the layout when one is given.
QProgressBar *ZLHiddenProgress(QLayout *layout, const QString &objectName, QWidget *parent);
// A row of buttons at the right, added to the layout.
void ZLButtonRow(QBoxLayout *layout, std::initializer_list<QWidget *> buttons);
// Pages the window turns itself, without tabs ("pgc"); the layout gives them
// the room that is left.
QTabWidget *ZLPages(QBoxLayout *layout, QWidget *parent);
// A page with its object name, added to pages with or without tabs.
QWidget *ZLPage(QTabWidget *pages, const QString &objectName, const QString &title);
// Asks where to save a file, offering fileName in folder; adds "." + suffix when
// none was typed and keeps the chosen folder in folder for the next time. Empty
// when cancelled.
QString ZLSpeichernUnter(QWidget *owner, const QString &title, QString &folder, const QString &fileName,
                         const QString &filter, const QString &suffix);
// The same for an Excel table, starting in the documents folder while folder is empty.
QString ZLExcelSpeichernUnter(QWidget *owner, const QString &title, QString &folder, const QString &fileName);
// A one-line question (object name "dlgEingabe") through the presenter; nullopt when cancelled.
std::optional<QString> ZLTextFrage(QWidget *owner, const QString &title, const QString &label,
                                   const QString &preset = QString());

// The row beneath a check list: the buttons that tick all and none, then the
// count label "lbAnzahl" taking the rest of the row, after a gap of spacing pixels.
struct ZLTickRow {
    QPushButton *all = nullptr;
    QPushButton *none = nullptr;
    QLabel *count = nullptr;
};
ZLTickRow ZLAddTickRow(QBoxLayout &column, QWidget *parent, const QString &allName, const QString &noneName,
                       const QString &allText, const QString &noneText, int spacing = 0);

// A grid of rows to tick: a header row of no height, the tick column (narrow) and
// the name column of nameWidth; the columns in hidden stay out of sight and the
// last one stretches.
ui::StringGrid *ZLTickGrid(QWidget *parent, const QString &objectName, int columns, int tickCol, int nameCol,
                           int nameWidth, std::initializer_list<int> hidden);
// Ticks every row below the header row of such a grid, or clears them all.
void ZLTickAll(ui::StringGridModel *grid, int tickCol, bool on);

// A font chosen in the font dialog, run through the presenter; false (font
// unchanged) when cancelled or confirmed without a change.
bool ZLSchriftWaehlen(QWidget *owner, QFont &font);
// A font as its label shows it: name and size ("Arial 9").
QString ZLSchriftText(const QFont &font);
// A form row "label  <font> [...]": the button ("bt" + name) chooses *font, the
// label ("lb" + name) shows it. Returns the label.
QLabel *ZLSchriftZeile(QFormLayout *form, const QString &label, QFont *font, const QString &name, QWidget *parent);
