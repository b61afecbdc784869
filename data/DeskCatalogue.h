#pragma once

#include "data/ProcCatalogue.h"

#include <vector>

// The server procedures of the association's desk (server/desk.sql), with inputs and result
// columns in order, in the style of the clients' catalogue. The staff login alone may call them.
namespace desk {

const std::vector<data::ProcDef> &deskCatalogue();
// A procedure of the desk's catalogue; a name that is not there is a programming error
// (data::DbError of kind Input).
const data::ProcDef &deskProc(const char *name);

} // namespace desk
