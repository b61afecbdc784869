#include "data/Session.h"

#include <thread>

namespace data {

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

void Session::start()
{
    std::thread([self = shared_from_this()] { self->loop(); }).detach();
}

std::shared_ptr<Session::Job> Session::post(std::function<void()> fn)
{
    auto job = std::make_shared<Job>();
    job->fn = std::move(fn);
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
