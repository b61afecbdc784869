#pragma once

#include "data/ConnectionSettings.h"
#include "data/DbError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <firebird/Interface.h>

// What Firebird's status vectors say, and their meaning for the program.
namespace data::fb {

// What the status vector says, read on the thread that caught it.
struct Failure
{
    QList<qint64> codes;
    QStringList strings; // string arguments, in order
    QString text;        // the engine's formatted text
    QString exception;   // VORN_... when one of our procedures raised it
    QString exceptionText;
    QString constraint;
};

Failure readStatus(Firebird::IStatus *status);

// A code of a lost or refused link.
bool saysLinkLost(const Failure &f);
// A code of a lock or update conflict.
bool saysConflict(const Failure &f);
// Another user's change in the way, in every wording the engine has for it.
bool isConflict(const Failure &f);

// The engine's failure as a DbError with a Korean message; the engine's text stays in detail().
DbError translate(const Failure &f, const ConnectionSettings &s);

// Whether the status's trace ("At procedure 'X' line: ...") passes through procedure name;
// a status without a trace is taken as the call's own.
bool raisedWithin(const Failure &f, const QString &name);

} // namespace data::fb
