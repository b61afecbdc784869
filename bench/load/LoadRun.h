#pragma once

#include "data/ConnectionSettings.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Many clubs entering athletes at once: N clients, each logged in as its own official or dojang
// through the program's gateway (data::Connection, StoredProc, UnitOfWork, TDataModule1), work on
// the same and on different teams of the local server for a bounded time while the server runs,
// is killed and restarted, or is frozen. Afterwards the database is checked, as the
// administrator, against what the clients were told.
namespace load {

enum class Mode { Normal, Kill, Freeze };

QString modeName(Mode mode);
// false when text names no mode.
bool parseMode(const QString &text, Mode *mode);

struct Options
{
    int clients = 20;
    int seconds = 60;
    Mode mode = Mode::Normal;
    int timeoutSeconds = 15; // every call's deadline (ConnectionSettings::timeoutSeconds)
    int share = 3;           // clients working as the same official or dojang
    int thinkMs = 0;         // pause between two operations of a client (random, up to twice this)
    double faultAt = 0.4;    // part of the run after which the server is killed or frozen
    int freezeSeconds = 0;   // how long the server stays frozen; 0: twice the deadline and 2 s
    quint32 seed = 1;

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
};

enum class Area { Sparring, Pumsae };
enum class Op { Login, List, Add, Edit, Delete, Renumber };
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
    QString message;    // the error's message for the user
    bool korean = true; // the message is a Korean sentence without the engine's own text
    int owner = 0;      // the team: official (sparring) or dojang (pumsae)
    int school = 0;     // sparring: the school of the team
    int entryId = 0;
    QString guid;
    QString marker;           // the name an add or edit wrote
    int members = 0;          // team members an add or edit of a pumsae team wrote
    bool afterDelete = false; // a renumbering that followed a delete, as the window does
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

struct Result
{
    Options options;
    bool ready = false; // the fixture was made and the clients ran
    QString setupError;
    QString database; // the database's path on the server
    int sparringClients = 0, pumsaeClients = 0, officials = 0, dojangs = 0;
    double seconds = 0;                        // from the start signal to the last client's end
    double loginSeconds = 0, checkSeconds = 0; // the clients' first logins; the checks afterwards
    QVector<Record> records;
    // The fault: when it began and when the server ran again (seconds since the start).
    bool faultInjected = false;
    QString faultError;
    double faultStart = 0, faultEnd = 0;
    QVector<Invariant> invariants;

    int violations() const;
    QStringList report() const; // the figures and one line per invariant
};

// Makes the fixture (approved officials with schools, dojangs) as the administrator, runs the
// clients and checks the invariants. Kill and Freeze need root (the server's process).
Result run(const Target &target, const Options &options);

} // namespace load
