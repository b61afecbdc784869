#pragma once

#include "data/ProcCatalogue.h"

#include <QString>

namespace gate {

// Who may call a procedure through the service, and how it is treated.
struct Access
{
    enum Who {
        Public, // anybody: competitions, categories, weight classes, schools, version, update
        Login,  // anybody, counted: a login lookup or the sign-up; brings a session when it binds
        Club,   // a logged-in official or dojang
        Staff,  // a logged-in member of the association's staff
    };
    const data::ProcDef *def = nullptr;
    Who who = Club;
    bool existsLookup = false; // reveals whether a resident number is entered: rate-limited
    bool signUpLookup = false; // the sign-up's check before there is a session: counted like a login

    bool known() const { return def != nullptr; }
};

// The procedure a caller of that kind names: kind 'D' or 'C' (clubs), 'S' (staff), or 0 (no
// session). Unknown names and procedures of the other kind come back !known().
Access accessFor(const QString &name, char callerKind);

// The procedure the service runs after a login to learn whom it bound (guards' VORN_CALLER).
const data::ProcDef &callerProc();

} // namespace gate
