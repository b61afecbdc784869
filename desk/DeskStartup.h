#pragma once

#include "data/ConnectionSettings.h"

#include <optional>

class VornApplication;
class QWidget;
namespace data {
class Connection;
}

// The desk's command line (--help, --version, --log FILE), read before the application object
// exists; the exit code when the program is to end at once.
std::optional<int> HandleDeskCommandLine(int argc, char *argv[]);

// Where the desk connects: the association's service named in the desk's own files ([Server]
// Address and Certificate of /etc/xdg/vorn/vorn-desk.conf under the user's
// ~/.config/vorn/vorn-desk.conf). Staff log in with their own accounts; no file holds a password.
data::ConnectionSettings DeskConnectionSettings();

// Logs a staff member in on the connection; a refusal is told on parent and returns false.
bool DeskStaffLogin(data::Connection &connection, const QString &name, const QString &password,
                    QWidget *parent);

// Asks for the staff login, shows the main window and runs until it closes; settings that name
// no service are told in Korean and end the program with 1.
int RunDesk(VornApplication &app);
