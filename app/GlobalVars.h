#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace data {
struct Binding;
}

// The process-wide session values: set by the login (or sign-up) and by the entry lists as
// their focus moves; read by every window. Never cleared while the program runs.
namespace GlobalVars {

inline int LoginMode = 0; // 0 official (sparring), 1 dojang pumsae, 2 dojang sparring
inline QString AppFolder; // ends with the path separator
inline QString AppVersion;
inline QString LoginName;
inline QString LoginBirth;
inline int RegYear = 0;
inline QString DirectorName;
inline QString DirectorJumin;
inline int DirectorId = 0;
inline int DirectorApproved = 0;
inline int CenterId = 0;
inline QString CenterName;
inline QString CenterOwner;
// The dojang's record as the login found it (the login lookup's columns and rows), so the lists
// need not run the login again; empty when no login window found it.
inline QStringList CenterColumns;
inline QList<QVariantList> CenterRows;
inline int CurCompetId = 0;
inline QString CurCompetName;
inline int CurCompetStatus = 0;
inline int CurSchoolId = 0;
inline int CurAssignDirectorId = 0;

// Back to the starting values; only tests use it between cases.
void resetForTests();

// The login lookup that tells the server who is working, from the session: an official by
// year, name and resident number, a dojang by its head's name and password.
data::Binding SessionBinding();

} // namespace GlobalVars
