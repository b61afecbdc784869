#pragma once

#include "load/Fixture.h"
#include "load/LoadRun.h"

namespace load {

class AdminLink;

// Checks the database, read as the administrator, against what the clients were told.
QVector<Invariant> checkInvariants(AdminLink &admin, const Fixture &fixture, const Result &result);

} // namespace load
