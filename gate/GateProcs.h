#pragma once

#include "data/ProcCatalogue.h"

namespace gate {

// The service's own procedures (server/gate.sql) and the login guards it calls for the staff.
// A name that is not one of them is a programming error.
const data::ProcDef &gateProc(const char *name);

} // namespace gate
