#pragma once

#include "data/ConnectionSettings.h"

#include <QByteArray>

#include <string>

namespace data::remote {

// The certificate to trust for the service, and the name to check it as.
struct Trust
{
    std::string pem;
    std::string targetName; // when the certificate does not name the host the address gives
};

// Reads the certificate the service presents (verification off: only to see it) and keeps it as
// the one to trust when it is the certificate the settings' fingerprint names; within ms.
Trust pinnedTrust(const ConnectionSettings &s, const QByteArray &fingerprint, int ms);

} // namespace data::remote
