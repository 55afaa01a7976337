#pragma once

#include "platform/db/Fwd.h"

// Gives every pupil without a GUID a new one (a database from an older version
// has the column empty): files from other machines find a pupil by it, also
// after his name was corrected. Returns how many got one. Throws db::Error.
int SchuelerGuidsVergeben(db::Connection &c);
