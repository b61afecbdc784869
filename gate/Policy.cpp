/*
 * Maps a procedure name and the session's caller kind to the definition it runs and the audience
 * allowed to call it. The name is upper-cased, then matched in a fixed order: public reads, login
 * lookups and the sign-up, the resident-number exists check, then either the staff catalogue or
 * the clubs' catalogue depending on the caller. The service consults the returned Access before
 * any database work, and a null def means refusal.
 */
#include "gate/Policy.h"

#include "data/DeskCatalogue.h"

#include <QSet>

namespace gate {

namespace {

// Exact, case-sensitive comparison; accessFor passes the already upper-cased name.
bool in(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

} // namespace

Access accessFor(const QString &rawName, char callerKind)
{
    const QString name = rawName.toUpper();
    Access a;
    const bool staff = callerKind == 'S';
    const bool club = callerKind == 'D' || callerKind == 'C';

    // What anybody may read: nothing in it belongs to a club.
    if (in(name, {"COMPETITIONS_SEL_SHOW", "APPLIED_KIND_SEL", "APPLIED_KIND_LOOKUP", "APPLIED_KIND_SELPRICE",
                  "ATHLETE_WEIGHT_SEL", "ATHLETE_WEIGHT_LOOKUP", "SCHOOL_MEMBER_SEL", "VERSION_MANAGER_SEL",
                  "UPDATE_FILE_SEL", "ASSOCIATION_INFO_SEL"})) {
        // findProc may return null for a name missing from the clubs' catalogue, and the result
        // then reads as unknown.
        a.def = data::findProc(name);
        a.who = Access::Public;
        return a;
    }
    if (name == QLatin1String("UPDATE_FILE_SIGNATURE_SEL")) {
        a.def = &data::updateSignatureSel();
        a.who = Access::Public;
        return a;
    }
    if (in(name, {"REGISTED_DIRECTOR_SEL_SEARCH2", "REGISTED_DIRECTOR_SEL_SEARCH",
                  "REGISTED_CENTER_SEL_SEARCH", "REGISTED_CENTER_SEL_SEARCHALL", "REGISTED_DIRECTOR_INS"})) {
        a.def = data::findProc(name);
        a.who = Access::Login;
        return a;
    }
    // With a club caller it is a Club call; with anyone else, staff included, it is Public but
    // flagged as a sign-up lookup, so the service takes the address's turn and counts it against
    // that address.
    if (name == QLatin1String("REGISTED_DIRECTOR_EXEISTS")) {
        a.def = data::findProc(name);
        a.existsLookup = true;
        // Before a session it is the sign-up's check and costs like a failed login.
        a.who = club ? Access::Club : Access::Public;
        a.signUpLookup = !club;
        return a;
    }
    if (staff) {
        if (name == QLatin1String("UPDATE_PUBLISH")) {
            a.def = &data::updatePublish();
            a.who = Access::Staff;
            return a;
        }
        // Staff reach only the desk catalogue and UPDATE_PUBLISH; a clubs' catalogue name falls
        // through to an unknown Access.
        for (const data::ProcDef &d : desk::deskCatalogue()) {
            if (name == QLatin1String(d.name)) {
                a.def = &d;
                a.who = Access::Staff;
                return a;
            }
        }
        return a;
    }
    // Everything else of the clubs' catalogue needs a club's session; the sign-up's picture row
    // is stored in the sign-up's own unit.
    if (const data::ProcDef *d = data::findProc(name)) {
        a.def = d;
        a.who = Access::Club;
        a.existsLookup = in(name, {"SP_GET_ATHLETE_EXIST", "SP_GET_ATHLETE2_EXIST"});
    }
    return a;
}

const data::ProcDef &callerProc()
{
    static const data::ProcDef def{"VORN_CALLER",
                                   data::ProcKind::Select,
                                   {},
                                   {{"CALLER_KIND", data::ParamType::Char, 1},
                                    {"CALLER_ID", data::ParamType::Integer, 0},
                                    {"REG_YEAR", data::ParamType::Integer, 0}},
                                   data::ProcDef::SingleRow};
    return def;
}

} // namespace gate
