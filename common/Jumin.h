#pragma once

#include <QString>

// Check-digit test of a 13-digit resident registration number. Callers first require the
// trimmed text to be exactly 13 characters long. Throws ConversionError when one of the
// first thirteen characters is not a digit; a shorter text is simply invalid.
bool IsValidJumin(const QString &jumin);
