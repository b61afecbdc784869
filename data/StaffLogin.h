#pragma once

#include <QString>

namespace data {

class Connection;

// Logs a member of the association's staff in on a connection to the service with his own
// account. False when the name or password is wrong (or the account disabled); DbError when the
// service cannot be asked. On success the connection renews the session with the same login.
bool loginStaff(Connection &connection, const QString &name, const QString &password);

} // namespace data
