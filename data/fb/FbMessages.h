#pragma once

#include "data/ProcCatalogue.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <vector>

#include <firebird/Interface.h>

// The program's values in and out of Firebird's messages, and the statements that call the
// catalogue's procedures.
namespace data::fb {

// The SQL type a catalogue column is sent and read as (always nullable), and its name in SQL.
unsigned sqlType(ParamType t);
QString sqlTypeName(const ColumnDef &c);
// "A, B, C" of a procedure's outputs, and "(?, ?)" of its inputs (empty without inputs).
QString selectList(const ProcDef &def);
QString argList(const ProcDef &def);

// A message layout built from the catalogue, so a one-row select needs no prepare turn.
Firebird::IMessageMetadata *layout(const std::vector<ColumnDef> &cols);

QByteArray readBlob(Firebird::IAttachment *att, Firebird::ITransaction *tra, ISC_QUAD id);
ISC_QUAD writeBlob(Firebird::IAttachment *att, Firebird::ITransaction *tra, const QByteArray &bytes);

// Writes values into a message of the layout meta; blobs are created in tra.
void fillInputs(Firebird::IAttachment *att, Firebird::IMessageMetadata *meta, Firebird::ITransaction *tra,
                const QVector<QVariant> &values, std::vector<unsigned char> &buf);
// One row of a message as values; blobs are read in full.
QVector<QVariant> readRow(Firebird::IAttachment *att, Firebird::IMessageMetadata *meta,
                          Firebird::ITransaction *tra, const unsigned char *buf);

} // namespace data::fb
