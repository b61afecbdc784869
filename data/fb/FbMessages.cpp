/*
 * Converts between catalogue column definitions, Firebird message buffers and Qt values. The
 * catalogue helpers turn a ProcDef into SQL fragments and into message metadata built without a
 * server round trip. fillInputs writes a QVariant list into an input buffer laid out by that
 * metadata, creating blobs in the caller's transaction. readRow decodes one fetched buffer back
 * into QVariants and reads blob contents in the same transaction. Both select each field's case by
 * its SQL type with the nullable bit cleared and reach the field through the offsets that the
 * metadata reports.
 */
#include "data/fb/FbMessages.h"

#include "data/DbError.h"
#include "data/fb/FbClient.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstring>

#include <ibase.h>

using namespace Firebird;

namespace data::fb {

namespace {

void putBytes(unsigned char *dst, const void *src, std::size_t n)
{
    // Copies through memcpy, so buffer offsets need no particular alignment for the type written.
    std::memcpy(dst, src, n);
}

} // namespace

// SQL type of a catalogue column, as we send and receive it (always nullable).
unsigned sqlType(ParamType t)
{
    // Char maps to SQL_VARYING as well, so fixed-length text is sent and received like variable
    // text.
    switch (t) {
    case ParamType::Integer:
        return SQL_LONG;
    case ParamType::SmallInt:
        return SQL_SHORT;
    case ParamType::Double:
        return SQL_DOUBLE;
    case ParamType::Date:
        return SQL_TYPE_DATE;
    case ParamType::VarChar:
    case ParamType::Char:
        return SQL_VARYING;
    case ParamType::Blob:
        return SQL_BLOB;
    }
    // Reached only for a value outside the listed enumerators.
    return SQL_VARYING;
}

QString sqlTypeName(const ColumnDef &c)
{
    switch (c.type) {
    case ParamType::Integer:
        return QStringLiteral("INTEGER");
    case ParamType::SmallInt:
        return QStringLiteral("SMALLINT");
    case ParamType::Double:
        return QStringLiteral("DOUBLE PRECISION");
    case ParamType::Date:
        return QStringLiteral("DATE");
    case ParamType::VarChar:
    case ParamType::Char:
        // A size below 1 becomes 1, so a size of 0 gives "VARCHAR(1)".
        return QStringLiteral("VARCHAR(%1)").arg(std::max(1, c.size));
    case ParamType::Blob:
        return QStringLiteral("BLOB SUB_TYPE 0");
    }
    return QStringLiteral("VARCHAR(1)");
}

QString selectList(const ProcDef &def)
{
    QStringList cols;
    // Column names are joined in catalogue order, e.g. "ID, A_IDX".
    for (const ColumnDef &c : def.outputs)
        cols << QLatin1String(c.name);
    return cols.join(QStringLiteral(", "));
}

QString argList(const ProcDef &def)
{
    if (def.inputs.empty())
        return {};
    // Three inputs give "(?, ?, ?)"; with no inputs the result is empty and the name stands alone.
    QStringList marks;
    for (std::size_t i = 0; i < def.inputs.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("(%1)").arg(marks.join(QStringLiteral(", ")));
}

// A message layout built from the catalogue, so a one-row select needs no prepare turn.
IMessageMetadata *layout(const std::vector<ColumnDef> &cols)
{
    Status st;
    // The builder is released on both the success and the error path; the caller owns the returned
    // metadata.
    IMetadataBuilder *b = master()->getMetadataBuilder(&st, unsigned(cols.size()));
    try {
        for (unsigned i = 0; i < cols.size(); ++i) {
            const ColumnDef &c = cols[i];
            // The low bit marks the field as nullable, so every column has a null indicator.
            b->setType(&st, i, sqlType(c.type) | 1u);
            if (isText(c.type)) {
                b->setCharSet(&st, i, 4); // UTF8
                // A UTF-8 character takes up to four bytes, so a 10-character column gets 40 bytes
                // of room.
                b->setLength(&st, i, unsigned(std::max(1, c.size)) * 4);
            } else if (c.type == ParamType::Blob) {
                b->setSubType(&st, i, 0);
                b->setLength(&st, i, sizeof(ISC_QUAD));
            } else if (c.type == ParamType::Integer) {
                b->setLength(&st, i, sizeof(ISC_LONG));
            } else if (c.type == ParamType::SmallInt) {
                b->setLength(&st, i, sizeof(ISC_SHORT));
            } else if (c.type == ParamType::Double) {
                b->setLength(&st, i, sizeof(double));
            } else if (c.type == ParamType::Date) {
                b->setLength(&st, i, sizeof(ISC_DATE));
            }
        }
        IMessageMetadata *m = b->getMetadata(&st);
        b->release();
        return m;
    } catch (...) {
        b->release();
        throw;
    }
}

QByteArray readBlob(IAttachment *att, ITransaction *tra, ISC_QUAD id)
{
    Status st;
    IBlob *blob = att->openBlob(&st, tra, &id, 0, nullptr);
    QByteArray out;
    // The largest segment the wire carries: fewer round trips per picture.
    std::vector<char> chunk(65535);
    try {
        for (;;) {
            unsigned got = 0;
            // Partial segments are appended as well; the loop ends only when no data remains.
            const int rc = blob->getSegment(&st, unsigned(chunk.size()), chunk.data(), &got);
            if (rc == IStatus::RESULT_NO_DATA)
                break;
            out.append(chunk.data(), qsizetype(got));
        }
        blob->close(&st);
    } catch (...) {
        blob->release();
        throw;
    }
    return out;
}

ISC_QUAD writeBlob(IAttachment *att, ITransaction *tra, const QByteArray &bytes)
{
    Status st;
    ISC_QUAD id;
    IBlob *blob = att->createBlob(&st, tra, &id, 0, nullptr);
    try {
        // A segment length must fit in an unsigned short, so 150000 bytes go out as 65535, 65535
        // and 18930; an empty array writes no segment and yields an empty blob.
        const qsizetype step = 65535;
        for (qsizetype pos = 0; pos < bytes.size(); pos += step) {
            const qsizetype n = std::min(step, bytes.size() - pos);
            blob->putSegment(&st, unsigned(n), bytes.constData() + pos);
        }
        blob->close(&st);
    } catch (...) {
        blob->release();
        throw;
    }
    return id;
}

void fillInputs(IAttachment *att, IMessageMetadata *meta, ITransaction *tra, const QVector<QVariant> &values,
                std::vector<unsigned char> &buf)
{
    Status st;
    IUtil *util = master()->getUtilInterface();
    // The buffer is zeroed for the whole message length before any field is written.
    buf.assign(meta->getMessageLength(&st), 0);
    const unsigned n = meta->getCount(&st);
    for (unsigned i = 0; i < n; ++i) {
        // Values missing from the end of the list are sent as NULL, e.g. two values for three
        // inputs leave the third NULL.
        const QVariant &v = i < unsigned(values.size()) ? values[int(i)] : QVariant();
        unsigned char *at = buf.data() + meta->getOffset(&st, i);
        // An invalid or null variant sets the indicator to -1 and the field's data bytes stay
        // zero.
        short nul = (!v.isValid() || v.isNull()) ? -1 : 0;
        putBytes(buf.data() + meta->getNullOffset(&st, i), &nul, sizeof nul);
        if (nul)
            continue;
        switch (meta->getType(&st, i) & ~1u) {
        case SQL_SHORT: {
            const qint16 x = qint16(v.toInt());
            putBytes(at, &x, sizeof x);
            break;
        }
        case SQL_LONG: {
            const qint32 x = v.toInt();
            putBytes(at, &x, sizeof x);
            break;
        }
        case SQL_INT64: {
            const qint64 x = v.toLongLong();
            putBytes(at, &x, sizeof x);
            break;
        }
        case SQL_DOUBLE: {
            const double x = v.toDouble();
            putBytes(at, &x, sizeof x);
            break;
        }
        case SQL_FLOAT: {
            const float x = float(v.toDouble());
            putBytes(at, &x, sizeof x);
            break;
        }
        case SQL_TYPE_DATE: {
            const QDate d = v.toDate();
            const ISC_DATE x = util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
            putBytes(at, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime t = v.toDateTime();
            ISC_TIMESTAMP x;
            x.timestamp_date = util->encodeDate(unsigned(t.date().year()), unsigned(t.date().month()),
                                                unsigned(t.date().day()));
            x.timestamp_time = util->encodeTime(unsigned(t.time().hour()), unsigned(t.time().minute()),
                                                unsigned(t.time().second()), unsigned(t.time().msec() * 10));
            putBytes(at, &x, sizeof x);
            break;
        }
        case SQL_VARYING: {
            const QByteArray u = v.toString().toUtf8();
            const unsigned room = meta->getLength(&st, i);
            // room is the field's byte length from the metadata, so the check counts UTF-8 bytes
            // and not characters; text that is too long throws an Input error and nothing is cut.
            if (unsigned(u.size()) > room)
                throw DbError(
                    QStringLiteral("입력값이 너무 깁니다: %1").arg(QString::fromUtf8(meta->getField(&st, i))),
                    DbError::Kind::Input);
            const ISC_USHORT len = ISC_USHORT(u.size());
            putBytes(at, &len, sizeof len);
            putBytes(at + sizeof len, u.constData(), std::size_t(u.size()));
            break;
        }
        case SQL_BLOB: {
            // The blob is created in the same transaction as the statement, and only its id goes
            // into the message.
            const ISC_QUAD id = writeBlob(att, tra, v.toByteArray());
            putBytes(at, &id, sizeof id);
            break;
        }
        default:
            // Any other SQL type throws an Input error that names the field.
            throw DbError(QStringLiteral("지원하지 않는 입력 형식입니다: %1")
                              .arg(QString::fromUtf8(meta->getField(&st, i))),
                          DbError::Kind::Input);
        }
    }
}

QVector<QVariant> readRow(IAttachment *att, IMessageMetadata *meta, ITransaction *tra,
                          const unsigned char *buf)
{
    Status st;
    IUtil *util = master()->getUtilInterface();
    const unsigned n = meta->getCount(&st);
    QVector<QVariant> row;
    row.resize(qsizetype(n));
    for (unsigned i = 0; i < n; ++i) {
        short nul;
        std::memcpy(&nul, buf + meta->getNullOffset(&st, i), sizeof nul);
        // A null field leaves an invalid QVariant in its place in the row.
        if (nul)
            continue;
        const unsigned char *at = buf + meta->getOffset(&st, i);
        QVariant &v = row[int(i)];
        switch (meta->getType(&st, i) & ~1u) {
        case SQL_SHORT: {
            qint16 x;
            std::memcpy(&x, at, sizeof x);
            v = int(x);
            break;
        }
        case SQL_LONG: {
            qint32 x;
            std::memcpy(&x, at, sizeof x);
            v = int(x);
            break;
        }
        case SQL_INT64: {
            qint64 x;
            std::memcpy(&x, at, sizeof x);
            const int scale = meta->getScale(&st, i);
            // A negative scale divides by ten once per step, so 12345 with scale -2 becomes 123.45
            // as a double; otherwise the raw 64-bit value is kept.
            if (scale < 0) {
                double d = double(x);
                for (int k = 0; k < -scale; ++k)
                    d /= 10.0;
                v = d;
            } else {
                v = x;
            }
            break;
        }
        case SQL_DOUBLE: {
            double x;
            std::memcpy(&x, at, sizeof x);
            v = x;
            break;
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, at, sizeof x);
            v = double(x);
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, at, sizeof x);
            unsigned y, m, d;
            util->decodeDate(x, &y, &m, &d);
            v = QDate(int(y), int(m), int(d));
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP x;
            std::memcpy(&x, at, sizeof x);
            unsigned y, m, d, hh, mm, ss, frac;
            util->decodeDate(x.timestamp_date, &y, &m, &d);
            util->decodeTime(x.timestamp_time, &hh, &mm, &ss, &frac);
            v = QDateTime(QDate(int(y), int(m), int(d)), QTime(int(hh), int(mm), int(ss), int(frac / 10)));
            break;
        }
        case SQL_VARYING: {
            ISC_USHORT len;
            std::memcpy(&len, at, sizeof len);
            v = QString::fromUtf8(reinterpret_cast<const char *>(at + sizeof len), len);
            break;
        }
        case SQL_TEXT: {
            QString s = QString::fromUtf8(reinterpret_cast<const char *>(at), meta->getLength(&st, i));
            // CHAR values come padded with spaces to the full length, so the trailing spaces are
            // dropped.
            while (s.endsWith(u' '))
                s.chop(1);
            v = s;
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, at, sizeof id);
            // The contents are read at once within the caller's transaction, so the row holds
            // bytes and not a blob id.
            v = readBlob(att, tra, id);
            break;
        }
        case SQL_BOOLEAN: {
            // Any nonzero byte reads as true.
            v = bool(*at);
            break;
        }
        default:
            // Unhandled types are left as an invalid QVariant, the same as NULL.
            break;
        }
    }
    return row;
}

} // namespace data::fb
