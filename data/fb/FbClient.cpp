#include "data/fb/FbClient.h"

#include <ibase.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <unistd.h>

using namespace Firebird;

namespace data::fb {

namespace {

std::atomic<bool> g_clientUsed{false};

// The embedded engine keeps its lock files in /tmp/firebird, which only root and the firebird
// group may write; an ordinary user gets a lock folder of its own.
void prepareEmbeddedEnvironment()
{
    if (::geteuid() != 0 && qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString dir = QDir::temp().filePath(QStringLiteral("vorn-firebird-%1").arg(::getuid()));
        QDir().mkpath(dir);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
    }
}

} // namespace

IMaster *master()
{
    static IMaster *m = [] {
        prepareEmbeddedEnvironment();
        return fb_get_master_interface();
    }();
    return m;
}

// The client library shuts itself down when the process gets SIGINT or SIGTERM, from a thread of
// its own, beneath the program's calls and racing the program's own exit. The program ends
// itself on these signals (closing its links first), so the library's shutdown is refused.
int refuseShutdownOnSignal(const int reason, const int, void *)
{
    return reason == fb_shutrsn_signal ? 1 : 0;
}

IProvider *dispatcher()
{
    static IProvider *p = [] {
        fb_shutdown_callback(nullptr, refuseShutdownOnSignal, fb_shut_confirmation, nullptr);
        return master()->getDispatcher();
    }();
    g_clientUsed = true;
    return p;
}

bool clientUsed()
{
    return g_clientUsed;
}

} // namespace data::fb
