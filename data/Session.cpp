#include "data/Session.h"

#include "common/Log.h"
#include "data/DbError.h"

#include <QDeadlineTimer>

#include <chrono>
#include <thread>
#include <vector>

namespace data {

namespace {

// Every session thread the program started, so that none outlives the program: a thread stuck
// in a dead link is left behind by its connection and joined once its link has been closed.
struct Threads
{
    struct Entry
    {
        std::weak_ptr<Session> session;
        std::shared_ptr<std::atomic<bool>> over;
        std::thread thread;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
    std::atomic<bool> ending{false};

    // A program that ends without shutdownClientLibrary() still leaves no thread running into its
    // exit.
    ~Threads()
    {
        endAll();
        joinAll();
    }

    // Closes every live link at once and lets no new call start.
    void endAll()
    {
        std::vector<std::shared_ptr<Session>> live;
        {
            std::lock_guard lock(mutex);
            ending = true;
            for (const Entry &e : entries) {
                if (auto s = e.session.lock())
                    live.push_back(std::move(s));
            }
        }
        for (const auto &s : live) {
            s->stop(false);
            s->cancel(Session::Cancel::Abort);
        }
    }

    // Closed links end their threads within moments. One stuck beyond that (an attach to a
    // server that does not answer cannot be cancelled) must not hold the program for ever: it is
    // left to the process's end, as the last resort.
    void joinAll()
    {
        std::vector<Entry> all;
        {
            std::lock_guard lock(mutex);
            all.swap(entries);
        }
        QDeadlineTimer deadline(5000);
        for (Entry &e : all) {
            while (!e.over->load() && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (e.over->load()) {
                e.thread.join();
            } else {
                Log::error(QStringLiteral("a link's thread did not end in time; left to the program's end"));
                e.thread.detach();
            }
        }
    }

    // Joins the threads that have ended already (under mutex).
    void reap()
    {
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->over->load()) {
                it->thread.join();
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    }
};

Threads &threads()
{
    static Threads t;
    return t;
}

} // namespace

std::atomic<int> &Session::atWork()
{
    static std::atomic<int> n{0};
    return n;
}

QVector<Connection::Rows> Session::callSelects(const QVector<Connection::Select> &calls)
{
    QVector<Connection::Rows> out;
    out.reserve(calls.size());
    for (const Connection::Select &c : calls)
        out << call(*c.def, c.inputs, Tra::Read);
    return out;
}

DbError Session::caught()
{
    const std::exception_ptr e = translateCurrent();
    try {
        std::rethrow_exception(e);
    } catch (const DbError &error) {
        return error;
    }
}

void Session::start()
{
    Threads &t = threads();
    auto over = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(t.mutex);
    t.reap();
    t.entries.push_back({weak_from_this(), over, std::thread([self = shared_from_this(), over]() mutable {
                             self->loop();
                             self.reset();
                             *over = true;
                         })});
    if (t.ending)
        stop(false);
}

void Session::endAllCalls()
{
    threads().endAll();
}

DbError Session::endingError()
{
    return DbError(QStringLiteral("프로그램을 끝내는 중이라 이 작업은 하지 않았습니다."),
                   DbError::Kind::Connection);
}

DbError Session::cancelledError(bool commits)
{
    return DbError(commits ? QStringLiteral("저장을 취소했습니다. 아무것도 저장되지 않았습니다.")
                           : QStringLiteral("취소했습니다."),
                   DbError::Kind::Cancelled);
}

bool Session::ending()
{
    return threads().ending.load();
}

void Session::joinAll()
{
    threads().joinAll();
}

std::shared_ptr<Session::Job> Session::post(std::function<void()> fn, std::function<void()> notify)
{
    auto job = std::make_shared<Job>();
    job->fn = std::move(fn);
    job->notify = std::move(notify);
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(job);
    }
    m_cv.notify_one();
    return job;
}

void Session::stop(bool graceful)
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_graceful = graceful;
    }
    m_cv.notify_one();
}

bool Session::waitFinished(int ms)
{
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_finished; });
}

void Session::loop()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty())
                break;
            job = m_queue.front();
            m_queue.pop_front();
        }
        ++atWork();
        try {
            // Nothing new reaches the other side once the program is ending.
            if (ending())
                throw endingError();
            if (job->skip)
                throw cancelledError(false);
            job->fn();
        } catch (...) {
            job->error = translateCurrent();
        }
        --atWork();
        {
            std::lock_guard lock(job->m);
            job->done = true;
        }
        job->cv.notify_all();
        if (job->notify)
            job->notify();
    }
    bool graceful;
    {
        std::lock_guard lock(m_mutex);
        graceful = m_graceful;
    }
    ++atWork();
    drop(graceful);
    --atWork();
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_cv.notify_all();
}

} // namespace data
