#pragma once
// What word-processor texts paint on their pages besides the text, from their
// document variables: background picture ("HG"), page frames ("RM", "RM4"),
// fold and punch marks ("FLZMK"); on screen only the address-field guide
// ("ADF"), the note line ("Vorschrift") and, for an empty text, a page of hints.

#include "platform/wp/Pages.h"

// The page hook for the editor and for the hidden editors of print and PDF.
// The document's own folder is that of its file name.
wp::PageHook WPPagePainter();
// A decimal of a document variable, written with "," or "."; fallback when it is no number.
double WPVariableNumber(const QString &text, double fallback);
