#pragma once

#include <QString>

namespace gate {

// One line to the service's standard error (the journal), resident numbers and passwords masked.
void gateLog(const QString &text);

} // namespace gate
