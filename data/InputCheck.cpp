/*
 * Validates a procedure call's inputs against its catalogue definition before anything is sent,
 * converting each to the catalogue's type. Problems are thrown as DbError with Kind::Input, with
 * the field name leading the message. The result has one entry per catalogue input. Missing or
 * null inputs stay as invalid QVariants, and inputs beyond the catalogue's count are dropped.
 */
#include "data/InputCheck.h"

#include "data/DbError.h"

#include <QDate>

namespace data {

namespace {

// Characters as the server counts them (UTF-8 code points), not UTF-16 units.
int charCount(const QString &s)
{
    // toUcs4 yields one element per code point, so a character outside the BMP counts once even
    // though it takes two QChars.
    return int(s.toUcs4().size());
}

} // namespace

QVector<QVariant> checkedInputs(const ProcDef &def, const QVector<QVariant> &inputs)
{
    QVector<QVariant> out(int(def.inputs.size()));
    for (std::size_t i = 0; i < def.inputs.size(); ++i) {
        const ColumnDef &c = def.inputs[i];
        const QVariant v = int(i) < inputs.size() ? inputs[int(i)] : QVariant();
        // Null inputs are not checked and leave their slot invalid, which is then sent as null.
        if (!v.isValid() || v.isNull())
            continue;
        const QString field = QLatin1String(c.name);
        bool ok = true;
        switch (c.type) {
        case ParamType::Integer:
        case ParamType::SmallInt: {
            // A value that does not convert leaves ok false. The range test is then skipped and
            // the generic error below is thrown.
            const qlonglong x = v.toLongLong(&ok);
            // SmallInt allows the 16-bit range and Integer the 32-bit range. For example, 40000
            // passes for Integer but throws for SmallInt.
            const qlonglong lo = c.type == ParamType::SmallInt ? -32768 : -2147483648LL;
            const qlonglong hi = c.type == ParamType::SmallInt ? 32767 : 2147483647LL;
            if (ok && (x < lo || x > hi))
                throw DbError(QStringLiteral("%1: 값이 허용 범위를 벗어났습니다.").arg(field),
                              DbError::Kind::Input);
            out[int(i)] = int(x);
            break;
        }
        case ParamType::Double:
            out[int(i)] = v.toDouble(&ok);
            break;
        case ParamType::Date:
            out[int(i)] = v.toDate();
            // A value that is not a date converts to an invalid QDate, which is rejected below.
            ok = out[int(i)].toDate().isValid();
            break;
        case ParamType::VarChar:
        case ParamType::Char: {
            const QString s = v.toString();
            // The limit is c.size characters. For a column of size 10, an 11-character text
            // throws, and the message reports the 11.
            if (charCount(s) > c.size)
                throw DbError(QStringLiteral("%1: 최대 %2자까지 입력할 수 있습니다. (입력한 글자 수: %3)")
                                  .arg(field)
                                  .arg(c.size)
                                  .arg(charCount(s)),
                              DbError::Kind::Input);
            out[int(i)] = s;
            break;
        }
        case ParamType::Blob:
            out[int(i)] = v.toByteArray();
            break;
        }
        // One message covers every failed conversion and quotes the value as it was given.
        if (!ok)
            throw DbError(QStringLiteral("%1: 올바른 값이 아닙니다. (%2)").arg(field, v.toString()),
                          DbError::Kind::Input);
    }
    return out;
}

} // namespace data
