/*
 * Calls the staff binding's procedure; any returned row accepts the login and makes that binding
 * the connection's.
 */
#include "data/StaffLogin.h"

#include "data/Connection.h"

namespace data {

bool loginStaff(Connection &connection, const QString &name, const QString &password)
{
    const Binding staff = Binding::staff(name, password);
    if (connection.call(*staff.def, staff.inputs).rows.isEmpty())
        return false;
    connection.setBinding(staff);
    return true;
}

} // namespace data
