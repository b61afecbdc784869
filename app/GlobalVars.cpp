/*
 * Resets the session values to their starting state and turns the current login into the lookup
 * the data layer sends.
 */
#include "app/GlobalVars.h"

#include "data/Connection.h"

void GlobalVars::resetForTests()
{
    LoginMode = 0;
    AppFolder.clear();
    AppVersion.clear();
    LoginName.clear();
    LoginBirth.clear();
    RegYear = 0;
    DirectorName.clear();
    DirectorJumin.clear();
    DirectorId = 0;
    DirectorApproved = 0;
    CenterId = 0;
    CenterName.clear();
    CenterOwner.clear();
    CenterColumns.clear();
    CenterRows.clear();
    CurCompetId = 0;
    CurCompetName.clear();
    CurCompetStatus = 0;
    CurSchoolId = 0;
    CurAssignDirectorId = 0;
}

data::Binding GlobalVars::SessionBinding()
{
    // Mode 0 binds an official by registration year, director name and resident number; modes 1
    // and 2 bind a dojang by login name and birth. An empty name gives a default Binding, as
    // before any login.
    if (LoginMode == 0)
        return DirectorName.isEmpty() ? data::Binding{}
                                      : data::Binding::official(RegYear, DirectorName, DirectorJumin);
    return LoginName.isEmpty() ? data::Binding{} : data::Binding::center(LoginName, LoginBirth);
}
