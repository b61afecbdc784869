#include "app/Updater.h"

#include "data/StoredProc.h"

#include <QStringList>

namespace {

// "1.0.0.12" -> {1, 0, 0, 12}; false when any part is not a number.
bool dottedNumbers(const QString &text, QList<qulonglong> &out)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString &part : parts) {
        bool ok = false;
        const qulonglong v = part.toULongLong(&ok);
        if (!ok)
            return false;
        out << v;
    }
    return !out.isEmpty();
}

} // namespace

bool Updater::IsNewer(const QString &server, const QString &local)
{
    const QString s = server.trimmed();
    const QString l = local.trimmed();
    if (s.isEmpty())
        return false;
    if (l.isEmpty())
        return true;
    QList<qulonglong> sn, ln;
    if (dottedNumbers(s, sn) && dottedNumbers(l, ln)) {
        const qsizetype n = qMax(sn.size(), ln.size());
        for (qsizetype i = 0; i < n; ++i) {
            const qulonglong a = sn.value(i, 0);
            const qulonglong b = ln.value(i, 0);
            if (a != b)
                return a > b;
        }
        return false;
    }
    return QString::compare(s, l) > 0;
}

QString Updater::GetServerVersion(data::StoredProc &versionManagerSel)
{
    versionManagerSel.setParam(QStringLiteral("PROGRAM_ID"), kProgramId);
    versionManagerSel.open();
    versionManagerSel.refresh();
    if (versionManagerSel.recordCount() == 0)
        return {};
    versionManagerSel.first();
    return versionManagerSel.fieldString(QStringLiteral("CURRENT_VERSION")).trimmed();
}
