#pragma once

#include <QIcon>
#include <QString>

#include <optional>

class VornApplication;

// The program's command line, read before the application object exists (so that --help and
// --version need no display): answers --help and --version on standard output and returns the
// exit code; reports a wrong command line on standard error and returns 2; otherwise applies
// the options (--log FILE) and returns nothing, and the program starts. Qt's own options
// (-platform, -style, ...) pass through to the application object.
std::optional<int> HandleCommandLine(int argc, char *argv[]);
// The same for any of the project's programs: `program` is its command's name, `description`
// heads the help text.
std::optional<int> HandleProgramCommandLine(int argc, char *argv[], const QString &program,
                                            const QString &description);

// The program's icon in the usual sizes (window icon, task bar).
QIcon ApplicationIcon();

// SIGTERM and SIGINT end the program normally, from its event loop. CatchTerminationSignals() is
// called first thing in main(): a signal that comes before the event loop runs waits for it.
// InstallTerminationHandler() lets the loop act on it (and catches the signals when main() did
// not): every link closes at once and the loop ends.
void CatchTerminationSignals();
void InstallTerminationHandler(VornApplication &app);

// The start-up sequence: demo database when needed, window classes, the modal login, then the
// data module and the main window, and the message loop until the main window closes.
// Returns the program's exit code; 0 when the login was cancelled. The program file decides
// the folder and version the login window records (the running program when empty).
int RunApplication(VornApplication &app, const QString &programFile = {});
