#pragma once

#include "data/ConnectionSettings.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// Many clubs entering athletes at once: N clients, each logged in as its own official or dojang
// through the program's gateway (data::Connection, StoredProc, UnitOfWork, TDataModule1), work on
// the same and on different teams of the local server for a bounded time while everything runs,
// while Firebird is killed and restarted or frozen, or while the association's service in front
// of it is killed and restarted. The clients reach Firebird through the service, as the programs
// do, or directly with a database login (the short test). Afterwards the database is checked,
// as the administrator, against what the clients were told.
namespace load {

// Kill and Freeze: Firebird killed (kill -9) and started again, or frozen (SIGSTOP) past the
// calls' deadline. GateKill: the service killed (kill -9) and started again.
enum class Mode { Normal, Kill, Freeze, GateKill };

QString modeName(Mode mode);
// false when text names no mode.
bool parseMode(const QString &text, Mode *mode);

struct Options
{
    int clients = 20;
    int seconds = 60;
    Mode mode = Mode::Normal;
    int timeoutSeconds = 15;     // every call's deadline (ConnectionSettings::timeoutSeconds)
    int share = 3;               // clients working as the same official or dojang
    int thinkMs = 0;             // pause between two operations of a client (random, up to twice this)
    double faultAt = 0.4;        // part of the run after which the fault comes
    int freezeSeconds = 0;       // how long the server stays frozen; 0: twice the deadline and 2 s
    int restartDelaySeconds = 0; // kill: how much longer than a moment the server stays down
    quint32 seed = 1;
    // Every client on one school list as one official: a club's two or three staff at once.
    bool oneList = false;

    int frozenFor() const { return freezeSeconds > 0 ? freezeSeconds : 2 * timeoutSeconds + 2; }
    // What a call that meets a frozen server may take beyond its deadline: the gateway asks the
    // server to cancel at the deadline, closes the link half a second later and gives the call up
    // a second after that; half a second more for a busy machine. It must stay below the freeze
    // minus the deadline, or a call that waited for the thaw would pass.
    int deadlineGraceMs = 2000;
};

// Where the clients work: the client login as the program connects, and the administrator for
// the fixture and the checks.
struct Target
{
    data::ConnectionSettings client;
    data::ConnectionSettings admin;
    // Through the service: client i connects with clients[i] (each from an address of its own,
    // the service sees it as addresses[i]); empty: every client with client.
    QVector<data::ConnectionSettings> clients = {};
    QStringList addresses = {};
    // The service's program (GateKill starts it again) and its log, where every session it opens
    // shows: logins are counted there. Empty when the clients reach Firebird directly.
    QString gateProgram = {};
    QString gateLog = {};

    bool throughGate() const { return !gateLog.isEmpty(); }
};

enum class Area { Sparring, Pumsae };
// Foreign: a list of another club's asked for on purpose; the server must refuse it.
enum class Op { Login, List, Add, Edit, Delete, Renumber, Foreign };
enum class Outcome {
    Done,    // the client was told it worked
    Failed,  // the client was told it did not, and nothing was written
    Unknown, // the link broke or the deadline passed while the write may have been committed
};

// DbError::Kind as a number; kOtherError for an exception that is not a DbError.
constexpr int kOtherError = 100;
QString errorKindName(int kind);
QString opName(Op op);

// One operation of one client as the client saw it.
struct Record
{
    int client = 0;
    Area area = Area::Sparring;
    Op op = Op::List;
    Outcome outcome = Outcome::Done;
    int errorKind = -1;
    QString exception;  // the server's exception the error came from (VORN_NOT_ALLOWED, ...)
    QString message;    // the error's message for the user
    bool korean = true; // the message is a Korean sentence without the engine's own text
    int owner = 0;      // the team: official (sparring) or dojang (pumsae)
    int school = 0;     // sparring: the school of the team
    int entryId = 0;
    QString guid;
    QString marker;           // the name an add or edit wrote
    int members = 0;          // team members an add or edit of a pumsae team wrote
    bool afterDelete = false; // a renumbering that followed a delete, as the window does
    int rows = 0;             // rows a list brought
    int foreignRows = 0;      // of them, rows of another club's (or another list's)
    QString foreignRow;       // the first of those
    qint64 startNs = 0;       // since the run started
    qint64 endNs = 0;
};

struct Invariant
{
    QString name;
    bool ok = true;
    QString detail;
    bool info = false; // a figure worth knowing, not a rule
};

// The logins one client made itself (its first included): what the sessions the service opened
// for its address are held against.
struct Logins
{
    int attempts = 0;
    int made = 0; // the attempts that succeeded
};

struct Result
{
    Options options;
    bool throughGate = false;
    bool ready = false; // the fixture was made and the clients ran
    QString setupError;
    QString database; // the database's path on the server
    int sparringClients = 0, pumsaeClients = 0, officials = 0, dojangs = 0;
    double seconds = 0;                        // from the start signal to the last client's end
    double loginSeconds = 0, checkSeconds = 0; // the clients' first logins; the checks afterwards
    QVector<Record> records;
    QVector<Logins> logins; // per client
    QStringList addresses;  // per client, as the service saw it (through the service)
    // Sessions the service opened while the clients ran, per client address; gateLogError when
    // its log could not be read.
    QHash<QString, int> sessionsOpened;
    QString gateLogError;
    // The fault: when it began and when Firebird or the service ran again (seconds since the start).
    bool faultInjected = false;
    QString faultError;
    double faultStart = 0, faultEnd = 0;
    bool extended = false; // the run went on past its seconds for the clients' writes after the fault
    QVector<Invariant> invariants;

    int violations() const;
    QStringList report() const; // the figures and one line per invariant
};

// Makes the fixture (approved officials with schools, dojangs) as the administrator, runs the
// clients and checks the invariants. Kill, Freeze and GateKill need root (the processes).
Result run(const Target &target, const Options &options);

} // namespace load
