#pragma once

#include <QString>

// The version stamped into a program file at build time, as "%d.%d.%d.%d";
// empty text for a file that carries none (or cannot be read).
QString GetFileVersionText(const QString &fileName);
