/*
 * Writes one timestamped, redacted, whitespace-collapsed line per call to standard error, building
 * it before taking a function-local mutex so lines from concurrent threads never interleave.
 */
#include "gate/GateLog.h"

#include "common/Log.h"

#include <QDateTime>
#include <cstdio>
#include <mutex>

namespace gate {

void gateLog(const QString &text)
{
    static std::mutex m;
    const QByteArray line = (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
                             Log::redact(text).simplified() + QLatin1Char('\n'))
                                .toUtf8();
    std::lock_guard lock(m);
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace gate
