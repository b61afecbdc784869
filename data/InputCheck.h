#pragma once

#include "data/ProcCatalogue.h"

#include <QVariant>
#include <QVector>

namespace data {

// Checks a call's inputs against the catalogue without touching the database and returns them
// in the catalogue's types: DbError(Kind::Input) naming the field for an overlong text, a number
// out of range or a value that is not one.
QVector<QVariant> checkedInputs(const ProcDef &def, const QVector<QVariant> &inputs);

} // namespace data
