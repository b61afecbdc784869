#pragma once

#include <QString>

// An entry-fee total as shown to the user: whole won with thousands separators and "원".
QString FeeText(double won);

// The same number without the unit ("#,0").
QString GroupedNumber(double value);
