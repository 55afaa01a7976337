#pragma once
// What the two module pickers share: the filter boxes and the module grid with
// its tick column, filled from the store's collection and filters.

#include <QList>
#include <QRect>
#include <QString>
#include <functional>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/WidgetsFwd.h"

namespace tbgrid {

enum Column { ColM = 0, ColKZ = 1, ColText = 2, ColBereich = 3, ColID = 4, ColCount = 5 };

// The module grid of the pickers. A collection holds hundreds of modules, nearly all of
// one line, and sizing rows and columns to their contents the usual way lays out every
// text of every row: here a row whose texts are one line in the grid's font takes the
// height of the first such row, and a column lays out each of its texts once. The sizes
// come out as resizeRowsToContents and resizeColumnToContents give them.
class ModulGrid : public ui::StringGrid {
public:
    using ui::StringGrid::StringGrid;
    // The rows and the given grid columns.
    void sizeToContents(std::initializer_list<int> columns);

private:
    struct Schrift;
    void sizeRows(Schrift &schrift);
    void sizeColumn(int col);
};

// The grid "sgTB" with its columns: "M" (tick), "Kürzel", "Text", the group word, and
// the hidden module ID.
ModulGrid *makeGrid(QWidget *parent);
// The filter boxes of a picker, made in this order: "cbSammlung", the label "lbBereich"
// with the store's group word, "cbBereich" (editable) and "cbTBWertung".
struct Filters {
    QComboBox *sammlung = nullptr;
    QLabel *bereichLabel = nullptr;
    QComboBox *bereich = nullptr;
    QComboBox *wertung = nullptr;
};
Filters makeFilters(QWidget *parent);
// cbSammlung: the collections with "1" at the top when missing; selects ASammlungID.
void fillSammlungen(QComboBox *cbSammlung);
// cbTBWertung: "<alle>", "1" to "9".
void fillWertungen(QComboBox *cbTBWertung);
// One row of a module list as the windows show it.
struct Zeile {
    int id = -1;
    QString code;
    QString text;         // a rich module: "[Textblock]" + separator + code
    QString fachbereich;
    QString bereich;      // Fachbereich, with "." and the rating when it is not 0
    int wertung = 0;
    bool marked = false;
};
// Where the columns of TZLTextbausteine::ModulListe stand in its rows.
struct Spalten {
    explicit Spalten(const db::Rows &q);
    int id, kz, text, format, wertung, fachbereich, m;
};
// A row of TZLTextbausteine::ModulListe.
Zeile zeile(const db::Rows &q, const Spalten &spalten, const QString &richSeparator);

// Refills the Fachbereich box and the grid from the store and sizes the rows and the
// columns "Kürzel" and Fachbereich to their contents; the number of modules.
// richSeparator: what stands between "[Textblock]" and the code of a rich module.
int fill(ModulGrid *grid, QComboBox *cbBereich, QLabel *lbBereich, QComboBox *cbTBWertung,
         const QString &richSeparator);
// The store takes the filters from the boxes ("<alle>" meaning empty, a collection that is no number 1).
void takeSammlung(QComboBox *cbSammlung);
void takeBereich(QComboBox *cbBereich);

// Ticked rows in grid order.
QList<int> tickedRows(ui::StringGrid *grid);
QString codesOfTicked(ui::StringGrid *grid);
void untickAll(ui::StringGrid *grid);
bool isTicked(ui::StringGrid *grid, int row);
void setTicked(ui::StringGrid *grid, int row, bool ticked);
int moduleId(ui::StringGrid *grid, int row);

// The bounds of whichever picker window was closed last in this run (null: none yet).
QRect &rememberedBounds();
// Applies the remembered bounds, or the top of the screen 5 pixels from its right edge,
// with the screen height less 100 pixels.
void placeWindow(QWidget *window);

// Connects the picker's filter boxes: each choice (and Enter in the Fachbereich box) sets
// the store's filter, then refill runs.
void connectFilters(QWidget *window, QComboBox *cbSammlung, QComboBox *cbBereich, QComboBox *cbTBWertung,
                    const std::function<void()> &refill);
// A digit key released in a picker window chooses the rating filter, except while an edit
// field has the focus; true when the key was taken.
bool ratingKeyReleased(QWidget *window, const QKeyEvent *event, const std::function<void()> &refill);

// A digit key 0 to 9 (main keyboard or keypad): the rating index; -1 for other keys.
int ratingKey(const QKeyEvent *event);

}  // namespace tbgrid
