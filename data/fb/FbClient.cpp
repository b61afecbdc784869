#include "data/fb/FbClient.h"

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

IProvider *dispatcher()
{
    static IProvider *p = master()->getDispatcher();
    g_clientUsed = true;
    return p;
}

bool clientUsed()
{
    return g_clientUsed;
}

} // namespace data::fb
