// Units of work and the shared deadline of an action's calls.

#include "common/Log.h"
#include "data/Connection.h"
#include "data/DbError.h"

#include <QRandomGenerator>
#include <QThread>

namespace data {

// The unit begins as soon as it is constructed.
UnitOfWork::UnitOfWork(Connection &connection) : m_connection(connection)
{
    m_connection.beginWork();
}

// If commit was not reached, for example because the body threw, the unit ends with false.
UnitOfWork::~UnitOfWork()
{
    if (!m_done)
        m_connection.endWork(false);
}

void UnitOfWork::commit()
{
    // Set before endWork, so a throwing endWork(true) is not followed by endWork(false) in the
    // destructor.
    m_done = true;
    m_connection.endWork(true);
}

CallBudget::CallBudget(Connection &connection) : m_connection(connection)
{
    // Only the outermost budget starts the deadline; nested budgets share the one already running.
    if (m_connection.m_callDeadline.isForever()) {
        m_connection.m_callDeadline = QDeadlineTimer(m_connection.m_deadlineMs);
        m_outer = true;
    }
}

CallBudget::~CallBudget()
{
    if (m_outer)
        m_connection.m_callDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
}

qint64 CallBudget::remaining() const
{
    // With no deadline running, the whole budget counts as remaining.
    return m_connection.m_callDeadline.isForever() ? qint64(m_connection.m_deadlineMs)
                                                   : m_connection.m_callDeadline.remainingTime();
}

void runInUnit(Connection &connection, const std::function<void()> &body, int attempts)
{
    // Every attempt within one deadline: the user waits for the action, not for each try.
    const CallBudget budget(connection);
    for (int attempt = 1;; ++attempt) {
        try {
            UnitOfWork work(connection);
            body();
            work.commit();
            return;
        } catch (const DbError &e) {
            if (e.kind() != DbError::Kind::Conflict)
                throw;
            Log::warning(
                QStringLiteral("%1: conflict, attempt %2 of %3").arg(e.call()).arg(attempt).arg(attempts));
            // A growing, jittered wait lets the other writer finish.
            const int wait = 40 * attempt * attempt + QRandomGenerator::global()->bounded(120);
            // Stops when the attempts run out or when the time left cannot cover the wait, and
            // rethrows as a user-facing conflict that keeps the server's codes and detail.
            if (attempt >= attempts || budget.remaining() <= wait)
                throw DbError(
                    QStringLiteral("다른 사용자가 같은 자료를 고치고 있습니다. 잠시 후 다시 하세요."),
                    DbError::Kind::Conflict, e.codes(), e.detail());
            QThread::msleep(wait);
        }
    }
}

} // namespace data
