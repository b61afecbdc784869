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
    const char *name;
    ProcKind kind;
    std::vector<ColumnDef> inputs;
    std::vector<ColumnDef> outputs;
};

// Every server procedure the client calls, with inputs and result columns in order.
const std::vector<ProcDef> &procCatalogue();

// nullptr when the name is not in the catalogue (compared without regard to case).
const ProcDef *findProc(const QString &name);

bool isText(ParamType t);

} // namespace data
