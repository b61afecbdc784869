#pragma once

#include "load/Fixture.h"
#include "load/LoadRun.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class TDataModule1;

namespace data {
class StoredProc;
}

namespace load {

// What the clients of one run share: the clock and the start signal.
class Start
{
public:
    // Tells the waiting clients to begin, and starts the clock they all read.
    void go(qint64 runNs);
    // Blocks until go(); false when the run was called off.
    bool wait();
    void cancel();
    // Nanoseconds since go(); 0 before.
    qint64 now() const { return m_started.load(std::memory_order_acquire) ? m_clock.nsecsElapsed() : 0; }
    qint64 endNs() const { return m_endNs.load(std::memory_order_acquire); }
    bool over() const { return now() >= endNs(); }
    // Moves the end of the run to at least ns (a fault mode waits for every client's write after
    // the server is back, however long it took to come back).
    void extendTo(qint64 ns);
    // Sets the end of the run to ns, earlier or later.
    void setEnd(qint64 ns) { m_endNs.store(ns, std::memory_order_release); }

    // Counts the clients that logged in (or gave up) before the start.
    void arrived();
    bool waitArrived(int clients, int ms);

    // TDataModule1 keeps a process-wide pointer to the first one made: made and destroyed one at
    // a time.
    std::mutex modules;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_go = false;
    bool m_cancelled = false;
    int m_arrived = 0;
    QElapsedTimer m_clock;
    std::atomic<bool> m_started{false};
    std::atomic<qint64> m_endNs{0};
};

// One club working through the program's gateway on its own thread: logged in as its official or
// dojang, it lists its entries, adds, edits, deletes and renumbers them until the run is over,
// and now and then asks for the list of another club (other), which the server must refuse.
class Client : public QThread
{
public:
    // stamp: the fixture's, part of every resident number the client makes; settings: how the
    // client connects; other: another club of the same kind, or none.
    Client(int index, const Team &team, const Team *other, int stamp,
           const data::ConnectionSettings &settings, const Options &options, Start &start);
    ~Client() override;

    // What the client saw; read after the thread ended.
    const QVector<Record> &records() const { return m_records; }
    const Logins &logins() const { return m_logins; }
    // When the client's latest write that worked began (ns since the start), -1 before any; read
    // while the client runs.
    qint64 lastWriteStart() const { return m_lastWriteStart.load(std::memory_order_acquire); }

protected:
    void run() override;

private:
    struct Listed
    {
        int id = 0;
        QString guid;
        QString jumin;
        int category = 0;
        int weight = 0;
        int year = 0;
        int group = 0;
        int teamNo = 0;
        QString schoolName;
    };
    struct Category
    {
        int id = 0;
        double price = 0;
        bool team = false;
        int size = 0; // members of a team
        QVector<int> weights;
    };

    bool login();
    void loadCategories();
    void step();
    void sparringStep();
    void pumsaeStep();
    void foreignStep();
    void insertMembers(data::StoredProc &ins, const QString &guid, const QString &marker, int count);

    // How a failed call may have left the database: a read wrote nothing; a single write is
    // committed as it runs, so a lost answer leaves it open; a unit is written only by its commit.
    enum class Call { Read, Statement, Unit };

    Record begin(Op op, int school = 0);
    // Runs body, fills in the outcome and the times; true when it worked. The record is kept by
    // the caller (keep()), which may still add what body left behind.
    bool attempt(Record &r, Call call, const std::function<void()> &body);
    void keep(const Record &r);
    Op choose(int listed);
    // The entry an edit or delete works on: from the list just read, or, as for a user who has
    // looked at the list for a while, from the one read for the client's edit or delete before.
    Listed target(int list, const QVector<Listed> &listed);
    QString marker(char kind);
    QString jumin();
    const Category &pick(bool team);
    const Category *category(int id) const;
    int pickWeight(const Category &c);
    double priceToSend(const Category &c);
    data::StoredProc &pumsaeProc(const char *name);

    int m_index;
    Team m_team;
    Team m_other; // id 0: none
    int m_stamp;
    data::ConnectionSettings m_settings;
    Options m_options;
    Start &m_start;
    QRandomGenerator m_rng;
    TDataModule1 *m_dm = nullptr;
    QVector<Category> m_categories;
    int m_seq = 0;
    QVector<Record> m_records;
    Logins m_logins;
    std::atomic<qint64> m_lastWriteStart{-1};
    QHash<int, QVector<Listed>> m_seen; // each list as read for the last edit or delete
};

} // namespace load
