#pragma once

#include "data/DbError.h"
#include "data/ProcCatalogue.h"
#include "gate/vorn_gate.pb.h"

#include <QVariant>
#include <QVector>

// How catalogue values and failures travel between the programs and the association's service.
namespace data::wire {

// A value of a catalogue column as it travels; an invalid or null QVariant is sent as null.
void put(vorn::gate::v1::Value *out, const QVariant &v, ParamType type);
// The QVariant a column of that type reads as (an invalid QVariant for null).
QVariant take(const vorn::gate::v1::Value &v, ParamType type);

void putRow(vorn::gate::v1::Row *out, const QVector<QVariant> &row, const std::vector<ColumnDef> &columns);
QVector<QVariant> takeRow(const vorn::gate::v1::Row &row, const std::vector<ColumnDef> &columns);

void putFailure(vorn::gate::v1::Failure *out, const DbError &e);
// kind NONE: no failure.
bool failed(const vorn::gate::v1::Failure &f);
DbError takeFailure(const vorn::gate::v1::Failure &f);

// The metadata key that carries the session token (gRPC needs lower-case keys).
inline constexpr char kTokenKey[] = "x-session-token";

} // namespace data::wire
