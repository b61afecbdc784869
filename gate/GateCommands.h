#pragma once

#include <QStringList>

namespace gate {

// The program's command line (see main.cpp); returns the exit code.
int runCommandLine(const QStringList &arguments);

} // namespace gate
