// Sparring entry list with 10,000 entries of one team: opening the list (procedure call, model,
// grid sort and merge) against the Firebird client library fetching the same procedure on a
// prepared statement; renumbering 1,000 entries against the client library running the same
// 1,000 calls in one transaction; the 1,000-row confirmation written to PDF. Both baselines run in
// this process on an attachment of their own, so no program start-up is counted.
#include "app/Application.h"
#include "data/Connection.h"
#include "data/UDataModule1.h"
#include "sparring/UEntryConfirm.h"
#include "widgets/ResultGrid.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <firebird/Interface.h>
#include <vector>

namespace {

// Size of the team that is opened and listed (school 3 in main). Large enough that fetching,
// sorting and merging dominate the fixed per-call cost.
const int kBigTeam = 10000;
// Size of the second team (school 5). It is renumbered in the second measurement and printed in
// the confirmation.
const int kRenumberTeam = 1000;
// Each measurement is repeated this many times and reported as the median. With 5 runs the median
// is the third smallest value, so one slow outlier on either side does not move it.
const int kRuns = 5;

// A non-empty environment variable overrides the compiled-in source path. If the variable is unset
// or empty, the macro value is used.
QString sourceDir()
{
    const QString env = qEnvironmentVariable("VORN_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(VORN_SOURCE_DIR) : env;
}

// Takes the vector by value, so sorting does not reorder the caller's samples. For an even count
// it returns the upper of the two middle values, e.g. index 2 of 4. It needs at least one value.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Flushes after every line so figures appear at once even when stdout is a pipe and not a
// terminal.
void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The Firebird client library on its own: an attachment of the bench's own to the same database,
// bound to the same official as the data module's connection.
class Raw
{
public:
    // ThrowStatusWrapper turns every failing Firebird call into an exception, so a failed attach
    // leaves the constructor by throwing. Providers = Engine12 limits this attachment to the
    // in-process engine.
    explicit Raw(const QString &db)
    {
        using namespace Firebird;
        IUtil *util = m_master->getUtilInterface();
        IXpbBuilder *dpb = util->getXpbBuilder(&m_st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&m_st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&m_st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertString(&m_st, isc_dpb_config, "Providers = Engine12");
        m_att = m_master->getDispatcher()->attachDatabase(&m_st, QFile::encodeName(db).constData(),
                                                          dpb->getBufferLength(&m_st), dpb->getBuffer(&m_st));
        dpb->dispose();
        ITransaction *tra = m_att->startTransaction(&m_st, 0, nullptr);
        // Calls the search procedure with the same three arguments as the data module's binding
        // and discards the rows. This binds this attachment the same way before any timing, and
        // the result is committed.
        fetchAll(tra, "SELECT * FROM REGISTED_DIRECTOR_SEL_SEARCH(2026, '김민준', '7804121158810')");
        tra->commit(&m_st);
    }
    // m_att is checked because it starts as null and is set only by a successful attach.
    ~Raw()
    {
        if (m_att)
            m_att->detach(&m_st);
    }

    // Milliseconds to run a prepared select and fetch every row (read-only read-committed, as the
    // gateway's selects); rows in *count.
    double fetch(const char *sql, int *count)
    {
        using namespace Firebird;
        // Read-only, read-committed, record-version transaction parameters, so the baseline select
        // runs under the same isolation as the gateway's selects.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                     isc_tpb_rec_version};
        ITransaction *tra = m_att->startTransaction(&m_st, sizeof tpb, tpb);
        IStatement *stmt =
            m_att->prepare(&m_st, tra, 0, sql, SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
        // The timer starts after prepare and stops before free and commit. Only executing the
        // cursor and fetching every row are counted.
        QElapsedTimer t;
        t.start();
        *count = run(stmt, tra);
        const double ms = t.nsecsElapsed() / 1e6;
        stmt->free(&m_st);
        tra->commit(&m_st);
        return ms;
    }

    // Milliseconds to run one prepared EXECUTE PROCEDURE per pair of inputs and commit, all in one
    // transaction.
    double calls(const char *sql, const QVector<QPair<int, int>> &inputs)
    {
        using namespace Firebird;
        // A null parameter buffer gives the default transaction, the same kind exec uses. Here
        // every call and the commit share this one transaction.
        ITransaction *tra = m_att->startTransaction(&m_st, 0, nullptr);
        IStatement *stmt =
            m_att->prepare(&m_st, tra, 0, sql, SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *in = stmt->getInputMetadata(&m_st);
        std::vector<unsigned char> buf(in->getMessageLength(&m_st));
        // Offsets come from the server's input metadata, so the buffer layout follows the
        // procedure's declared parameters and not a hard-coded struct.
        const unsigned o0 = in->getOffset(&m_st, 0), n0 = in->getNullOffset(&m_st, 0);
        const unsigned o1 = in->getOffset(&m_st, 1), n1 = in->getNullOffset(&m_st, 1);
        // The second parameter is written as 16 or 32 bits depending on its declared type. Writing
        // the wrong width would spill into or leave stale bytes beside it.
        const bool smallSecond = in->getType(&m_st, 1) == SQL_SHORT;
        QElapsedTimer t;
        t.start();
        // Both null indicators are reset to 0 (not null) on every pass. The buffer is reused for
        // all calls, and only the two values change.
        for (const auto &[first, second] : inputs) {
            *reinterpret_cast<ISC_LONG *>(&buf[o0]) = first;
            *reinterpret_cast<short *>(&buf[n0]) = 0;
            if (smallSecond)
                *reinterpret_cast<ISC_SHORT *>(&buf[o1]) = ISC_SHORT(second);
            else
                *reinterpret_cast<ISC_LONG *>(&buf[o1]) = second;
            *reinterpret_cast<short *>(&buf[n1]) = 0;
            stmt->execute(&m_st, tra, in, buf.data(), nullptr, nullptr);
        }
        // The commit is inside the timed span, unlike in fetch, so the figure includes making the
        // 1,000 updates durable.
        tra->commit(&m_st);
        const double ms = t.nsecsElapsed() / 1e6;
        in->release();
        stmt->free(&m_st);
        return ms;
    }

    // Runs a statement without results in a transaction of its own.
    void exec(const char *sql)
    {
        // Used untimed between runs. It has no parameters and prepares the statement each time.
        Firebird::ITransaction *tra = m_att->startTransaction(&m_st, 0, nullptr);
        m_att->execute(&m_st, tra, 0, sql, SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
        tra->commit(&m_st);
    }

private:
    // Prepares without metadata prefetch because only the row count is needed here.
    void fetchAll(Firebird::ITransaction *tra, const char *sql)
    {
        Firebird::IStatement *stmt = m_att->prepare(&m_st, tra, 0, sql, SQL_DIALECT_V6, 0);
        run(stmt, tra);
        stmt->free(&m_st);
    }

    // Counts rows and discards their contents. The row buffer is sized from the output message
    // length, so each fetch has room for one full row. Fetching stops at the first result other
    // than RESULT_OK.
    int run(Firebird::IStatement *stmt, Firebird::ITransaction *tra)
    {
        Firebird::IMessageMetadata *out = stmt->getOutputMetadata(&m_st);
        std::vector<unsigned char> row(out->getMessageLength(&m_st));
        Firebird::IResultSet *rs = stmt->openCursor(&m_st, tra, nullptr, nullptr, out, 0);
        int n = 0;
        while (rs->fetchNext(&m_st, row.data()) == Firebird::IStatus::RESULT_OK)
            ++n;
        rs->close(&m_st);
        out->release();
        return n;
    }

    // Declaration order matters: m_st's initializer calls m_master, so m_master must be declared
    // and initialized first.
    Firebird::IMaster *m_master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper m_st{m_master->getStatus()};
    Firebird::IAttachment *m_att = nullptr;
};

// The same column table the school window's athlete grid uses.
QVector<GridColumn> athleteColumns(TDataModule1 &dm)
{
    // sortIndex 0, 1, 2 sorts by category, then weight, then year. The two lookup columns merge
    // adjacent equal cells. The price footer sum is read back in main to show the grid was fully
    // built.
    return {
        {.name = QStringLiteral("gridAthleteColumn1"), .display = GridDisplay::RowNumber},
        {.name = QStringLiteral("gridAthleteCATEGORY_ID"),
         .field = QStringLiteral("PLAYER_GROUP"),
         .display = GridDisplay::Lookup,
         .lookup = &dm.proc(QStringLiteral("APPLIED_KIND_LOOKUP")),
         .lookupText = QStringLiteral("K_NAME"),
         .merge = mergeWhenEqual({QStringLiteral("PLAYER_GROUP")}),
         .sortIndex = 0},
        {.name = QStringLiteral("gridAthleteA_WEIGHT"),
         .field = QStringLiteral("A_WEIGHT"),
         .display = GridDisplay::Lookup,
         .lookup = &dm.proc(QStringLiteral("ATHLETE_WEIGHT_LOOKUP")),
         .lookupText = QStringLiteral("W_NAME"),
         .merge = mergeWhenEqual({QStringLiteral("A_WEIGHT")}),
         .sortIndex = 1},
        {.name = QStringLiteral("gridAthleteA_YEAR"), .field = QStringLiteral("A_YEAR"), .sortIndex = 2},
        {.name = QStringLiteral("gridAthleteA_NAME"), .field = QStringLiteral("A_NAME")},
        {.name = QStringLiteral("gridAthleteA_JUMIN"), .field = QStringLiteral("A_JUMIN")},
        {.name = QStringLiteral("gridAthleteA_PAYED"),
         .field = QStringLiteral("A_PAYED"),
         .display = GridDisplay::ValueIcon,
         .texts = approvalTexts(),
         .icons = approvalIcons()},
        {.name = QStringLiteral("gridAthleteA_PRICE"),
         .field = QStringLiteral("A_PRICE"),
         .display = GridDisplay::Number,
         .format = QStringLiteral("#,0"),
         .emphasis = true,
         .footerSum = true},
        {.name = QStringLiteral("gridAthleteID"), .field = QStringLiteral("ID"), .visible = false},
    };
}

// All inserts share one unit of work and commit once at the end, so a team of 10,000 costs one
// commit.
void fill(data::Connection &conn, int school, int count, int juminBase)
{
    // Weight classes of the six sparring categories of competition 1.
    const QVector<QPair<int, int>> weights{{1, 1},  {1, 2},  {1, 3},  {2, 6},  {2, 7},  {3, 10},
                                           {3, 12}, {4, 16}, {5, 20}, {5, 25}, {6, 26}, {6, 29}};
    data::StoredProc ins(&conn, QStringLiteral("APPLIED_ATHLETE_INS"));
    data::UnitOfWork work(conn);
    for (int i = 0; i < count; ++i) {
        // Because 7 and 12 have no common factor, (i*7) % 12 visits all 12 pairs in every 12
        // consecutive entries. For example i=1 gives index 7, {3,12}, and i=2 gives index 2,
        // {1,3}.
        const auto &[category, weight] = weights.at((i * 7) % weights.size());
        ins.setParam(QStringLiteral("CATEGORY_ID"), 0);
        ins.setParam(QStringLiteral("A_NAME"), QStringLiteral("선수%1").arg(i));
        // The value is zero-padded to 13 digits, e.g. base 1000000 and i=5 give 0000001000005. The
        // two teams use bases a million apart, so their values stay distinct for counts under a
        // million.
        ins.setParam(QStringLiteral("A_JUMIN"),
                     QStringLiteral("%1").arg(juminBase + i, 13, 10, QLatin1Char('0')));
        ins.setParam(QStringLiteral("A_WEIGHT"), weight);
        // Year cycles 1 to 6, and every third entry is marked paid.
        ins.setParam(QStringLiteral("A_YEAR"), 1 + i % 6);
        ins.setParam(QStringLiteral("REG_DATE"), QStringLiteral("2026-08-10"));
        ins.setParam(QStringLiteral("A_PAYED"), i % 3 == 0 ? 1 : 0);
        ins.setParam(QStringLiteral("A_IDX"), 0);
        ins.setParam(QStringLiteral("HAS_PICTURE"), 0);
        ins.setParam(QStringLiteral("A_GUID"),
                     QStringLiteral("B%1").arg(juminBase + i, 16, 10, QLatin1Char('0')));
        ins.setParam(QStringLiteral("SCHOOL_ID"), school);
        ins.setParam(QStringLiteral("COMPET_ID"), 1);
        ins.setParam(QStringLiteral("PLAYER_GROUP"), category);
        ins.setParam(QStringLiteral("DIRECTOR_ID"), 1);
        // Categories 5 and 6 are priced 70000 and the rest 50000, which gives the price footer a
        // mixed sum.
        ins.setParam(QStringLiteral("A_PRICE"), category >= 5 ? 70000 : 50000);
        ins.execute();
    }
    work.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    // Test mode makes QStandardPaths resolve to test locations, so the bench does not touch the
    // user's own settings or data.
    QStandardPaths::setTestModeEnabled(true);
    VornApplication app(argc, argv);
    // The database and the PDF live in this temporary directory, which is removed when dir goes
    // out of scope at the end of main.
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("bench.fdb"));
    {
        QProcess create;
        create.start(QDir(sourceDir()).filePath(QStringLiteral("server/create-db.sh")),
                     {db, QStringLiteral("--demo")});
        // Waits up to 300000 ms (five minutes). On timeout or non-zero exit it prints a notice and
        // returns 0, so a missing database yields no figures rather than a failed run.
        if (!create.waitForFinished(300000) || create.exitCode() != 0) {
            say(QStringLiteral("create-db.sh failed; no figures"));
            return 0;
        }
    }
    data::ConnectionSettings settings;
    settings.server.clear();
    settings.database = db;
    settings.user = QStringLiteral("SYSDBA");
    const data::Binding official =
        data::Binding::official(2026, QStringLiteral("김민준"), QStringLiteral("7804121158810"));

    QVector<int> renumberIds;
    {
        // Filling uses a separate connection that is closed before the data module opens its own.
        // The insert time is therefore not mixed into any measurement.
        data::Connection conn;
        conn.setSettings(settings);
        conn.setBinding(official);
        conn.open();
        QElapsedTimer t;
        t.start();
        fill(conn, 3, kBigTeam, 1000000);
        fill(conn, 5, kRenumberTeam, 2000000);
        say(QStringLiteral("filled %1 + %2 entries in %3 ms")
                .arg(kBigTeam)
                .arg(kRenumberTeam)
                .arg(t.elapsed()));
        data::StoredProc sel(&conn, QStringLiteral("APPLIED_ATHLETE_SEL"));
        sel.setParam(QStringLiteral("COMPET"), 1);
        sel.setParam(QStringLiteral("DIRECTOR"), 1);
        sel.setParam(QStringLiteral("SCHOOL"), 5);
        sel.open();
        // Collects school 5's IDs in the order the procedure returns them. That order decides
        // which entry receives which number later.
        for (int r = 0; r < sel.recordCount(); ++r)
            renumberIds << sel.value(r, QStringLiteral("ID")).toInt();
        conn.close();
    }

    TDataModule1 dm(settings, official);
    data::StoredProc &list = dm.proc(QStringLiteral("APPLIED_ATHLETE_SEL"));
    ResultGrid grid;
    grid.resize(900, 600);
    // The grid is bound to the data module's source for this procedure, so each list.refresh below
    // also rebuilds the grid.
    grid.setup(dm.source(QStringLiteral("APPLIED_ATHLETE_SEL")), athleteColumns(dm));
    list.setParam(QStringLiteral("COMPET"), 1);
    list.setParam(QStringLiteral("DIRECTOR"), 1);
    list.setParam(QStringLiteral("SCHOOL"), 3);
    // The first open happens outside the timed loop, so the timed runs do not include a cold first
    // call.
    list.open();
    Raw raw(db);
    // Ours and the baseline take turns, so that both see the same machine load.
    QVector<double> open, fetch;
    int fetched = 0;
    // The baseline fetch and our refresh alternate within each run instead of running in two
    // blocks.
    for (int i = 0; i < kRuns; ++i) {
        fetch << raw.fetch("SELECT * FROM APPLIED_ATHLETE_SEL(1, 1, 3)", &fetched);
        QElapsedTimer t;
        t.start();
        list.refresh(); // procedure call, model reset, sort, merge, footer sum, focus
        open << t.nsecsElapsed() / 1e6;
    }
    const double ours = median(open);
    const double baseFetch = median(fetch);
    say(QStringLiteral("client library fetch of %1 rows on a prepared statement: %2 ms")
            .arg(fetched)
            .arg(baseFetch, 0, 'f', 1));
    say(QStringLiteral("open list of %1 rows (call, model, sort, merge): %2 ms (rows %3, sum %4)")
            .arg(kBigTeam)
            .arg(ours, 0, 'f', 1)
            .arg(grid.rowCount())
            .arg(grid.gridModel()->footerText(
                grid.gridModel()->columnIndex(QStringLiteral("gridAthleteA_PRICE")))));
    say(QStringLiteral("ratio open_list_10000 %1").arg(ours / baseFetch, 0, 'f', 2));

    // Switches the list to school 5. The grid then holds the 1,000-entry team that is renumbered
    // and that the confirmation prints.
    list.setParam(QStringLiteral("SCHOOL"), 5);
    list.refresh();
    QVector<QPair<int, int>> numbers;
    // Pairs each ID with its 1-based position: the first listed ID gets 1 and the last gets 1000.
    for (int i = 0; i < renumberIds.size(); ++i)
        numbers.append({renumberIds.at(i), i + 1});
    QVector<double> renumber, calls;
    for (int i = 0; i < kRuns; ++i) {
        calls << raw.calls("EXECUTE PROCEDURE APPLIED_ATHLETE_UPD_INDEX(?, ?)", numbers);
        // Every number off again, so that each run renumbers the whole team.
        raw.exec("UPDATE APPLIED_ATHLETE SET A_IDX = 0 WHERE COMPET_ID = 1 AND SCHOOL_ID = 5");
        QElapsedTimer t;
        t.start();
        // The timing covers both list refreshes as well as the 1,000 updates, which the printed
        // label states.
        dm.UpdateAthleteIndexNo(); // list, the 1,000 numbers in one transaction, list again
        renumber << t.nsecsElapsed() / 1e6;
    }
    const double oursRenumber = median(renumber);
    const double baseCalls = median(calls);
    say(QStringLiteral("client library %1 calls in one transaction: %2 ms")
            .arg(numbers.size())
            .arg(baseCalls, 0, 'f', 1));
    say(QStringLiteral("renumber %1 entries (with both list runs): %2 ms")
            .arg(kRenumberTeam)
            .arg(oursRenumber, 0, 'f', 1));
    say(QStringLiteral("ratio renumber_1000 %1").arg(oursRenumber / baseCalls, 0, 'f', 2));

    QElapsedTimer t;
    // The timed span covers both building the document from the grid and writing the PDF.
    t.start();
    report::Document doc = SparringConfirmation::build(grid, QStringLiteral("서울체육고등학교"),
                                                       QStringLiteral("벤치마크 대회"));
    const QString pdf = dir.filePath(QStringLiteral("confirm.pdf"));
    // If writing fails, the line is still printed with a "not written" suffix instead of ending
    // the bench.
    const bool written = doc.writePdf(pdf);
    say(QStringLiteral("confirmation of %1 rows to PDF: %2 ms, %3 pages, %4 KB%5")
            .arg(grid.rowCount())
            .arg(t.elapsed())
            .arg(doc.pageCount())
            .arg(QFileInfo(pdf).size() / 1024)
            .arg(written ? QString() : QStringLiteral(" (not written)")));
    // Returns 0 on every path that reaches here. Figures are printed for reading and are not
    // checked against limits.
    return 0;
}
