#pragma once
// Check lists of pupils or report cards: one item per row, its ID kept with it.

#include <QString>

class QListWidget;

// Appends a checkable item holding the ID.
void AnkreuzEintrag(QListWidget &liste, const QString &text, int id, bool angekreuzt);
int AnkreuzZahl(const QListWidget &liste);
// Ticks or unticks every item, with one change signal for the whole list.
void AnkreuzAlle(QListWidget &liste, bool an);
// The ID kept with an item.
int AnkreuzID(const QListWidget &liste, int row);
bool Angekreuzt(const QListWidget &liste, int row);
