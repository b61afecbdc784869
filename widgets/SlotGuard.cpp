#include "widgets/SlotGuard.h"

#include "common/AppError.h"
#include "common/Log.h"
#include "data/DbError.h"
#include "widgets/MessageService.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <exception>

namespace SlotGuard {

namespace {
int g_running = 0;      // guarded slots on the stack
QStringList g_shownNow; // messages shown since the outermost of them started

void show(const QString &text)
{
    if (g_running > 0) {
        if (g_shownNow.contains(text))
            return;
        g_shownNow << text;
    }
    MessageService::error(QApplication::activeWindow(), text);
}
} // namespace

detail::Running::Running()
{
    ++g_running;
}

detail::Running::~Running()
{
    if (--g_running == 0)
        g_shownNow.clear();
}

bool loadOrClose(QWidget *window, const std::function<void()> &load)
{
    const detail::Running running;
    try {
        load();
        return true;
    } catch (...) {
        showCurrentError();
    }
    QTimer::singleShot(0, window, [window] {
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else
            window->close();
    });
    return false;
}

namespace {
// Writes the exception being handled to the log and returns its text for the user.
QString logCurrentError()
{
    // Whatever the user reads, the support staff find in the log.
    try {
        throw;
    } catch (const data::DbError &e) {
        QStringList codes;
        for (qint64 code : e.codes())
            codes << QString::number(code);
        Log::error(QStringLiteral("%1 (Firebird %2)").arg(e.message(), codes.join(QLatin1Char(' '))));
        return e.message();
    } catch (const AppError &e) {
        Log::error(e.message());
        return e.message();
    } catch (const std::exception &e) {
        Log::error(QString::fromUtf8(e.what()));
        return QString::fromUtf8(e.what());
    } catch (...) {
        Log::error(QStringLiteral("unknown exception"));
        return QStringLiteral("알 수 없는 오류가 발생했습니다.");
    }
}
} // namespace

void showCurrentError()
{
    show(logCurrentError());
}

void tellCurrentError()
{
    MessageService::error(QApplication::activeWindow(), logCurrentError());
}

} // namespace SlotGuard
