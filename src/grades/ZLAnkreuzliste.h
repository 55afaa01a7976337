#pragma once
// Check lists of pupils or report cards: one item per row, its ID kept with it.

#include <QString>
#include <functional>

#include "platform/ui/WidgetsFwd.h"

// Appends a checkable item holding the ID.
void AnkreuzEintrag(QListWidget &liste, const QString &text, int id, bool angekreuzt);
int AnkreuzZahl(const QListWidget &liste);
// Ticks or unticks every item, with one change signal for the whole list.
void AnkreuzAlle(QListWidget &liste, bool an);
// The ID kept with an item.
int AnkreuzID(const QListWidget &liste, int row);
bool Angekreuzt(const QListWidget &liste, int row);

// A check list with the buttons "btAuswahlAlle" and "btAuswahlKeiner" and the count
// label "lbAnzahl" in a row beneath it, put into column; the list takes the height.
// The buttons tick or untick every item; after every change of the ticks the label
// reads anzahlText with the number ticked for %1, and gezaehlt gets that number.
struct TAnkreuzBlock {
    QListWidget *liste = nullptr;
    QPushButton *alle = nullptr;
    QPushButton *kein = nullptr;
    QLabel *anzahl = nullptr;
    QString anzahlText;
    std::function<void(int)> gezaehlt;

    int zahl() const { return AnkreuzZahl(*liste); }
    // The label and gezaehlt after a change made with the list's signals blocked.
    void zaehlen() const;
};
TAnkreuzBlock AnkreuzBlock(QWidget *owner, QBoxLayout &column, const QString &listName, const QString &alleText,
                           const QString &keinText, const QString &anzahlText, const std::function<void(int)> &gezaehlt);
