#pragma once

#include <QString>

class VornApplication;

// The start-up sequence: demo database when needed, window classes, the modal login, then the
// data module and the main window, and the message loop until the main window closes.
// Returns the program's exit code; 0 when the login was cancelled. The program file decides
// the folder and version the login window records (the running program when empty).
int RunApplication(VornApplication &app, const QString &programFile = {});
