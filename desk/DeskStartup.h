#pragma once

#include "data/ConnectionSettings.h"

#include <optional>

class VornApplication;

// The desk's command line (--help, --version, --log FILE), read before the application object
// exists; the exit code when the program is to end at once.
std::optional<int> HandleDeskCommandLine(int argc, char *argv[]);

// Where the desk connects: the [Database] settings of the desk's own files (system-wide
// /etc/xdg/vorn/vorn-desk.conf under the user's ~/.config/vorn/vorn-desk.conf), as the staff
// login VORN_STAFF unless User names another. There is no built-in password.
data::ConnectionSettings DeskConnectionSettings();

// Connects, shows the main window and runs until it closes; a connection that cannot be made
// is told in Korean and ends the program with 1.
int RunDesk(VornApplication &app);
