/*
 * Drives one simulated club against the database for the load run. Each Client opens its own data
 * module, reports arrival to the shared Start, blocks until Start is either started or cancelled,
 * then repeats list-and-change steps until Start reports the run over. Every operation runs
 * through attempt, which times it on the Start clock and classifies any failure. keep then stores
 * the record and tracks the start of the latest completed write. Sparring clients work per school
 * through the module's named procedures, pumsae clients through procedure objects made at login as
 * children of the module. Creating and deleting modules is serialised by Start's modules mutex.
 */
#include "load/Client.h"

#include "common/AppError.h"
#include "common/EntryKey.h"
#include "data/DbError.h"
#include "data/ProcCatalogue.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>

namespace load {

namespace {

// Latin-1 conversion for the ASCII procedure and column names used throughout.
QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// True when any character is a precomposed Hangul syllable (U+AC00 to U+D7A3); an empty string
// gives false.
bool hasHangul(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3)
            return true;
    return false;
}

// A message the user may read: Korean, and none of the engine's own words.
bool plainMessage(const QString &message, const QString &detail)
{
    static const char *const engineWords[] = {"deadlock", "conflict", "erased",    "sqlstate",
                                              "error",    "firebird", "exception", "statement"};
    // A message without Hangul, or one that repeats the engine's non-empty detail, fails at once.
    // The engine words are then matched case-insensitively, so "Deadlock" fails too.
    if (!hasHangul(message) || (!detail.isEmpty() && message.contains(detail)))
        return false;
    for (const char *word : engineWords)
        if (message.contains(QLatin1String(word), Qt::CaseInsensitive))
            return false;
    return true;
}

// Upper-case base 36, zero-padded on the left and cut to its last width digits, so the result
// always has exactly width characters; e.g. value 1296 with width 2 gives "100", cut to "00".
QString base36(int value, int width)
{
    return QString::number(value, 36).toUpper().rightJustified(width, u'0').right(width);
}

// The number of members a team category takes ("복식전(2인)", "단체전(3인)").
int teamSize(const QString &categoryName)
{
    static const QRegularExpression size(QStringLiteral("(\\d)인"));
    const QRegularExpressionMatch m = size.match(categoryName);
    // Only a single digit before 인 is captured, so "단체전(3인)" gives 3; a name with none also falls
    // back to 3.
    return m.hasMatch() ? m.captured(1).toInt() : 3;
}

// The pumsae procedures the entry window calls on the shared connection.
const char *const kPumsaeProcs[] = {"APPLIED_ATHLETE2_SEL",     "APPLIED_ATHLETE2_INS",
                                    "APPLIED_ATHLETE2_UPD",     "APPLIED_ATHLETE2_DEL",
                                    "APPLIED_TEAM_ATHLETE_INS", "APPLIED_TEAM_ATHLETE_DEL"};

// Counts a listed row that is not of the list asked for: the club's own (owner columns), in the
// load's competition.
void checkOwner(Record &r, const data::StoredProc &list, int row, const QList<QPair<QString, int>> &owner)
{
    // Every listed row is counted, right or wrong, so foreignRows can be set against rows.
    ++r.rows;
    QStringList wrong;
    // The competition is checked first, then each owner column in the order given; all mismatches
    // of one row are joined into one description.
    const int compet = list.value(row, S("COMPET_ID")).toInt();
    if (compet != kCompetition)
        wrong << QStringLiteral("COMPET_ID %1").arg(compet);
    for (const auto &[column, expected] : owner) {
        const int got = list.value(row, column).toInt();
        if (got != expected)
            wrong << QStringLiteral("%1 %2, not %3").arg(column).arg(got).arg(expected);
    }
    if (wrong.isEmpty())
        return;
    // Only the first wrong row is described; later ones only raise the count, e.g. three wrong
    // rows give foreignRows 3 and a foreignRow naming the first.
    if (r.foreignRows++ == 0)
        r.foreignRow = QStringLiteral("entry %1 (%2)")
                           .arg(list.value(row, S("ID")).toInt())
                           .arg(wrong.join(QStringLiteral(", ")));
}

} // namespace

void Start::extendTo(qint64 ns)
{
    // Lock-free maximum: the loop retries only while the stored end is earlier than ns, and a
    // failed compare_exchange_weak reloads end, so concurrent callers leave the latest end
    // requested and never move it back.
    qint64 end = m_endNs.load(std::memory_order_acquire);
    while (end < ns && !m_endNs.compare_exchange_weak(end, ns, std::memory_order_acq_rel))
        ;
}

void Start::go(qint64 runNs)
{
    {
        std::lock_guard lock(m_mutex);
        // Clock, end and started flag are set under the mutex before m_go, so a client woken in
        // wait already sees a running clock when it stamps its first record.
        m_clock.start();
        m_endNs.store(runNs, std::memory_order_release);
        m_started.store(true, std::memory_order_release);
        m_go = true;
    }
    m_cv.notify_all();
}

bool Start::wait()
{
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_go || m_cancelled; });
    // True if the run was started, false if it was only cancelled; if both happened, starting
    // wins.
    return m_go;
}

void Start::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_cv.notify_all();
}

void Start::arrived()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_arrived;
    }
    // The condition variable is shared with the start signal; each waiter's predicate sorts out
    // which wakeup concerns it.
    m_cv.notify_all();
}

bool Start::waitArrived(int clients, int ms)
{
    std::unique_lock lock(m_mutex);
    // False when fewer than clients have arrived after ms milliseconds; unrelated wakeups only
    // re-check the count.
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_arrived >= clients; });
}

Client::Client(int index, const Team &team, const Team *other, int stamp,
               const data::ConnectionSettings &settings, const Options &options, Start &start)
    : m_index(index), m_team(team), m_other(other ? *other : Team()), m_stamp(stamp), m_settings(settings),
      m_options(options), m_start(start), m_rng(options.seed * 7919u + quint32(index))
{
    // The run's timeout replaces the one carried by the given settings.
    m_settings.timeoutSeconds = options.timeoutSeconds;
}

Client::~Client()
{
    // Blocks until run has returned, so the client is not destroyed under its running loop.
    wait();
}

void Client::run()
{
    // Logged in before the clock starts, as a club is before it begins to work.
    login();
    // Arrival is reported even when login failed, so the count is of clients ready to wait, not of
    // open sessions.
    m_start.arrived();
    // On cancel, whatever module login left is deleted under the shared lock and the thread ends
    // without running.
    if (!m_start.wait()) {
        std::lock_guard lock(m_start.modules);
        delete m_dm;
        m_dm = nullptr;
        return;
    }
    m_records.clear(); // the login before the start is not part of the run
    while (!m_start.over()) {
        // A session lost or never opened is reopened inside the loop as a timed Login attempt. The
        // thrown Connection error makes attempt pause 100 to 299 ms, and a failure skips the step
        // until the next pass.
        if (!m_dm) {
            Record r = begin(Op::Login);
            const bool ok = attempt(r, Call::Read, [this] {
                if (!login())
                    throw data::DbError(QStringLiteral("로그인하지 못했습니다."),
                                        data::DbError::Kind::Connection);
            });
            if (!ok)
                continue;
        }
        step();
        // The connection closes its idle writes' transaction on a timer of this thread.
        QCoreApplication::processEvents();
        if (m_options.thinkMs > 0)
            QThread::msleep(m_rng.bounded(quint32(2 * m_options.thinkMs + 1)));
    }
    std::lock_guard lock(m_start.modules);
    delete m_dm;
    m_dm = nullptr;
}

bool Client::login()
{
    ++m_logins.attempts;
    try {
        // The module and, for pumsae, its procedure objects are made under the shared modules
        // lock. The objects are parented to the module, so deleting the module deletes them.
        std::lock_guard lock(m_start.modules);
        m_dm = new TDataModule1(m_settings, m_team.binding());
        ++m_logins.made;
        if (m_team.area == Area::Pumsae) {
            for (const char *name : kPumsaeProcs)
                new data::StoredProc(m_dm->UniConnection1, S(name), m_dm);
        }
    } catch (const data::DbError &e) {
        // A failed connection is kept as its own Failed Login record, then the client pauses 100
        // to 299 ms before the caller tries again.
        Record r = begin(Op::Login);
        r.outcome = Outcome::Failed;
        r.errorKind = int(e.kind());
        r.exception = e.serverException();
        r.message = e.message();
        r.korean = plainMessage(e.message(), e.detail());
        keep(r);
        QThread::msleep(100 + m_rng.bounded(200u));
        return false;
    }
    // Categories are read once, after the first login that can read them. If they cannot be read,
    // the new module is dropped and login reports failure, so the run loop retries both.
    if (m_categories.isEmpty()) {
        Record r = begin(Op::List);
        if (!attempt(r, Call::Read, [this] { loadCategories(); })) {
            keep(r);
            std::lock_guard lock(m_start.modules);
            delete m_dm;
            m_dm = nullptr;
            return false;
        }
        keep(r);
    }
    return true;
}

void Client::loadCategories()
{
    // As the entry windows do: the competition's categories of the client's kind, with their
    // weight classes or events and their fees.
    data::StoredProc &kinds = m_dm->proc(S("APPLIED_KIND_SEL"));
    data::StoredProc &weights = m_dm->proc(S("ATHLETE_WEIGHT_SEL"));
    kinds.setParam(S("C_ID"), kCompetition);
    // KIND 0 is sent for sparring clients and 1 for pumsae.
    kinds.setParam(S("KIND"), m_team.area == Area::Sparring ? 0 : 1);
    kinds.refresh();
    QVector<Category> categories;
    for (int i = 0; i < kinds.recordCount(); ++i) {
        Category c;
        c.id = kinds.value(i, S("ID")).toInt();
        c.price = kinds.value(i, S("UPRICE")).toDouble();
        // K_GROUP 1 marks a team category; only those get a member count from the name.
        c.team = kinds.value(i, S("K_GROUP")).toInt() == 1;
        c.size = c.team ? teamSize(kinds.value(i, S("K_NAME")).toString()) : 0;
        // The weights procedure is reused for each category, so its rows are read before the next
        // setParam replaces the category.
        weights.setParam(S("CAT_ID"), c.id);
        weights.refresh();
        for (int w = 0; w < weights.recordCount(); ++w)
            c.weights << weights.value(w, S("ID")).toInt();
        // Categories with no weight rows are dropped, so pickWeight never draws from an empty
        // list.
        if (!c.weights.isEmpty())
            categories << c;
    }
    // m_categories is assigned only after the whole read succeeds. An empty result throws an Input
    // error and leaves it empty, so the next login reads it again.
    if (categories.isEmpty())
        throw data::DbError(QStringLiteral("대회에 출전구분이 없습니다."), data::DbError::Kind::Input);
    m_categories = categories;
}

Record Client::begin(Op op, int school)
{
    Record r;
    r.client = m_index;
    r.area = m_team.area;
    r.op = op;
    r.owner = m_team.id;
    r.school = school;
    return r;
}

bool Client::attempt(Record &r, Call call, const std::function<void()> &body)
{
    // Start and end are taken on the shared Start clock, so records from all clients share one
    // time base.
    r.startNs = m_start.now();
    bool linkLost = false;
    try {
        body();
        r.outcome = Outcome::Done;
        r.endNs = m_start.now();
        return true;
    } catch (const data::DbError &e) {
        r.errorKind = int(e.kind());
        r.exception = e.serverException();
        r.message = e.message();
        r.korean = plainMessage(e.message(), e.detail());
        // Only a timeout or lost connection can leave a write's fate open. That holds for any
        // failure of a single statement, but for a unit only for a failure during commit. Such
        // cases become Unknown; a unit that fails on an earlier call is Failed.
        linkLost = e.kind() == data::DbError::Kind::Timeout || e.kind() == data::DbError::Kind::Connection;
        const bool mayBeWritten =
            call == Call::Statement || (call == Call::Unit && e.call() == QLatin1String("commit"));
        r.outcome = linkLost && mayBeWritten ? Outcome::Unknown : Outcome::Failed;
    } catch (const AppError &e) {
        // Application errors carry no server exception and get kOtherError, but their message is
        // still judged for plainness.
        r.errorKind = kOtherError;
        r.message = e.message();
        r.korean = plainMessage(e.message(), {});
        r.outcome = Outcome::Failed;
    } catch (const std::exception &e) {
        r.errorKind = kOtherError;
        r.message = QString::fromLocal8Bit(e.what());
        // Text from a standard exception comes from the library, so it never counts as a plain
        // Korean message.
        r.korean = false;
        r.outcome = Outcome::Failed;
    }
    r.endNs = m_start.now();
    // A user whose call failed for want of the server tries again a moment later.
    if (linkLost)
        QThread::msleep(100 + m_rng.bounded(200u));
    return false;
}

void Client::keep(const Record &r)
{
    m_records << r;
    // The stored start only rises, and it moves only for Add, Edit, Delete or Renumber attempts
    // that completed.
    const bool write = r.op == Op::Add || r.op == Op::Edit || r.op == Op::Delete || r.op == Op::Renumber;
    if (write && r.outcome == Outcome::Done && r.startNs > m_lastWriteStart.load(std::memory_order_relaxed))
        m_lastWriteStart.store(r.startNs, std::memory_order_release);
}

void Client::step()
{
    // About one step in 25 first reads the other club's list, when one was given; the club's own
    // step follows either way.
    if (m_other.id != 0 && m_rng.bounded(25u) == 0)
        foreignStep();
    if (m_team.area == Area::Sparring)
        sparringStep();
    else
        pumsaeStep();
}

Op Client::choose(int listed)
{
    const bool sparring = m_team.area == Area::Sparring;
    // Lists stay between a few and a few dozen entries, so that every operation has something to
    // work on and teams stay the size of real ones.
    if (listed < (sparring ? 5 : 4))
        return Op::Add;
    if (listed > (sparring ? 25 : 20))
        return Op::Delete;
    const quint32 roll = m_rng.bounded(100u);
    // Between the bounds, sparring splits 30/30/15/25 over Add, Edit, Delete and Renumber, and
    // pumsae 30/50/20 over Add, Edit and Delete; e.g. a roll of 72 is a sparring Delete.
    if (sparring)
        return roll < 30 ? Op::Add : roll < 60 ? Op::Edit : roll < 75 ? Op::Delete : Op::Renumber;
    return roll < 30 ? Op::Add : roll < 80 ? Op::Edit : Op::Delete;
}

Client::Listed Client::target(int list, const QVector<Listed> &listed)
{
    const QVector<Listed> before = m_seen.value(list);
    m_seen.insert(list, listed);
    // When an earlier listing of this list exists, half the time the target is drawn from it
    // rather than from the fresh one, so some edits and deletes aim at entries that may already be
    // gone. The fresh listing is remembered either way.
    const QVector<Listed> &from = !before.isEmpty() && m_rng.bounded(2u) == 0 ? before : listed;
    return from.at(int(m_rng.bounded(quint32(from.size()))));
}

QString Client::marker(char kind)
{
    // Seven characters: fits every name column the load writes (the shortest holds ten).
    return QLatin1Char(kind) + base36(m_index, 2) + base36(++m_seq, 4);
}

QString Client::jumin()
{
    // 9, the run, the client and the client's count: unique within the run and across runs.
    return validJumin(QStringLiteral("9%1%2%3")
                          .arg(m_stamp, 3, 10, QLatin1Char('0'))
                          .arg(m_index, 3, 10, QLatin1Char('0'))
                          .arg(++m_seq % 100000, 5, 10, QLatin1Char('0')));
}

const Client::Category &Client::pick(bool team)
{
    QVector<const Category *> fitting;
    for (const Category &c : m_categories)
        if (c.team == team)
            fitting << &c;
    // With no category of the asked kind, the first category is returned whatever its kind, so
    // callers read c.team from the result. loadCategories ensures there is at least one.
    if (fitting.isEmpty())
        return m_categories.first();
    return *fitting.at(int(m_rng.bounded(quint32(fitting.size()))));
}

const Client::Category *Client::category(int id) const
{
    for (const Category &c : m_categories)
        if (c.id == id)
            return &c;
    // Null when a listed entry's category is not one of this client's; an Edit of it then does
    // nothing.
    return nullptr;
}

int Client::pickWeight(const Category &c)
{
    return c.weights.at(int(m_rng.bounded(quint32(c.weights.size()))));
}

double Client::priceToSend(const Category &c)
{
    // Now and then a client sends a stale fee; the server keeps the category's.
    return m_rng.bounded(10u) == 0 ? c.price + 10000 : c.price;
}

void Client::sparringStep()
{
    // A school is drawn per step; each school has its own list and its own remembered listing in
    // target.
    const int school = m_team.schools.at(int(m_rng.bounded(quint32(m_team.schools.size()))));
    data::StoredProc &list = m_dm->proc(S("APPLIED_ATHLETE_SEL"));
    list.setParam(S("COMPET"), kCompetition);
    list.setParam(S("DIRECTOR"), m_team.id);
    list.setParam(S("SCHOOL"), school);
    QVector<Listed> listed;
    Record r = begin(Op::List, school);
    const bool ok = attempt(r, Call::Read, [&] {
        list.refresh();
        for (int i = 0; i < list.recordCount(); ++i) {
            Listed e;
            e.id = list.value(i, S("ID")).toInt();
            e.guid = list.value(i, S("A_GUID")).toString();
            e.jumin = list.value(i, S("A_JUMIN")).toString();
            e.category = list.value(i, S("PLAYER_GROUP")).toInt();
            e.weight = list.value(i, S("A_WEIGHT")).toInt();
            e.year = list.value(i, S("A_YEAR")).toInt();
            listed << e;
            // Rows are checked inside the timed body, so a row of another director, school or
            // competition is counted on this List record.
            checkOwner(r, list, i, {{S("DIRECTOR_ID"), m_team.id}, {S("SCHOOL_ID"), school}});
        }
    });
    // The List record is kept whether or not the read succeeded; a failed read ends the step.
    keep(r);
    if (!ok)
        return;

    const Op op = choose(int(listed.size()));
    if (op == Op::Add) {
        const Category &c = pick(false);
        Record a = begin(Op::Add, school);
        a.marker = marker('a');
        data::StoredProc &ins = m_dm->proc(S("APPLIED_ATHLETE_INS"));
        // The procedure object is reused across steps, so earlier values are cleared before this
        // entry's are set.
        ins.clearParams();
        ins.setParam(S("CATEGORY_ID"), 0);
        ins.setParam(S("A_NAME"), a.marker);
        ins.setParam(S("A_SEX"), 1 + int(m_rng.bounded(2u)));
        ins.setParam(S("A_JUMIN"), jumin());
        ins.setParam(S("A_WEIGHT"), pickWeight(c));
        ins.setParam(S("A_YEAR"), 1 + int(m_rng.bounded(6u)));
        ins.setParam(S("REG_DATE"), QDate::currentDate().toString(Qt::ISODate));
        ins.setParam(S("A_PAYED"), 0);
        ins.setParam(S("A_IDX"), 0);
        ins.setParam(S("HAS_PICTURE"), 0);
        ins.setParam(S("A_GUID"), EntryGuid());
        ins.setParam(S("SCHOOL_ID"), school);
        ins.setParam(S("COMPET_ID"), kCompetition);
        ins.setParam(S("PLAYER_GROUP"), c.id);
        ins.setParam(S("DIRECTOR_ID"), m_team.id);
        ins.setParam(S("A_PRICE"), priceToSend(c));
        attempt(a, Call::Statement, [&] { ins.executeWithFreshKey(S("A_GUID")); });
        // The record takes the A_GUID parameter's value after executeWithFreshKey, not the one
        // generated above, and it does so even when the attempt failed.
        a.guid = ins.param(S("A_GUID")).toString();
        keep(a);
        return;
    }
    if (op == Op::Renumber) {
        Record n = begin(Op::Renumber, school);
        // As a unit, a chosen renumber is Unknown only when the link is lost during its commit.
        attempt(n, Call::Unit, [&] { m_dm->UpdateAthleteIndexNo(); });
        keep(n);
        return;
    }

    const Listed e = target(school, listed);
    const Category *c = category(e.category);
    // An edit keeps the entry's jumin and year and changes its name, weight and fee.
    if (op == Op::Edit && c) {
        Record w = begin(Op::Edit, school);
        w.entryId = e.id;
        w.guid = e.guid;
        w.marker = marker('e');
        data::StoredProc &upd = m_dm->proc(S("APPLIED_ATHLETE_UPD"));
        upd.clearParams();
        upd.setParam(S("ID"), e.id);
        upd.setParam(S("A_NAME"), w.marker);
        upd.setParam(S("A_JUMIN"), e.jumin);
        upd.setParam(S("A_WEIGHT"), pickWeight(*c));
        upd.setParam(S("A_YEAR"), e.year);
        upd.setParam(S("A_PRICE"), priceToSend(*c));
        attempt(w, Call::Statement, [&] { upd.execute(); });
        keep(w);
        return;
    }
    if (op == Op::Delete) {
        // As the entry window: the entry and its photo go together, then the list is renumbered.
        Record d = begin(Op::Delete, school);
        d.entryId = e.id;
        d.guid = e.guid;
        data::StoredProc &del = m_dm->proc(S("APPLIED_ATHLETE_DEL"));
        data::StoredProc &picture = m_dm->proc(S("APPLIED_ATHLETE_PICTURE_DEL"));
        const bool deleted = attempt(d, Call::Unit, [&] {
            data::runInUnit(*m_dm->UniConnection1, [&] {
                del.setParam(S("ID"), e.id);
                del.execute();
                picture.setParam(S("A_GUID"), e.guid);
                picture.execute();
            });
        });
        keep(d);
        // Renumbering follows only a delete that completed, and afterDelete tells it apart from a
        // renumber chosen by itself.
        if (deleted) {
            Record n = begin(Op::Renumber, school);
            n.afterDelete = true;
            attempt(n, Call::Unit, [&] { m_dm->UpdateAthleteIndexNo(); });
            keep(n);
        }
    }
}

void Client::insertMembers(data::StoredProc &ins, const QString &guid, const QString &marker, int count)
{
    // Members are numbered 1 to count in A_IDX and named marker + "m" + i, each with its own
    // jumin. A count of 0, as for individual categories, inserts nothing, and the first failing
    // execute throws out of the loop to the caller.
    for (int i = 1; i <= count; ++i) {
        ins.clearParams();
        ins.setParam(S("JONGMOK"), 1);
        ins.setParam(S("TEAM_ID"), 0);
        ins.setParam(S("A_NAME"), marker + QStringLiteral("m%1").arg(i));
        ins.setParam(S("A_JUMIN"), jumin());
        ins.setParam(S("A_IDX"), i);
        ins.setParam(S("TEAM_NO"), 1);
        ins.setParam(S("TEAM_NAME"), marker);
        ins.setParam(S("A_GUID"), guid);
        ins.execute();
    }
}

void Client::foreignStep()
{
    // As a tampered program would: the other club's list under this club's session. Nothing may
    // come back, whatever the attachment that serves the call served before.
    const bool sparring = m_team.area == Area::Sparring;
    const data::ProcDef *def =
        data::findProc(sparring ? S("APPLIED_ATHLETE_SEL") : S("APPLIED_ATHLETE2_SEL"));
    // Nothing is tried when the catalogue has no such procedure.
    if (!def)
        return;
    // Inputs are positional: competition, other club and its first school for sparring;
    // competition and other club for pumsae. value(0) gives 0 when the other team lists no
    // schools.
    const QVector<QVariant> inputs =
        sparring ? QVector<QVariant>{kCompetition, m_other.id, m_other.schools.value(0)}
                 : QVector<QVariant>{kCompetition, m_other.id};
    Record r = begin(Op::Foreign, sparring ? m_other.schools.value(0) : 0);
    // Only the row count is kept; the session belongs to this club, so every row returned counts
    // against the server.
    attempt(r, Call::Read, [&] { r.rows = int(m_dm->UniConnection1->call(*def, inputs).rows.size()); });
    keep(r);
}

data::StoredProc &Client::pumsaeProc(const char *name)
{
    // Finds the procedure object made at login by its object name among the module's direct
    // children.
    return *m_dm->findChild<data::StoredProc *>(S(name), Qt::FindDirectChildrenOnly);
}

void Client::pumsaeStep()
{
    data::StoredProc &list = pumsaeProc("APPLIED_ATHLETE2_SEL");
    list.setParam(S("COMPET"), kCompetition);
    // Pumsae lists are keyed by the team id sent as SCHOOL, and ownership is checked on SCHOOL_ID
    // alone.
    list.setParam(S("SCHOOL"), m_team.id);
    QVector<Listed> listed;
    Record r = begin(Op::List);
    const bool ok = attempt(r, Call::Read, [&] {
        list.refresh();
        for (int i = 0; i < list.recordCount(); ++i) {
            Listed e;
            e.id = list.value(i, S("ID")).toInt();
            e.guid = list.value(i, S("A_GUID")).toString();
            e.jumin = list.value(i, S("A_JUMIN")).toString();
            e.category = list.value(i, S("PLAYER_GROUP")).toInt();
            e.weight = list.value(i, S("A_WEIGHT")).toInt();
            e.group = list.value(i, S("A_GROUP")).toInt();
            e.teamNo = list.value(i, S("TEAM_NO")).toInt();
            e.schoolName = list.value(i, S("SCHOOL_NAME")).toString();
            listed << e;
            checkOwner(r, list, i, {{S("SCHOOL_ID"), m_team.id}});
        }
    });
    keep(r);
    if (!ok)
        return;

    data::Connection &connection = *m_dm->UniConnection1;
    const Op op = choose(int(listed.size()));
    if (op == Op::Add) {
        // Six adds in ten ask for a team category.
        const bool team = m_rng.bounded(10u) < 6;
        const Category &c = pick(team);
        Record a = begin(Op::Add);
        a.marker = marker('a');
        a.members = c.size;
        data::StoredProc &ins = pumsaeProc("APPLIED_ATHLETE2_INS");
        data::StoredProc &member = pumsaeProc("APPLIED_TEAM_ATHLETE_INS");
        ins.clearParams();
        ins.setParam(S("CATEGORY_ID"), 0);
        ins.setParam(S("A_NAME"), a.marker);
        // A team entry sends an empty jumin; its members get their own in insertMembers.
        ins.setParam(S("A_JUMIN"), c.team ? QString(QLatin1String("")) : jumin());
        ins.setParam(S("A_WEIGHT"), pickWeight(c));
        ins.setParam(S("A_YEAR"), 0);
        ins.setParam(S("REG_DATE"), QDate::currentDate().toString(Qt::ISODate));
        ins.setParam(S("A_PAYED"), 0);
        ins.setParam(S("A_IDX"), 0);
        ins.setParam(S("HAS_PICTURE"), 0);
        ins.setParam(S("A_GUID"), EntryGuid());
        ins.setParam(S("SCHOOL_ID"), m_team.id);
        ins.setParam(S("COMPET_ID"), kCompetition);
        ins.setParam(S("PLAYER_GROUP"), c.id);
        ins.setParam(S("A_GROUP"), int(m_rng.bounded(2u)));
        ins.setParam(S("DIRECTOR_NAME"), m_team.name);
        ins.setParam(S("LOCATION_NAME"), QStringLiteral("강서구"));
        ins.setParam(S("TEAM_NO"), c.team ? 1 : 0);
        ins.setParam(S("SCHOOL_NAME"), QStringLiteral("부하초등학교"));
        ins.setParam(S("A_PRICE"), priceToSend(c));
        // A team and its members are stored together or not at all.
        attempt(a, Call::Unit, [&] {
            data::runInUnit(connection, [&] {
                ins.executeWithFreshKey(S("A_GUID"));
                insertMembers(member, ins.param(S("A_GUID")).toString(), a.marker, a.members);
            });
        });
        // The GUID read back here is the same parameter value the members were given inside the
        // unit.
        a.guid = ins.param(S("A_GUID")).toString();
        keep(a);
        return;
    }

    const Listed e = target(m_team.id, listed);
    const Category *current = category(e.category);
    if (op == Op::Edit && current) {
        Record w = begin(Op::Edit);
        w.entryId = e.id;
        w.guid = e.guid;
        w.marker = marker('e');
        // A team may move to the other team category and gets a new set of members.
        const Category &c = current->team ? pick(true) : *current;
        w.members = c.size;
        data::StoredProc &upd = pumsaeProc("APPLIED_ATHLETE2_UPD");
        upd.clearParams();
        upd.setParam(S("ID"), e.id);
        upd.setParam(S("A_NAME"), w.marker);
        upd.setParam(S("A_JUMIN"), c.team ? QString(QLatin1String("")) : e.jumin);
        upd.setParam(S("A_WEIGHT"), pickWeight(c));
        upd.setParam(S("TEAM_NO"), e.teamNo);
        upd.setParam(S("PLAYER_GROUP"), c.id);
        upd.setParam(S("A_GROUP"), e.group);
        upd.setParam(S("SCHOOL_NAME"), e.schoolName);
        upd.setParam(S("A_PRICE"), priceToSend(c));
        // The old members are removed by the entry's GUID, then w.members new ones, the new
        // category's size, are inserted under the same GUID.
        if (c.team) {
            data::StoredProc &removeMembers = pumsaeProc("APPLIED_TEAM_ATHLETE_DEL");
            data::StoredProc &member = pumsaeProc("APPLIED_TEAM_ATHLETE_INS");
            // The entry and its replaced members change together.
            attempt(w, Call::Unit, [&] {
                data::runInUnit(connection, [&] {
                    upd.execute();
                    removeMembers.setParam(S("AGUID"), e.guid);
                    removeMembers.execute();
                    insertMembers(member, e.guid, w.marker, w.members);
                });
            });
        } else {
            // An individual entry keeps its category, so the edit is a single statement with no
            // members to replace.
            attempt(w, Call::Statement, [&] { upd.execute(); });
        }
        keep(w);
        return;
    }
    if (op == Op::Delete) {
        // The server removes a team's members with the entry.
        Record d = begin(Op::Delete);
        d.entryId = e.id;
        d.guid = e.guid;
        data::StoredProc &del = pumsaeProc("APPLIED_ATHLETE2_DEL");
        del.setParam(S("ID"), e.id);
        // Unlike sparring, no photo delete or renumber follows a pumsae delete.
        attempt(d, Call::Statement, [&] { del.execute(); });
        keep(d);
    }
}

} // namespace load
