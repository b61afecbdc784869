#pragma once

#include "common/AppError.h"

#include <QList>

namespace data {

// A failed database call. message() is what the user reads: the server's own text for a
// server error, a Korean sentence for a lost connection or a refused input.
class DbError : public AppError
{
public:
    enum class Kind { Server, Connection, Input };

    DbError(const QString &message, Kind kind, QList<qint64> codes = {})
        : AppError(message), m_kind(kind), m_codes(std::move(codes))
    {}

    Kind kind() const { return m_kind; }
    // Firebird's error codes (gdscodes) in the order of the status vector.
    const QList<qint64> &codes() const { return m_codes; }
    bool hasCode(qint64 code) const { return m_codes.contains(code); }
    // A unique or primary key refused the row: e.g. the same athlete entered twice at once.
    bool isDuplicateKey() const { return hasCode(335544665) || hasCode(335544349); }

private:
    Kind m_kind;
    QList<qint64> m_codes;
};

} // namespace data
