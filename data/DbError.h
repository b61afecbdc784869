#pragma once

#include "common/AppError.h"

#include <QList>
#include <QString>

namespace data {

// A failed database call. message() is always a Korean sentence for the user; the engine's own
// text, when there is one, is in detail() and goes to the log, never to a message box.
class DbError : public AppError
{
public:
    enum class Kind {
        Server,     // the server failed the call for a reason of its own
        Connection, // the server could not be reached, refused the login or the link broke
        Input,      // refused before the call: an overlong text, a non-number, a programming error
        Timeout,    // no answer within the deadline; the link was reset
        Conflict,   // another user kept changing the same rows; retried, still in the way
        Refused,    // the server's own checks refused the call (rights, values, a closed competition)
        NotFound,   // the row was deleted by someone else in the meantime
        Cancelled,  // the user cancelled the call; nothing of it was stored (never on the wire)
    };

    DbError(const QString &message, Kind kind, QList<qint64> codes = {}, QString detail = {})
        : AppError(message), m_kind(kind), m_codes(std::move(codes)), m_detail(std::move(detail))
    {}

    Kind kind() const { return m_kind; }
    // Firebird's error codes (gdscodes) in the order of the status vector.
    const QList<qint64> &codes() const { return m_codes; }
    bool hasCode(qint64 code) const { return m_codes.contains(code); }
    // The engine's text (for the log).
    const QString &detail() const { return m_detail; }
    // The procedure the error came from, when it came from a call.
    const QString &call() const { return m_call; }
    void setCall(const QString &call) { m_call = call; }
    // The name of the server exception the procedure raised (VORN_NOT_ALLOWED, ...), if any.
    const QString &serverException() const { return m_exception; }
    // The server's checks refused a value the user typed (or the login's key taken): the user
    // mends it in the window, which keeps what was typed.
    bool isValueRefusal() const
    {
        return m_kind == Kind::Refused && (m_exception == QLatin1String("VORN_INVALID") ||
                                           m_exception == QLatin1String("VORN_DUPLICATE"));
    }
    void setServerException(const QString &name) { m_exception = name; }
    // No answer came (the deadline passed or the link broke): a write may have been stored.
    bool isOutcomeUnknown() const { return m_kind == Kind::Timeout || m_kind == Kind::Connection; }
    // The constraint a unique or foreign key error names, if any.
    const QString &constraint() const { return m_constraint; }
    void setConstraint(const QString &name) { m_constraint = name; }

    // A unique or primary key refused the row: e.g. the same athlete entered twice at once.
    bool isDuplicateKey() const { return hasCode(335544665) || hasCode(335544349); }
    // A foreign key refused the row or its removal.
    bool isForeignKey() const { return hasCode(335544466); }

private:
    Kind m_kind;
    QList<qint64> m_codes;
    QString m_detail;
    QString m_call;
    QString m_exception;
    QString m_constraint;
};

} // namespace data
