#include "common/EntryKey.h"

QString EntryGuid(const QDateTime &at)
{
    return at.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}
