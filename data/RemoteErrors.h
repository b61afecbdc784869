#pragma once

#include "data/ConnectionSettings.h"
#include "data/DbError.h"
#include "gate/vorn_gate.pb.h"

#include <QString>

// What the program tells the user of the association's service and its answers.
namespace data::remote {

QString unreachableText(const ConnectionSettings &s);
QString restLostText();
QString refusedCertificateText(const ConnectionSettings &s);
QString serverFailedText();
DbError connectionError(const QString &message, const QString &detail = {});

// Whether a text is meant for the user: the service words its refusals in Korean; gRPC's own
// texts are English and go to the log only.
bool isKorean(const QString &text);

// The service's verdict on a call. Its texts are for the user, except where it speaks of its own
// database (a lost link, a timeout): the user knows only the service's address.
DbError failureError(const vorn::gate::v1::Failure &f, const ConnectionSettings &s);

} // namespace data::remote
