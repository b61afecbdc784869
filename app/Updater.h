#pragma once

#include <QString>

namespace data {
class StoredProc;
}

// The self-update at login: compares the published version with the program's own,
// fetches the installer, verifies it and starts it.
namespace Updater {

// Program identifier of this client in the version table.
constexpr int kProgramId = 1;

// True when `server` is newer than `local`. Dotted numbers compare number by number; a text
// that is not dotted numbers falls back to plain text order. An empty local version counts
// as older than any published one.
bool IsNewer(const QString &server, const QString &local);

// Runs VERSION_MANAGER_SEL (program 1) on the given component; returns the published version
// text, or empty text when nothing is published.
QString GetServerVersion(data::StoredProc &versionManagerSel);

} // namespace Updater
