#pragma once

#include "data/Session.h"
#include "gate/GateConfig.h"
#include "gate/Policy.h"
#include "gate/vorn_gate.grpc.pb.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gate {

using Clock = std::chrono::steady_clock;

// What the service enforces, whatever a client sends.
struct Limits
{
    int callSeconds = 15;        // the most a call may take, its retries included
    int idleMinutes = 8 * 60;    // a session unused this long has ended
    int failuresPerAddress = 30; // failed logins per client address ...
    int failureMinutes = 15;     // ... within this many minutes
    int existsPerMinute = 60;    // entry-exists lookups per person ...
    int existsPerAddress = 300;  // ... and per client address, a minute
    int callsPerSession = 4;     // calls of one session at once
    int sessionsPerAddress = 20;
    int messageBytes = 8 << 20;
};

// A Firebird attachment of the service's own login, lent to one call at a time.
struct Slot
{
    std::shared_ptr<data::Session> session;
    std::string caller; // whom the attachment's guards see now ("" nobody)
    bool broken = false;
};

class Pool
{
public:
    Pool(data::ConnectionSettings settings, int size);
    // A free attachment, or nullptr when none frees up before the deadline.
    std::shared_ptr<Slot> acquire(Clock::time_point deadline);
    void release(const std::shared_ptr<Slot> &slot);

private:
    data::ConnectionSettings m_settings;
    int m_size;
    int m_lent = 0;
    std::vector<std::shared_ptr<Slot>> m_free;
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

// Who a session token stands for.
struct Caller
{
    char kind = 0; // 'D' official, 'C' dojang, 'S' staff; 0 nobody
    int id = 0;
    int year = 0; // registration year of an official, 0 when none
    std::string tokenHash;

    bool any() const { return kind != 0; }
    std::string key() const;
};

class Service final : public vorn::gate::v1::Gate::Service
{
public:
    Service(const GateConfig &config, Limits limits = {});
    ~Service() override;

    grpc::Status Run(grpc::ServerContext *ctx, const vorn::gate::v1::Call *call,
                     grpc::ServerWriter<vorn::gate::v1::Part> *writer) override;
    grpc::Status RunUnit(grpc::ServerContext *ctx, const vorn::gate::v1::Unit *unit,
                         vorn::gate::v1::UnitResult *result) override;
    grpc::Status LoginStaff(grpc::ServerContext *ctx, const vorn::gate::v1::StaffLogin *login,
                            vorn::gate::v1::SessionToken *reply) override;
    grpc::Status Logout(grpc::ServerContext *ctx, const vorn::gate::v1::Empty *,
                        vorn::gate::v1::Empty *) override;

    // Runs fn on a pooled attachment with the service's deadline (no client): for the
    // administrator's commands and start-up checks.
    void runLocal(const std::function<void(data::Session &)> &fn);

    // The client's address as the service saw it ("127.0.0.1", "::1").
    static std::string peerAddress(const grpc::ServerContext *ctx);
    static std::string newToken();
    static std::string tokenHash(const std::string &token);

private:
    struct Outcome;
    class CallSlot;

    Clock::time_point deadlineOf(const grpc::ServerContext *ctx) const;
    // Runs fn on an attachment, the caller bound first. A call the client gave up on, or one
    // past the deadline, is cancelled in the server; holdOn: the client cannot cancel it.
    grpc::Status exec(grpc::ServerContext *ctx, Clock::time_point deadline, const Caller &caller, bool holdOn,
                      const std::function<void(data::Session &)> &fn);
    grpc::Status sessionOf(grpc::ServerContext *ctx, Clock::time_point deadline, Caller *caller);
    grpc::Status openSession(grpc::ServerContext *ctx, Clock::time_point deadline, const Caller &bound,
                             const Caller &current, std::string *token);
    grpc::Status checkAddress(grpc::ServerContext *ctx, Clock::time_point deadline);
    void addressFailed(grpc::ServerContext *ctx, Clock::time_point deadline);
    grpc::Status admit(const Caller &caller, const std::string &address, bool existsLookup);
    // Login attempts of one address run one at a time (the lock is released with the value);
    // !owns() when the turn did not come before the deadline.
    struct LoginTurn
    {
        std::shared_ptr<std::timed_mutex> mutex;
        std::unique_lock<std::timed_mutex> lock;
        bool owns() const { return lock.owns_lock(); }
    };
    LoginTurn loginTurn(const std::string &address, Clock::time_point deadline);
    // A place among the few password checks that may run at once, waited for until the deadline.
    class PasswordCheck
    {
    public:
        PasswordCheck(Service &service, Clock::time_point deadline);
        ~PasswordCheck();
        bool admitted() const { return m_admitted; }

    private:
        Service &m_service;
        bool m_admitted = false;
    };
    static const QByteArray &dummyHash();
    void leave(const Caller &caller);

    GateConfig m_config;
    Limits m_limits;
    Pool m_pool;

    std::mutex m_mutex;
    struct Cached
    {
        Caller caller;
        Clock::time_point until;
    };
    std::map<std::string, Cached> m_sessions;                      // token hash → caller, briefly
    std::map<std::string, int> m_running;                          // token hash → calls under way
    std::map<std::string, std::deque<Clock::time_point>> m_exists; // person or "@address" → lookups
    Clock::time_point m_nextSweep{};
    std::map<std::string, std::shared_ptr<std::timed_mutex>> m_loginTurns;
    int m_checks = 0;
    std::condition_variable m_checksFree;
};

} // namespace gate
