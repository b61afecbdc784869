#pragma once

#include <QString>
#include <vector>

namespace data {

enum class ParamType { Integer, SmallInt, Double, Date, VarChar, Char, Blob };
enum class ProcKind { Select, Execute };

struct ColumnDef
{
    const char *name;
    ParamType type;
    int size; // characters, for text; 0 otherwise
};

struct ProcDef
{
    enum Flag : unsigned {
        Writes = 1,    // a select that also writes (the login lookups record who is calling)
        SingleRow = 2, // a select that returns at most one row: runs without a prepare turn
    };
    const char *name;
    ProcKind kind;
    std::vector<ColumnDef> inputs;
    std::vector<ColumnDef> outputs;
    unsigned flags = 0;
};

// Every server procedure the client calls, with inputs and result columns in order.
const std::vector<ProcDef> &procCatalogue();

// nullptr when the name is not in the catalogue (compared without regard to case).
const ProcDef *findProc(const QString &name);

bool isText(ParamType t);

// Publishing an update and reading its signature: the staff's and the self-update's procedures.
const ProcDef &updateSignatureSel();
const ProcDef &updatePublish();

} // namespace data
