#pragma once

#include "data/ProcCatalogue.h"

#include <QByteArray>
#include <QVariant>
#include <QVector>

namespace gate {

// True when bytes decode as a whole JPEG, PNG, GIF or BMP picture of at most 5 MB. A file that
// only begins like one (a "BM" header in front of a script) does not.
bool isStorableImage(const QByteArray &bytes);

// Refuses (DbError, Refused) a call whose picture or attachment inputs do not decode as images;
// installers (the UPDATE_ procedures) are not pictures and are left to their signature.
void checkImages(const data::ProcDef &def, const QVector<QVariant> &inputs);

} // namespace gate
