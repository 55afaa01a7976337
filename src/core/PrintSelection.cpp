/*
 * Defines the one print selection that list functions and templates share.
 */
#include "core/PrintSelection.h"

TPrintSelection PrintSelection;
