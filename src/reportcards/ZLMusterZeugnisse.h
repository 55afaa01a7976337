#pragma once
// Real report cards for the sample school: every card the sample data stored gets a
// document made by creation from the sample template of its level.

#include <QString>

#include "platform/db/Fwd.h"

struct TMusterZeugnisseErgebnis {
    int Angelegt = 0;
    int Fehler = 0;
};

// Runs creation for every stored card of the school (levels 1 and 2 from the verbal
// template, the others from the half-year template), with the pupils' grade-collection
// marks. The templates come from the built-in sample archive.
// With `vorlage` (a template of the archive, as "Zeugnis NI/.../x.kvz") every card
// comes from that one.
TMusterZeugnisseErgebnis MusterZeugnisseAnlegen(db::Connection &c, const QString &vorlage = QString());

// For the large synthetic schools of the benchmarks, where creating every card would
// take minutes: creation makes the card of the first pupil of each level and half-year,
// and the level's other cards of that half-year get a copy of its document.
TMusterZeugnisseErgebnis MusterZeugnisseJeStufe(db::Connection &c);
