#include "app/Application.h"

#include "common/AppError.h"
#include "common/Log.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "widgets/Accessibility.h"
#include "widgets/MessageService.h"

VornApplication::VornApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // No display name: the platform would add it to every title bar, which shows the window's
    // own caption only. Message boxes carry the program's title themselves (MessageService).
    setOrganizationName(QStringLiteral("vorn"));
    setApplicationName(QStringLiteral("vorn-online"));
    Accessibility::install();
    // A call that keeps the user waiting shows it with the busy cursor; the window repaints meanwhile.
    data::Connection::setBusyHook([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

void VornApplication::showCurrentException()
{
    // Whatever the user reads, the support staff find in the log.
    try {
        throw;
    } catch (const data::DbError &e) {
        QStringList codes;
        for (qint64 code : e.codes())
            codes << QString::number(code);
        Log::error(QStringLiteral("%1 (Firebird %2)").arg(e.message(), codes.join(QLatin1Char(' '))));
        MessageService::error(activeWindow(), e.message());
    } catch (const AppError &e) {
        Log::error(e.message());
        MessageService::error(activeWindow(), e.message());
    } catch (const std::exception &e) {
        Log::error(QString::fromUtf8(e.what()));
        MessageService::error(activeWindow(), QString::fromUtf8(e.what()));
    }
}

bool VornApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &) {
        showCurrentException();
    }
    return false;
}
