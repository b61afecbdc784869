/*
 * Converts catalogue values, rows and failures to and from the gate protocol's messages. put and
 * take each handle one value. On the way out, the catalogue type chooses which field of the
 * message is set; on the way in, the field the message carries decides the QVariant. putRow and
 * takeRow apply these column by column. putFailure and takeFailure map a DbError to a Failure and
 * back, and failed tells whether a Failure holds one.
 */
#include "data/GateWire.h"

#include <QDate>

namespace data::wire {

namespace v1 = vorn::gate::v1;

void put(v1::Value *out, const QVariant &v, ParamType type)
{
    // An invalid or null QVariant is sent as null whatever the column type, so take reads it back
    // as an invalid QVariant.
    if (!v.isValid() || v.isNull()) {
        out->set_null(true);
        return;
    }
    switch (type) {
    case ParamType::Integer:
    case ParamType::SmallInt:
        out->set_integer(v.toLongLong());
        break;
    case ParamType::Double:
        out->set_real(v.toDouble());
        break;
    case ParamType::Date:
        // Dates travel as Julian day numbers, so no time zone or format is involved.
        out->set_julian_day(v.toDate().toJulianDay());
        break;
    case ParamType::VarChar:
    case ParamType::Char: {
        // Text is sent as UTF-8 bytes with an explicit length, so embedded zero bytes are kept.
        const QByteArray utf8 = v.toString().toUtf8();
        out->set_text(utf8.constData(), std::size_t(utf8.size()));
        break;
    }
    case ParamType::Blob: {
        const QByteArray bytes = v.toByteArray();
        out->set_blob(bytes.constData(), std::size_t(bytes.size()));
        break;
    }
    }
}

QVariant take(const v1::Value &v, ParamType type)
{
    // The result is chosen by the field the message actually carries. The column type only picks
    // the numeric form of an integer: 5 reads as double 5.0 for Double, int 5 for Integer or
    // SmallInt, and qlonglong 5 for any other type.
    switch (v.kind_case()) {
    case v1::Value::kInteger:
        if (type == ParamType::Double)
            return double(v.integer());
        return type == ParamType::Integer || type == ParamType::SmallInt ? QVariant(int(v.integer()))
                                                                         : QVariant(qlonglong(v.integer()));
    case v1::Value::kReal:
        return v.real();
    case v1::Value::kText:
        return QString::fromUtf8(v.text().data(), qsizetype(v.text().size()));
    case v1::Value::kBlob:
        return QByteArray(v.blob().data(), qsizetype(v.blob().size()));
    case v1::Value::kJulianDay:
        return QDate::fromJulianDay(v.julian_day());
    case v1::Value::kNull:
    case v1::Value::KIND_NOT_SET:
        break;
    }
    return {};
}

void putRow(v1::Row *out, const QVector<QVariant> &row, const std::vector<ColumnDef> &columns)
{
    // Values past the end of the column list are sent as VarChar, which means as text.
    for (int i = 0; i < row.size(); ++i)
        put(out->add_values(), row[i],
            std::size_t(i) < columns.size() ? columns[std::size_t(i)].type : ParamType::VarChar);
}

QVector<QVariant> takeRow(const v1::Row &row, const std::vector<ColumnDef> &columns)
{
    QVector<QVariant> out;
    out.reserve(row.values_size());
    for (int i = 0; i < row.values_size(); ++i)
        out << take(row.values(i),
                    std::size_t(i) < columns.size() ? columns[std::size_t(i)].type : ParamType::VarChar);
    return out;
}

void putFailure(v1::Failure *out, const DbError &e)
{
    // Wire kinds are DbError's kinds shifted up by one, and takeFailure shifts them back down. For
    // example, DbError kind 2 goes out as 3.
    out->set_kind(v1::Failure::Kind(int(e.kind()) + 1));
    const QByteArray message = e.message().toUtf8();
    out->set_message(message.constData(), std::size_t(message.size()));
    for (qint64 c : e.codes())
        out->add_codes(c);
    out->set_exception(e.serverException().toStdString());
    out->set_constraint(e.constraint().toStdString());
}

bool failed(const v1::Failure &f)
{
    return f.kind() != v1::Failure::NONE;
}

DbError takeFailure(const v1::Failure &f)
{
    QList<qint64> codes;
    for (qint64 c : f.codes())
        codes << c;
    // The clamp keeps any wire kind inside DbError's range from 0 to NotFound. A wire 0 reads as
    // kind 0, and anything above NotFound plus one reads as NotFound.
    const int kind = std::clamp(int(f.kind()) - 1, 0, int(DbError::Kind::NotFound));
    DbError e(QString::fromStdString(f.message()), DbError::Kind(kind), codes);
    e.setServerException(QString::fromStdString(f.exception()));
    e.setConstraint(QString::fromStdString(f.constraint()));
    return e;
}

} // namespace data::wire
