#pragma once

#include <QDateTime>
#include <QString>

// The 17-character key "yyyymmddhhnnsszzz" made from the local clock when a record is
// first created (A_GUID of entries, GUID_NO of officials).
QString EntryGuid(const QDateTime &at = QDateTime::currentDateTime());
