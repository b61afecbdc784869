#pragma once

#include <QString>

// Check-digit test of a 13-digit resident registration number. Callers first require the
// trimmed text to be exactly 13 characters long. Throws ConversionError when one of the
// first thirteen characters is not a digit; a shorter text is simply invalid.
bool IsValidJumin(const QString &jumin);

// A resident registration number as lists and printed documents show it: the birth date and the
// first digit of the back part, the rest masked ("080412-3******"). A number of another form (a
// foreigner's) keeps its first seven characters; the rest is masked the same way. Empty stays empty.
QString MaskJumin(const QString &jumin);

// A resident number as the server stores and compares it: hyphens and blanks removed.
QString CleanJumin(const QString &jumin);

// The one rule the server also applies (hyphens and blanks aside): a valid 13-digit number; with
// foreignOk also a foreigner's registration number, 13 digits whose seventh is 5 to 8 (its last
// digit is not a check digit for every year of issue). Never throws.
bool IsAcceptedJumin(const QString &jumin, bool foreignOk);
