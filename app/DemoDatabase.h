#pragma once

#include "data/ConnectionSettings.h"

#include <QString>

// The embedded demo database: created on first start when no server is configured, so a
// fresh machine can log in with the demo accounts.
namespace DemoDatabase {

// The folder holding create-db.sh: next to the program ("../server" or
// "../share/vorn-online/server"), else the source tree the program was built from.
// Empty when none is found.
QString FindServerDir();

// Nothing to do for a server connection or an existing file. Otherwise creates the file with
// the demo data; on failure returns false and a Korean message in *error.
bool EnsureDemoDatabase(const data::ConnectionSettings &settings, QString *error,
                        const QString &serverDir = FindServerDir());

} // namespace DemoDatabase
