/*
 * Holds a fixed table of the procedures the service itself calls (session storage, per-address
 * failure counts, staff accounts and login guards) and looks one up by exact name. Each entry
 * gives the name, whether it selects rows or only executes, its typed inputs with their sizes, its
 * typed outputs and flags such as single-row or writes. The table is built once on first use and
 * lives for the rest of the program, so the references handed out stay valid.
 */
#include "gate/GateProcs.h"

#include "data/DbError.h"

#include <vector>

namespace gate {

namespace {

using data::ParamType;
using data::ProcDef;
using data::ProcKind;

// A function-local static, so it is built once and initialised thread-safely; entries are scanned
// in order, and the first one with a given name wins.
const std::vector<ProcDef> &procs()
{
    // A size of 0 goes with non-text types, while VarChar and Char carry their declared length,
    // e.g. 64 characters for the hex SHA-256 token hash.
    static const std::vector<ProcDef> all = {
        {"GATE_SESSION_OPEN",
         ProcKind::Execute,
         {{"TOKEN_HASH", ParamType::VarChar, 64},
          {"CALLER_KIND", ParamType::Char, 1},
          {"CALLER_ID", ParamType::Integer, 0},
          {"REG_YEAR", ParamType::Integer, 0},
          {"ADDRESS", ParamType::VarChar, 64},
          {"MAX_PER_ADDRESS", ParamType::Integer, 0},
          {"IDLE_MINUTES", ParamType::Integer, 0}},
         {}},
        {"GATE_SESSION_GET",
         ProcKind::Select,
         {{"TOKEN_HASH", ParamType::VarChar, 64}, {"IDLE_MINUTES", ParamType::Integer, 0}},
         {{"CALLER_KIND", ParamType::Char, 1},
          {"CALLER_ID", ParamType::Integer, 0},
          {"REG_YEAR", ParamType::Integer, 0}},
         ProcDef::Writes | ProcDef::SingleRow},
        {"GATE_SESSION_END", ProcKind::Execute, {{"TOKEN_HASH", ParamType::VarChar, 64}}, {}},
        {"GATE_SET_CALLER",
         ProcKind::Execute,
         {{"CALLER_KIND", ParamType::Char, 1},
          {"CALLER_ID", ParamType::Integer, 0},
          {"REG_YEAR", ParamType::Integer, 0}},
         {}},
        {"GATE_ADDR_FAILED", ProcKind::Execute, {{"ADDRESS", ParamType::VarChar, 64}}, {}},
        {"GATE_ADDR_FAILURES",
         ProcKind::Select,
         {{"ADDRESS", ParamType::VarChar, 64}, {"MINUTES", ParamType::Integer, 0}},
         {{"N", ParamType::Integer, 0}},
         ProcDef::SingleRow},
        {"VORN_LOGIN_PURGE",
         ProcKind::Select,
         {},
         {{"PURGED", ParamType::Integer, 0}},
         ProcDef::SingleRow | ProcDef::Writes},
        {"GATE_STAFF_SET",
         ProcKind::Execute,
         {{"NAME", ParamType::VarChar, 30}, {"PW_HASH", ParamType::VarChar, 128}},
         {}},
        {"GATE_STAFF_DISABLE", ProcKind::Execute, {{"NAME", ParamType::VarChar, 30}}, {}},
        {"GATE_STAFF_SEL",
         ProcKind::Select,
         {{"NAME", ParamType::VarChar, 30}},
         {{"ID", ParamType::Integer, 0},
          {"PW_HASH", ParamType::VarChar, 128},
          {"DISABLED", ParamType::SmallInt, 0}},
         ProcDef::SingleRow},
        {"GATE_STAFF_LIST",
         ProcKind::Select,
         {},
         {{"ID", ParamType::Integer, 0},
          {"NAME", ParamType::VarChar, 30},
          {"DISABLED", ParamType::SmallInt, 0},
          {"CREATED", ParamType::Date, 0}}},
        {"VORN_LOGIN_GUARD",
         ProcKind::Execute,
         {{"LOGIN_KIND", ParamType::Char, 1}, {"LOGIN_NAME", ParamType::VarChar, 30}},
         {}},
        {"VORN_LOGIN_RESULT",
         ProcKind::Execute,
         {{"LOGIN_KIND", ParamType::Char, 1},
          {"LOGIN_NAME", ParamType::VarChar, 30},
          {"FOUND", ParamType::Integer, 0}},
         {}},
    };
    return all;
}

} // namespace

// Linear, case-sensitive scan with qstrcmp; an unknown name throws an Input-kind DbError rather
// than returning anything, so callers never receive a dangling or null reference.
const ProcDef &gateProc(const char *name)
{
    for (const ProcDef &d : procs())
        if (qstrcmp(d.name, name) == 0)
            return d;
    throw data::DbError(QStringLiteral("unknown service procedure %1").arg(QLatin1String(name)),
                        data::DbError::Kind::Input);
}

} // namespace gate
