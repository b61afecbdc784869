#pragma once

#include "data/Connection.h"
#include "data/DbError.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace data {

// One job on a session's thread, waited for by whoever posted it.
struct CallJob
{
    std::function<void()> fn;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
    // Set before the job starts: it ends as cancelled without running.
    std::atomic<bool> skip{false};
    // Called on the session's thread once the job is done (an answer waited for elsewhere).
    std::function<void()> notify;

    bool wait(int ms)
    {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; });
    }
};

// The link behind a Connection and the thread that talks to it: an attachment to Firebird
// (FbSession) or to the association's service (RemoteSession). Everything on the link runs on
// the session's own thread through post(); only cancel() is called from outside.
class Session : public std::enable_shared_from_this<Session>
{
public:
    enum class Tra { Read, Write, Unit };
    // Raise: ask the other side to stop the running call. Abort: close the link at once.
    enum class Cancel { Raise, Abort };

    using Job = CallJob;

    virtual ~Session() = default;

    // Starts the session's thread; call once, right after construction. The thread is joined by
    // endAll() or, once it has ended, by the next start().
    void start();
    std::shared_ptr<Job> post(std::function<void()> fn, std::function<void()> notify = {});
    // Ends the thread once the queued jobs are done; graceful: commit and detach first.
    void stop(bool graceful);
    bool waitFinished(int ms);
    // Session threads in the middle of a job, an attach or a detach (not those idly waiting).
    static std::atomic<int> &atWork();
    // The program is ending: every session closes its link at once (a waiting call returns with
    // a lost link) and no new call starts. From any thread.
    static void endAllCalls();
    static bool ending();
    // What a call that did not run because of it reports.
    static DbError endingError();
    // What a call cancelled by its user reports; commits: it would have stored something.
    static DbError cancelledError(bool commits);
    // Joins every session thread, after endAllCalls(); nothing may use a session afterwards. A
    // thread still stuck after a few seconds is left to the process's end.
    static void joinAll();

    // ---- from any thread
    virtual void cancel(Cancel how) = 0;
    virtual bool attached() const = 0;

    // ---- on the session's thread
    virtual void attach() = 0;
    // Whether the caller's binding must run after attach() (a service session that kept its
    // token across a new link needs none).
    virtual bool needsBinding() const { return true; }
    // Whether a cancel that arrives after its call ended stays pending on the other side and would
    // stop the next call (a Firebird attachment does; the service's calls do not).
    virtual bool cancelLingers() const { return false; }
    virtual bool alive() = 0;
    // headOnly: a select may stop after its first batch and leave the rest on the other side for
    // fetchRest(); *tail is then its number.
    virtual Connection::Rows call(const ProcDef &def, const QVector<QVariant> &inputs, Tra kind,
                                  bool headOnly = false, quint64 *tail = nullptr) = 0;
    virtual void callMany(const ProcDef &def, const QVector<QVector<QVariant>> &rows, Tra kind) = 0;
    // Selects outside a unit, their whole rows in order; one after the other unless the other
    // side takes them in one request.
    virtual QVector<Connection::Rows> callSelects(const QVector<Connection::Select> &calls);
    virtual QVector<QVector<QVariant>> fetchRest(quint64 id) = 0;
    virtual void dropRest(quint64 id) = 0;
    virtual void endTransaction(Tra kind, bool commit) = 0;
    virtual bool hasTransaction(Tra kind) const = 0;
    // Forgets the link. graceful: finish the pending work and say goodbye to the other side.
    virtual void drop(bool graceful) = 0;

    // The exception being handled as the DbError the user reads (call only inside a catch block,
    // on the session's thread); an exception that is no database failure is rethrown.
    DbError caught();

protected:
    // Turns the exception a job threw into a DbError (called inside the catch handler).
    virtual std::exception_ptr translateCurrent() { return std::current_exception(); }

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::shared_ptr<Job>> m_queue;
    bool m_quit = false;
    bool m_graceful = true;
    bool m_finished = false;
};

// A session on the Firebird database the settings name (embedded file or server).
std::shared_ptr<Session> createFbSession(const ConnectionSettings &settings);

} // namespace data
