// Round trips and time of every user action over a slow link: the program's own start-up, login,
// windows and data module against the association's server on this machine (server/setup-server.sh:
// Firebird and this build's service vorn-gate on 127.0.0.1:8443), reached as the programs reach it,
// through the service, with a relay in front of the service's port that holds every packet 10 ms
// each way (20 ms per round trip) and counts the round trips. Entry lists of 1,000 and 10,000
// entries. Prints one line per action:
//   roundtrips ACTION N  ms T  budget B
// and, without a budget, what follows an action while the user already sees its result (the rest
// of a long list, the commit after a quiet moment) and the reference figures:
//   roundtrips ACTION N  ms T  (why)
// Each line ends with the calls the action sent to the service and the links it opened
// ("calls 3: A B C  new links 1"): N, the relay's count, also takes in the HTTP/2 flow-control
// frames the program sends while a long answer streams in, which nobody waits for.
// Then the service's own cost on this machine, without the relay: a few hundred calls of a small
// select, a list of 1,000 entries and an edit, through the service and straight to Firebird with
// the client library (as the service itself connects), alternately:
//   servicecost PROC p50 X ms p99 Y ms direct p50 A ms p99 B ms ratio p50 R
// The benchmark needs root, the firebird user, the three server passwords (VORN_SYSDBA_PASSWORD,
// VORN_CLIENT_PASSWORD, VORN_STAFF_PASSWORD), isql-fb, the service program (gate/vorn-gate beside
// bench/, or VORN_GATE_BINARY) and python3 with the relay (VORN_LATENCY_RELAY, by default
// ../shared/tools/latency-relay.py beside the source folder); without them it says why and ends
// without figures. Run it alone on the server (bench/run.sh takes the lock named by
// VORN_SERVER_LOCK).
#include "app/Application.h"
#include "app/GlobalVars.h"
#include "app/Startup.h"
#include "app/UfmCompetMain.h"
#include "app/uLogin.h"
#include "common/Log.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/ProcCatalogue.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "gate/vorn_gate.pb.h"
#include "officials/UfmCoachRegist.h"
#include "pumsae/UfmAthletePumEdit.h"
#include "pumsae/UfmAthletesPum.h"
#include "sparring/UfmAthleteEdit.h"
#include "sparring/UfmAthletes.h"
#include "widgets/MessageService.h"
#include "widgets/ReportPreview.h"
#include "widgets/ResultGrid.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <grpcpp/support/client_interceptor.h>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A login straight to the local Firebird server, its password from the environment.
data::ConnectionSettings onServer(const QString &db, const char *user, const char *passwordVariable)
{
    data::ConnectionSettings s;
    s.server = QStringLiteral("127.0.0.1");
    s.port = 3050;
    s.database = db;
    s.user = QLatin1String(user);
    s.password = qEnvironmentVariable(passwordVariable);
    return s;
}

const int kDelayMs = 10; // each way

// Round trips a user action may take through the service.
constexpr int kStartBudget = 3;  // start to the login window
constexpr int kLoginBudget = 5;  // login to the main window
constexpr int kListBudget = 3;   // open any list, 10,000 entries included
constexpr int kSwitchBudget = 2; // switch team or competition
constexpr int kDeleteBudget = 2; // delete an entry
constexpr int kEditorBudget = 2; // open an editor
constexpr int kSaveBudget = 2;   // any save
constexpr int kRecordBudget = 3; // the official's record with its photo
// Where setup-server.sh makes the service listen, and the certificate the programs pin: it names
// IP 127.0.0.1, the relay's address too.
const char kGateListen[] = "127.0.0.1:8443";
const quint16 kGatePort = 8443;
const char kGateCertificate[] = "/etc/vorn/gate.crt";

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString sourceDir()
{
    const QString env = qEnvironmentVariable("VORN_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(VORN_SOURCE_DIR) : env;
}

// The service program of this build (as the suites choose theirs).
QString gateProgram()
{
    if (const QString named = qEnvironmentVariable("VORN_GATE_BINARY"); !named.isEmpty())
        return named;
    const QFileInfo built(
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../gate/vorn-gate")));
    return built.isExecutable() ? built.canonicalFilePath() : QString();
}

QString relayScript()
{
    const QString env = qEnvironmentVariable("VORN_LATENCY_RELAY");
    return env.isEmpty()
               ? QDir(sourceDir()).absoluteFilePath(QStringLiteral("../shared/tools/latency-relay.py"))
               : env;
}

// ---- the program's calls to the service --------------------------------------------------------

// Every request the program sends to the service, named by its procedure: the relay counts the
// HTTP/2 flow-control frames a long answer makes the client send as round trips too, so each
// action's line also says which calls it made.
class CallLog
{
public:
    static CallLog &instance()
    {
        static CallLog log;
        return log;
    }
    void add(const QString &call)
    {
        std::lock_guard lock(m_mutex);
        m_calls << call;
    }
    qsizetype mark() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls.size();
    }
    QStringList since(qsizetype mark) const
    {
        std::lock_guard lock(m_mutex);
        return m_calls.mid(mark);
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_calls;
};

class CallInterceptor final : public grpc::experimental::Interceptor
{
public:
    explicit CallInterceptor(const char *method) : m_method(QLatin1String(method)) {}

    void Intercept(grpc::experimental::InterceptorBatchMethods *methods) override
    {
        using grpc::experimental::InterceptionHookPoints;
        if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::PRE_SEND_MESSAGE))
            CallLog::instance().add(name(methods->GetSendMessage()));
        methods->Proceed();
    }

private:
    QString name(const void *message) const
    {
        namespace pb = vorn::gate::v1;
        const QString rpc = m_method.section(QLatin1Char('/'), -1);
        if (!message)
            return rpc;
        if (rpc == QLatin1String("Run"))
            return QString::fromStdString(static_cast<const pb::Call *>(message)->procedure());
        if (rpc == QLatin1String("RunUnit")) {
            QStringList parts;
            for (const pb::Call &c : static_cast<const pb::Unit *>(message)->calls())
                parts << QString::fromStdString(c.procedure());
            return QStringLiteral("UNIT[%1]").arg(parts.join(u'+'));
        }
        return rpc;
    }

    QString m_method;
};

class CallInterceptorFactory final : public grpc::experimental::ClientInterceptorFactoryInterface
{
public:
    grpc::experimental::Interceptor *CreateClientInterceptor(grpc::experimental::ClientRpcInfo *info) override
    {
        return new CallInterceptor(info->method());
    }
};

// ---- the relay's totals ----------------------------------------------------------------------

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The relay's totals so far (turns: round trips, conns: connections made); -1 when it does not
// answer.
int relayTotal(quint16 control, const QByteArray &name)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in a = loopback(control);
    QByteArray line;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0) {
        char buf[256];
        ssize_t got;
        while (!line.contains('\n') && (got = ::recv(fd, buf, sizeof buf, 0)) > 0)
            line.append(buf, got);
    }
    ::close(fd);
    for (const QByteArray &field : line.trimmed().split(' ')) {
        if (field.startsWith(name + '='))
            return field.mid(name.size() + 1).toInt();
    }
    return -1;
}

int relayTurns(quint16 control)
{
    return relayTotal(control, "turns");
}

// Lets queued work run (the pending writes' commit after its quiet moment, repaints) for ms.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The round trips and the time an action took, the calls it made and the links it opened.
struct Taken
{
    int turns = 0;
    double ms = 0;
    QStringList calls;
    int links = 0;
};

// "  calls 3: A B C" and "  new links 1" (a TLS link costs two round trips before its first call).
QString callsText(const Taken &t)
{
    QString text = QStringLiteral("  calls %1").arg(t.calls.size());
    // The same call several times in a row as "NAME x3".
    QStringList names;
    for (qsizetype i = 0; i < t.calls.size();) {
        qsizetype n = 1;
        while (i + n < t.calls.size() && t.calls.at(i + n) == t.calls.at(i))
            ++n;
        names << (n > 1 ? QStringLiteral("%1 x%2").arg(t.calls.at(i)).arg(n) : t.calls.at(i));
        i += n;
    }
    if (!names.isEmpty())
        text += QStringLiteral(": ") + names.join(u' ');
    if (t.links > 0)
        text += QStringLiteral("  new links %1").arg(t.links);
    return text;
}

// Counts the round trips and the time of one action at a time.
class Meter
{
public:
    explicit Meter(quint16 control) : m_control(control) {}

    void begin()
    {
        // What the event loop does between two clicks: windows closed by the last action go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_turns = relayTurns(m_control);
        m_conns = relayTotal(m_control, "conns");
        m_calls = CallLog::instance().mark();
        m_clock.start();
        m_began = QTime::currentTime();
    }

    // Prints the action's line; later counts what the action left for the quiet moment after it
    // (the commit of autocommitted writes), which the user does not wait for.
    Taken end(const QString &action, int budget, bool later = false, const QString &note = {})
    {
        const Taken t = taken();
        line(action, t, budget, later ? 1300 : 0, note);
        return t;
    }

    // A line for what several measured parts took together.
    static void total(const QString &action, const QVector<Taken> &parts, int budget)
    {
        Taken sum;
        for (const Taken &t : parts) {
            sum.turns += t.turns;
            sum.ms += t.ms;
            sum.calls += t.calls;
            sum.links += t.links;
        }
        say(QStringLiteral("roundtrips %1 %2  ms %3  budget %4%5%6")
                .arg(action)
                .arg(sum.turns)
                .arg(sum.ms, 0, 'f', 1)
                .arg(budget)
                .arg(sum.turns > budget ? QStringLiteral("  OVER") : QString(), callsText(sum)));
    }

    // A figure with no budget of its own: what follows an action while the user already sees its
    // result, or a reference.
    Taken note(const QString &action, const QString &why)
    {
        const Taken t = taken();
        say(QStringLiteral("roundtrips %1 %2  ms %3  (%4)%5")
                .arg(action)
                .arg(t.turns)
                .arg(t.ms, 0, 'f', 1)
                .arg(why, callsText(t)));
        return t;
    }

    // What an action left for the quiet moment after it (the writes' commit), counted apart.
    void later(const QString &action)
    {
        const int before = relayTurns(m_control);
        const qsizetype calls = CallLog::instance().mark();
        settle(1300);
        Taken t;
        t.calls = CallLog::instance().since(calls);
        say(QStringLiteral(
                "roundtrips %1_later %2  (not waited for: the writes' commit after a quiet moment)%3")
                .arg(action)
                .arg(relayTurns(m_control) - before)
                .arg(callsText(t)));
    }

    quint16 control() const { return m_control; }

private:
    Taken taken() const
    {
        const double ms = m_clock.nsecsElapsed() / 1e6;
        // VORN_TRACE=1: when each action ran, to be matched with a trace of the server's calls.
        static const bool trace = qEnvironmentVariableIsSet("VORN_TRACE");
        if (trace)
            say(QStringLiteral("trace %1 .. %2")
                    .arg(m_began.toString(QStringLiteral("HH:mm:ss.zzz")),
                         QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))));
        return {relayTurns(m_control) - m_turns, ms, CallLog::instance().since(m_calls),
                relayTotal(m_control, "conns") - m_conns};
    }

    // later: how long to wait for what the action left for the quiet moment after it.
    void line(const QString &action, const Taken &t, int budget, int laterMs, const QString &note)
    {
        QString text = QStringLiteral("roundtrips %1 %2  ms %3  budget %4")
                           .arg(action)
                           .arg(t.turns)
                           .arg(t.ms, 0, 'f', 1)
                           .arg(budget);
        if (laterMs > 0) {
            const int before = relayTurns(m_control);
            settle(laterMs);
            text += QStringLiteral("  later %1").arg(relayTurns(m_control) - before);
        }
        if (t.turns > budget)
            text += QStringLiteral("  OVER") + (note.isEmpty() ? QString() : QStringLiteral(": ") + note);
        say(text + callsText(t));
    }

    quint16 m_control;
    int m_turns = 0;
    int m_conns = 0;
    qsizetype m_calls = 0;
    QElapsedTimer m_clock;
    QTime m_began;
};

template <typename T> T *child(QObject *parent, const char *name)
{
    T *w = parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!w)
        qFatal("bench: no control %s", name);
    return w;
}

TfmCompetMain *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *m = qobject_cast<TfmCompetMain *>(w))
            return m;
    }
    return nullptr;
}

// Clicks a button that opens a modal dialog of type D; when the dialog shows, shown() runs (to
// take the figures) and close() ends the dialog.
template <typename D>
void whileModal(QAbstractButton *button, const std::function<void()> &shown,
                const std::function<void(D *)> &close)
{
    auto *poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, shown, close] {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        poll->stop();
        shown();
        close(d);
        poll->deleteLater();
    });
    poll->start();
    button->click();
}

void closePreviews(QWidget *main)
{
    for (ReportPreview *p : main->findChildren<ReportPreview *>())
        p->close();
    QApplication::processEvents();
}

// ---- one program run: start-up, login and the work of one kind of user -------------------------

struct Drive
{
    QString kind; // "official" or "dojang"
    int size = 0;
    QString photo;     // a 12-megapixel picture for the official's record
    bool once = false; // the actions whose cost does not depend on the list size
    Meter meter;
    MessageService::Recorder recorder;

    QString n(const char *action) const
    {
        return QStringLiteral("%1_%2").arg(QLatin1String(action)).arg(size);
    }

    // The rest of a long list, which the window fetches once it has shown the first rows (the
    // user sees the list and the fee box fills a moment later): counted apart from the action,
    // here at once rather than when the event loop gets to it.
    void rest(ResultGrid *grid, const char *action)
    {
        if (grid->isComplete())
            return;
        meter.begin();
        grid->rowCount();
        meter.note(n(action), QStringLiteral("not waited for: the list already shows"));
    }

    // The official record's photo and attachments, which follow the record once it shows.
    Taken pictures(QWidget *window, const char *action)
    {
        auto *record = qobject_cast<TfmCoachRegist *>(window);
        if (!record || !record->picturesPending())
            return {};
        meter.begin();
        record->loadPictures();
        return meter.note(QLatin1String(action), QStringLiteral("the record already shows"));
    }

    // The protocol's floor for a list: the same procedure called again on its own (no window, no
    // model), through the same connection.
    void floor(const char *proc, const QList<QPair<QString, QVariant>> &inputs, const char *action)
    {
        data::StoredProc probe(DataModule1->UniConnection1, QLatin1String(proc));
        for (const auto &[name, value] : inputs)
            probe.setParam(name, value);
        probe.open();
        meter.begin();
        probe.refresh();
        probe.recordCount();
        meter.note(n(action), QStringLiteral("reference: the whole list called on its own"));
    }

    void officialWork(TfmCompetMain *main)
    {
        meter.begin();
        child<QPushButton>(main, "btnRegFight")->click();
        meter.end(n("open_sparring_list"), kListBudget);
        auto *w = qobject_cast<TfmAthletes *>(main->ActiveWorkWindow());
        if (w)
            rest(w->gridAthlete, "open_sparring_list_rest");
        floor("APPLIED_ATHLETE_SEL",
              {{QStringLiteral("COMPET"), 1}, {QStringLiteral("DIRECTOR"), 1}, {QStringLiteral("SCHOOL"), 3}},
              "floor_select_sparring_list");
        if (!w || w->gridAthlete->rowCount() != size) {
            say(QStringLiteral("sparring list shows %1 rows, expected %2")
                    .arg(w ? w->gridAthlete->rowCount() : -1)
                    .arg(size));
            if (!w)
                return;
        }

        if (once) {
            data::StoredProc &lookup = DataModule1->proc(QStringLiteral("APPLIED_KIND_LOOKUP"));
            meter.begin();
            lookup.refresh();
            meter.end(QStringLiteral("select_prepared"), 2);
            data::StoredProc &index = DataModule1->proc(QStringLiteral("APPLIED_ATHLETE_UPD_INDEX"));
            index.setParam(QStringLiteral("ID"), w->gridAthlete->value(0, QStringLiteral("ID")));
            index.setParam(QStringLiteral("A_IDX"), w->gridAthlete->value(0, QStringLiteral("A_IDX")));
            meter.begin();
            index.execute();
            meter.end(QStringLiteral("write_commit_first"), kSaveBudget, true);
            meter.begin();
            index.execute();
            index.execute();
            meter.end(QStringLiteral("write_commit_two_in_a_row"), 2 * kSaveBudget, true);
        }

        // Switching: to the other team (a few entries) and back to the large one; to a
        // competition without entries and back.
        w->gridSchool->locate(QStringLiteral("SCHOOL_ID"), 5);
        meter.begin();
        w->gridSchool->locate(QStringLiteral("SCHOOL_ID"), 3);
        meter.end(n("switch_team_sparring"), kSwitchBudget);
        rest(w->gridAthlete, "switch_team_sparring_rest");
        w->gridCompet->locate(QStringLiteral("ID"), 3);
        meter.begin();
        w->gridCompet->locate(QStringLiteral("ID"), 1);
        meter.end(n("switch_competition_sparring"), kSwitchBudget);
        rest(w->gridAthlete, "switch_competition_sparring_rest");

        if (once) {
            meter.begin();
            whileModal<TfmAthleteEdit>(
                w->btnAthleteAdd,
                [this] { meter.end(QStringLiteral("open_sparring_editor_add"), kEditorBudget); },
                [](TfmAthleteEdit *d) { d->btnCancel->click(); });
            w->gridAthlete->focusRow(0);
            meter.begin();
            whileModal<TfmAthleteEdit>(
                w->btnAthleteEdit,
                [this] { meter.end(QStringLiteral("open_sparring_editor_edit"), kEditorBudget); },
                [](TfmAthleteEdit *d) { d->btnCancel->click(); });
        }

        meter.begin();
        w->btnPrint->click();
        meter.end(n("print_sparring_confirmation"), 0);
        closePreviews(main);

        w->gridAthlete->focusRow(size / 2);
        recorder.answers << QMessageBox::Yes;
        meter.begin();
        w->btnAthleteDel->click();
        meter.end(n("delete_sparring_entry"), kDeleteBudget);
        rest(w->gridAthlete, "delete_sparring_entry_rest");
        meter.later(n("delete_sparring_entry"));
        if (w->gridAthlete->rowCount() != size - 1)
            say(QStringLiteral("after the delete the list shows %1 rows").arg(w->gridAthlete->rowCount()));

        if (!once)
            return;
        // The official record with the 2.2 MB photo stored before pictures were scaled.
        meter.begin();
        child<QPushButton>(main, "btnDirectorEdit")->click();
        const Taken shown = meter.end(QStringLiteral("open_official_record_2.2MB_photo"), kRecordBudget);
        QWidget *record = main->ActiveWorkWindow();
        Meter::total(QStringLiteral("open_official_record_2.2MB_photo_with_pictures"),
                     {shown, pictures(record, "open_official_record_2.2MB_photo_pictures")}, kRecordBudget);
        recorder.files << photo;
        meter.begin();
        child<QPushButton>(record, "btnPicture")->click();
        meter.end(QStringLiteral("pick_official_photo_12MP"), 0);
        meter.begin();
        child<QPushButton>(record, "btnSave")->click();
        meter.end(QStringLiteral("save_official_record_new_photo"), kSaveBudget, true);
        child<QPushButton>(main, "btnRegFight")->click();
        meter.begin();
        child<QPushButton>(main, "btnDirectorEdit")->click();
        const Taken again = meter.end(QStringLiteral("open_official_record_new_photo"), kRecordBudget);
        Meter::total(QStringLiteral("open_official_record_new_photo_with_pictures"),
                     {again, pictures(main->ActiveWorkWindow(), "open_official_record_new_photo_pictures")},
                     kRecordBudget);
        meter.begin();
        child<QPushButton>(main->ActiveWorkWindow(), "btnSave")->click();
        meter.end(QStringLiteral("save_official_record_unchanged_photo"), kSaveBudget, true);
    }

    void dojangWork(TfmCompetMain *main)
    {
        meter.begin();
        child<QPushButton>(main, "btnRegPumsae")->click();
        meter.end(n("open_pumsae_list"), kListBudget);
        auto *w = qobject_cast<TfmAthletesPum *>(main->ActiveWorkWindow());
        if (!w)
            return;
        rest(w->athleteGrid(), "open_pumsae_list_rest");
        floor("APPLIED_ATHLETE2_SEL", {{QStringLiteral("COMPET"), 1}, {QStringLiteral("SCHOOL"), 1}},
              "floor_select_pumsae_list");
        ResultGrid *grid = w->athleteGrid();
        if (grid->rowCount() != size)
            say(QStringLiteral("pumsae list shows %1 rows, expected %2").arg(grid->rowCount()).arg(size));

        auto *compet = child<ResultGrid>(w, "gridCompet");
        compet->locate(QStringLiteral("ID"), 3);
        meter.begin();
        compet->locate(QStringLiteral("ID"), 1);
        meter.end(n("switch_competition_pumsae"), kSwitchBudget);
        rest(grid, "switch_competition_pumsae_rest");

        // Two team entries: the first visit fetches the members, a second visit shows them cached.
        QVector<int> teams;
        for (int r = 0; r < grid->rowCount() && teams.size() < 2; ++r) {
            if (grid->value(r, QStringLiteral("TEAM_NO")).toInt() > 0)
                teams << r;
        }
        if (teams.size() == 2) {
            grid->focusRow(0);
            meter.begin();
            grid->focusRow(teams[0]);
            meter.end(n("pumsae_focus_new_team"), 1);
            grid->focusRow(teams[1]);
            meter.begin();
            grid->focusRow(teams[0]);
            meter.end(n("pumsae_focus_seen_team"), 0);
            meter.begin();
            for (int r = 0; r < 100; ++r)
                grid->focusRow(r);
            meter.end(n("pumsae_focus_walk_100_rows"), 100, false);
        }

        if (once) {
            meter.begin();
            whileModal<TfmAthletePumEdit>(
                child<QPushButton>(w, "btnAthleteAdd"),
                [this] { meter.end(QStringLiteral("open_pumsae_editor_add"), kEditorBudget); },
                [](TfmAthletePumEdit *d) { child<QPushButton>(d, "btnCancel")->click(); });
            if (!teams.isEmpty())
                grid->focusRow(teams[0]);
            meter.begin();
            whileModal<TfmAthletePumEdit>(
                child<QPushButton>(w, "btnAthleteEdit"),
                [this] { meter.end(QStringLiteral("open_pumsae_editor_edit_team"), kEditorBudget); },
                [](TfmAthletePumEdit *d) { child<QPushButton>(d, "btnCancel")->click(); });
        }

        meter.begin();
        child<QPushButton>(w, "btnPrint")->click();
        meter.end(n("print_pumsae_receipt"), 0);
        meter.begin();
        QCoreApplication::processEvents();
        meter.note(n("print_pumsae_receipt_then_focus_last_row"),
                   QStringLiteral("not waited for: the preview already shows; a team's members there"));
        closePreviews(main);

        grid->focusRow(size / 2);
        recorder.answers << QMessageBox::Yes;
        meter.begin();
        child<QPushButton>(w, "btnAthleteDel")->click();
        meter.end(n("delete_pumsae_entry"), kDeleteBudget);
        rest(grid, "delete_pumsae_entry_rest");
        meter.later(n("delete_pumsae_entry"));
        if (grid->rowCount() != size - 1)
            say(QStringLiteral("after the delete the pumsae list shows %1 rows").arg(grid->rowCount()));
    }

    // Runs the program's start-up with a driver: the login window is filled in and the login
    // pressed once it shows, and the work begins once the main window shows.
    int run(VornApplication &app)
    {
        QObject watcher;
        bool mainShown = false;
        struct ShowFilter : QObject
        {
            std::function<bool(QObject *, QEvent *)> f;
            bool eventFilter(QObject *o, QEvent *e) override { return f(o, e); }
        } filter;
        bool loginShown = false;
        std::function<void()> logIn;
        filter.f = [&](QObject *o, QEvent *e) {
            // The login acts once the window's own first work (the version check) is done.
            if (!loginShown && e->type() == QEvent::Show && qobject_cast<TfmLogin *>(o)) {
                loginShown = true;
                QTimer::singleShot(0, &watcher, logIn);
            }
            if (!mainShown && e->type() == QEvent::Show && qobject_cast<TfmCompetMain *>(o)) {
                mainShown = true;
                meter.end(QStringLiteral("login_to_main_window_%1").arg(kind), kLoginBudget);
                QTimer::singleShot(0, &watcher, [this] {
                    TfmCompetMain *main = mainWindow();
                    // What the start-up leaves for after the main window shows (the login's
                    // connection given back), counted apart.
                    const int before = relayTurns(meter.control());
                    settle(500);
                    say(QStringLiteral("roundtrips after_main_window_shows_%1 %2  (not waited for)")
                            .arg(kind)
                            .arg(relayTurns(meter.control()) - before));
                    try {
                        if (kind == QLatin1String("official"))
                            officialWork(main);
                        else
                            dojangWork(main);
                    } catch (const std::exception &failure) {
                        say(QStringLiteral("failed: %1").arg(QString::fromLocal8Bit(failure.what())));
                    }
                    for (const MessageService::Shown &s : recorder.shown) {
                        if (s.kind != MessageService::Kind::Question)
                            say(QStringLiteral("message: ") + s.text);
                    }
                    main->close();
                });
            }
            return false;
        };
        app.installEventFilter(&filter);

        logIn = [this] {
            if (!fmLogin || !fmLogin->isVisible()) {
                say(QStringLiteral("the login window did not show"));
                return;
            }
            meter.end(QStringLiteral("start_to_login_window_%1").arg(kind), kStartBudget);
            const bool official = kind == QLatin1String("official");
            child<QRadioButton>(fmLogin, official ? "rbSchool" : "rbCenter")->setChecked(true);
            child<QLineEdit>(fmLogin, "edtRegYear")->setText(QStringLiteral("2026"));
            child<QLineEdit>(fmLogin, "edtSearchName")
                ->setText(official ? QStringLiteral("김민준") : QStringLiteral("박지훈"));
            child<QLineEdit>(fmLogin, "edtSearchBirth")
                ->setText(official ? QStringLiteral("780412") : QStringLiteral("760215"));
            meter.begin();
            child<QPushButton>(fmLogin, "btnLogin")->click();
        };
        meter.begin();
        const int code = RunApplication(app);
        app.removeEventFilter(&filter);
        if (!mainShown)
            say(QStringLiteral("the main window did not show; messages: ") +
                recorder.texts().join(QStringLiteral(" / ")));
        return code;
    }
};

int runChild(int argc, char *argv[])
{
    // bench_roundtrips --drive KIND SIZE CONTROL_PORT PHOTO ONCE
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const int size = QByteArray(argv[3]).toInt();
    const quint16 control = quint16(QByteArray(argv[4]).toUInt());
    const QString photo = QString::fromLocal8Bit(argv[5]);
    const bool once = QByteArray(argv[6]) == "1";
    // Before any channel exists: it applies to the channels made after it.
    static CallInterceptorFactory calls;
    grpc::experimental::RegisterGlobalClientInterceptorFactory(&calls);
    VornApplication app(argc, argv);
    Drive drive{
        .kind = kind, .size = size, .photo = photo, .once = once, .meter = Meter(control), .recorder = {}};
    return drive.run(app);
}

// ---- the parent: server, data, relay ------------------------------------------------------------

QString unavailable()
{
    if (::geteuid() != 0 || !getpwnam("firebird"))
        return QStringLiteral("needs root and the firebird user");
    for (const char *var : {"VORN_SYSDBA_PASSWORD", "VORN_CLIENT_PASSWORD", "VORN_STAFF_PASSWORD"}) {
        if (qEnvironmentVariableIsEmpty(var))
            return QStringLiteral("%1 is not set").arg(QLatin1String(var));
    }
    if (QStandardPaths::findExecutable(QStringLiteral("isql-fb")).isEmpty())
        return QStringLiteral("isql-fb is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        return QStringLiteral("python3 is not installed");
    if (!QFileInfo::exists(relayScript()))
        return QStringLiteral("the latency relay %1 is missing (set VORN_LATENCY_RELAY)").arg(relayScript());
    if (gateProgram().isEmpty())
        return QStringLiteral("the service program is not built (gate/vorn-gate beside bench/; or name it in "
                              "VORN_GATE_BINARY)");
    return {};
}

bool run(const QString &program, const QStringList &args, QString *output, int timeoutMs = 600000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool done = p.waitForFinished(timeoutMs);
    *output = QString::fromLocal8Bit(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// SQL as the administrator, straight to the server (not through the relay).
bool isql(const QString &db, const QString &sql, QString *output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), qEnvironmentVariable("VORN_SYSDBA_PASSWORD"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-ch"),
                                        QStringLiteral("UTF8"), QStringLiteral("127.0.0.1/3050:") + db});
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    const bool done = p.waitForFinished(600000);
    *output = QString::fromUtf8(p.readAll());
    return done && p.exitCode() == 0 && !output->contains(QStringLiteral("Statement failed"));
}

// The sparring team of school 3 (official 1) and the pumsae entries of dojang 1, both in
// competition 1, with exactly size entries each; every tenth pumsae entry is a team of three.
QString fillSql(int size)
{
    return QStringLiteral(
               "SET TERM ^ ;\n"
               "EXECUTE BLOCK AS\n"
               "  DECLARE I INTEGER = 0;\n"
               "  DECLARE K INTEGER;\n"
               "  DECLARE G VARCHAR(17);\n"
               "BEGIN\n"
               "  DELETE FROM APPLIED_ATHLETE WHERE COMPET_ID = 1 AND SCHOOL_ID = 3;\n"
               "  DELETE FROM APPLIED_ATHLETE2 WHERE COMPET_ID = 1 AND SCHOOL_ID = 1;\n"
               "  WHILE (I < %1) DO BEGIN\n"
               "    K = MOD(I * 7, 12);\n"
               "    INSERT INTO APPLIED_ATHLETE (CATEGORY_ID, A_NAME, A_JUMIN, A_WEIGHT, A_YEAR, REG_DATE,\n"
               "      A_PAYED, A_IDX, HAS_PICTURE, A_GUID, SCHOOL_ID, COMPET_ID, PLAYER_GROUP, DIRECTOR_ID, "
               "A_PRICE)\n"
               "    VALUES (0, '선수' || :I, LPAD(1000000 + :I, 13, '0'),\n"
               "      DECODE(:K, 0, 1, 1, 2, 2, 3, 3, 6, 4, 7, 5, 10, 6, 12, 7, 16, 8, 20, 9, 25, 10, 26, "
               "29),\n"
               "      1 + MOD(:I, 6), '2026-08-10', IIF(MOD(:I, 3) = 0, 1, 0), :I + 1, 0,\n"
               "      'S' || LPAD(:I, 16, '0'), 3, 1,\n"
               "      DECODE(:K, 0, 1, 1, 1, 2, 1, 3, 2, 4, 2, 5, 3, 6, 3, 7, 4, 8, 5, 9, 5, 10, 6, 6),\n"
               "      1, IIF(:K >= 8, 70000, 50000));\n"
               "    G = 'P' || LPAD(I, 16, '0');\n"
               "    IF (MOD(I, 10) = 5) THEN BEGIN\n"
               "      INSERT INTO APPLIED_ATHLETE2 (CATEGORY_ID, A_NAME, A_JUMIN, A_WEIGHT, A_YEAR, "
               "REG_DATE, A_PAYED,\n"
               "        A_IDX, HAS_PICTURE, A_GUID, SCHOOL_ID, COMPET_ID, PLAYER_GROUP, A_GROUP, "
               "DIRECTOR_NAME,\n"
               "        LOCATION_NAME, TEAM_NO, SCHOOL_NAME, A_PRICE)\n"
               "      VALUES (0, '팀' || :I, '', 37 + MOD(:I, 3), 0, '2026-08-10', 0, 0, 0, :G, 1, 1, 9, "
               "MOD(:I, 2),\n"
               "        '박지훈', '강서구', 1 + MOD(:I / 10, 30000), '', 50000);\n"
               "      INSERT INTO APPLIED_TEAM_ATHLETE (JONGMOK, TEAM_ID, A_NAME, A_JUMIN, A_IDX, TEAM_NO, "
               "TEAM_NAME, A_GUID)\n"
               "        VALUES (1, 0, '단원' || :I || 'a', LPAD(3000000 + :I, 13, '0'), 1, 1, '팀' || :I, "
               ":G);\n"
               "      INSERT INTO APPLIED_TEAM_ATHLETE (JONGMOK, TEAM_ID, A_NAME, A_JUMIN, A_IDX, TEAM_NO, "
               "TEAM_NAME, A_GUID)\n"
               "        VALUES (1, 0, '단원' || :I || 'b', LPAD(4000000 + :I, 13, '0'), 2, 1, '팀' || :I, "
               ":G);\n"
               "      INSERT INTO APPLIED_TEAM_ATHLETE (JONGMOK, TEAM_ID, A_NAME, A_JUMIN, A_IDX, TEAM_NO, "
               "TEAM_NAME, A_GUID)\n"
               "        VALUES (1, 0, '단원' || :I || 'c', LPAD(5000000 + :I, 13, '0'), 3, 1, '팀' || :I, "
               ":G);\n"
               "    END ELSE\n"
               "      INSERT INTO APPLIED_ATHLETE2 (CATEGORY_ID, A_NAME, A_JUMIN, A_WEIGHT, A_YEAR, "
               "REG_DATE, A_PAYED,\n"
               "        A_IDX, HAS_PICTURE, A_GUID, SCHOOL_ID, COMPET_ID, PLAYER_GROUP, A_GROUP, "
               "DIRECTOR_NAME,\n"
               "        LOCATION_NAME, TEAM_NO, SCHOOL_NAME, A_PRICE)\n"
               "      VALUES (0, '품새' || :I, LPAD(2000000 + :I, 13, '0'), 30 + MOD(:I, 5), 0, "
               "'2026-08-10', 0, 0, 0,\n"
               "        :G, 1, 1, 7, MOD(:I, 2), '박지훈', '강서구', 0, '한강중학교', 30000);\n"
               "    I = I + 1;\n"
               "  END\n"
               "END^\n"
               "SET TERM ; ^\n"
               "COMMIT;\n")
        .arg(size);
}

// A 12-megapixel camera picture of about 2.2 MB.
QByteArray cameraPicture()
{
    QImage img(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int noise = int(rng.bounded(16u));
            line[x] = qRgb((x / 16 + noise) & 0xff, (y / 12 + noise) & 0xff, ((x + y) / 28 + noise) & 0xff);
        }
    }
    QByteArray best;
    for (int quality = 95; quality >= 30; quality -= 5) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "JPEG", quality);
        best = bytes;
        if (bytes.size() <= 2300 * 1024)
            break;
    }
    return best;
}

// A loopback port nobody listens on now.
quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// ---- the service's own cost per call -------------------------------------------------------------

struct Spread
{
    double p50 = 0, p99 = 0;
};

Spread spread(QVector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.isEmpty())
        return {};
    const qsizetype n = ms.size();
    return {ms.at(n / 2), ms.at(std::min<qsizetype>(n - 1, qsizetype(std::ceil(0.99 * double(n))) - 1))};
}

// One procedure called calls times through the service and as many times straight to Firebird,
// in turns, so that both meet the same machine; a few calls first warm both links up. Both ways
// must bring the same number of rows (rows, when not -1). A write goes each way to a row of its
// own (inputs[0] through the service, inputs[1] straight), so that neither waits for the other.
void serviceCost(const QString &name, data::Connection &gate, data::Connection &direct, const QString &proc,
                 const QVector<QVector<QVariant>> &inputs, int rows, const QString &note)
{
    const int calls = 300;
    const data::ProcDef *def = data::findProc(proc);
    if (!def) {
        say(QStringLiteral("servicecost %1: no procedure %2 in the catalogue").arg(name, proc));
        return;
    }
    QVector<double> through, straight;
    try {
        QElapsedTimer clock;
        for (int i = -20; i < calls; ++i) {
            qsizetype got[2] = {0, 0};
            for (int way = 0; way < 2; ++way) {
                data::Connection &c = way == 0 ? gate : direct;
                clock.start();
                got[way] = c.call(*def, inputs.value(way, inputs.value(0))).rows.size();
                if (i >= 0)
                    (way == 0 ? through : straight) << clock.nsecsElapsed() / 1e6;
            }
            if (got[0] != got[1] || (rows >= 0 && got[0] != rows)) {
                say(QStringLiteral("servicecost %1: %2 rows through the service, %3 straight, expected %4")
                        .arg(name)
                        .arg(got[0])
                        .arg(got[1])
                        .arg(rows));
                return;
            }
        }
    } catch (const data::DbError &e) {
        say(QStringLiteral("servicecost %1 failed: %2 (%3)").arg(name, e.message(), e.detail()));
        return;
    }
    const Spread g = spread(through), d = spread(straight);
    say(QStringLiteral("servicecost %1 p50 %2 ms p99 %3 ms direct p50 %4 ms p99 %5 ms ratio p50 %6  "
                       "(%7 calls each way, %8)")
            .arg(name)
            .arg(g.p50, 0, 'f', 2)
            .arg(g.p99, 0, 'f', 2)
            .arg(d.p50, 0, 'f', 2)
            .arg(d.p99, 0, 'f', 2)
            .arg(d.p50 > 0 ? g.p50 / d.p50 : 0.0, 0, 'f', 2)
            .arg(calls)
            .arg(note));
}

// The service's cost on this machine (no relay): the official's session through the service and
// the same official bound on a direct login, as the service itself connects.
void serviceCosts(const QString &db)
{
    const data::Binding official =
        data::Binding::official(2026, QStringLiteral("김민준"), QStringLiteral("7804121158810"));
    data::ConnectionSettings viaGate;
    viaGate.address = QLatin1String(kGateListen);
    viaGate.certificate = QLatin1String(kGateCertificate);
    viaGate.timeoutSeconds = 60;
    data::ConnectionSettings straight = onServer(db, "VORN_CLIENT", "VORN_CLIENT_PASSWORD");
    straight.timeoutSeconds = 60;
    data::Connection gate, direct;
    gate.setSettings(viaGate);
    gate.setBinding(official);
    direct.setSettings(straight);
    direct.setBinding(official);
    say(QStringLiteral("== the service's own cost per call on this machine (no relay)"));

    const QVector<QVariant> team{1, 1, 3}; // competition 1, official 1, his school 3
    serviceCost(QStringLiteral("COMPETITIONS_SEL_SHOW"), gate, direct,
                QStringLiteral("COMPETITIONS_SEL_SHOW"), {{}}, -1, QStringLiteral("the competitions shown"));
    serviceCost(QStringLiteral("APPLIED_ATHLETE_SEL_1000"), gate, direct,
                QStringLiteral("APPLIED_ATHLETE_SEL"), {team}, 1000, QStringLiteral("1000 rows"));

    // An edit as the entry editor saves it, of two entries as they stand.
    QVector<QVector<QVariant>> edits;
    try {
        const data::Connection::Rows entries =
            direct.call(*data::findProc(QStringLiteral("APPLIED_ATHLETE_SEL")), team);
        for (int row : {0, 1}) {
            QVector<QVariant> edit;
            for (const char *column : {"ID", "A_NAME", "A_SEX", "A_JUMIN", "A_WEIGHT", "A_YEAR", "A_PRICE"})
                edit << entries.rows.value(row).value(entries.columns.indexOf(QLatin1String(column)));
            edits << edit;
        }
    } catch (const data::DbError &e) {
        say(QStringLiteral("servicecost APPLIED_ATHLETE_UPD: the entries could not be read: %1")
                .arg(e.detail()));
    }
    if (edits.size() == 2)
        serviceCost(QStringLiteral("APPLIED_ATHLETE_UPD"), gate, direct,
                    QStringLiteral("APPLIED_ATHLETE_UPD"), edits, 0,
                    QStringLiteral("an edit, committed each"));
    gate.close();
    direct.close();
}

int runParent(int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    if (const QString why = unavailable(); !why.isEmpty()) {
        say(QStringLiteral("roundtrip benchmark skipped: ") + why);
        return 0;
    }
    QTemporaryDir dir;
    // The server runs as user firebird: it must reach and own the file.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
    Log::setFile(dir.filePath(QStringLiteral("bench_roundtrips.log")));
    const QString db = dir.filePath(QStringLiteral("vornmain.fdb"));
    QString out;
    if (!run(QDir(sourceDir()).filePath(QStringLiteral("server/setup-server.sh")),
             {QStringLiteral("--demo"), QStringLiteral("--database"), db, QStringLiteral("--listen"),
              QLatin1String(kGateListen), QStringLiteral("--gate"), gateProgram()},
             &out)) {
        say(QStringLiteral("roundtrip benchmark skipped: the server could not be set up: ") + out.trimmed());
        return 0;
    }
    // A direct login for the comparison with the service, as the suites make it (a deployed
    // server has none); the password goes to isql on its standard input.
    QString password = qEnvironmentVariable("VORN_CLIENT_PASSWORD");
    password.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!isql(db,
              QStringLiteral("CREATE OR ALTER USER VORN_CLIENT PASSWORD '%1' USING PLUGIN Srp;\nCOMMIT;\n")
                  .arg(password),
              &out)) {
        say(QStringLiteral("roundtrip benchmark skipped: could not create the login VORN_CLIENT: ") +
            out.trimmed());
        return 0;
    }

    // The official's photo as stored before pictures were scaled, and a new camera picture.
    const QByteArray picture = cameraPicture();
    const QString photo = dir.filePath(QStringLiteral("camera.jpg"));
    {
        QFile f(photo);
        f.open(QIODevice::WriteOnly);
        f.write(picture);
    }
    {
        const data::ConnectionSettings admin = onServer(db, "SYSDBA", "VORN_SYSDBA_PASSWORD");
        data::Connection conn;
        conn.setSettings(admin);
        conn.setBinding(
            data::Binding::official(2026, QStringLiteral("김민준"), QStringLiteral("7804121158810")));
        data::StoredProc upd(&conn, QStringLiteral("REGISTED_DIRECTOR_ATTACH_UPD"));
        upd.setParam(QStringLiteral("A_GUID"), QStringLiteral("20260106093015123"));
        upd.setParam(QStringLiteral("A_PICTURE"), picture);
        upd.execute();
        conn.close();
    }
    say(QStringLiteral("stored photo and camera picture: %1 KB, 4000 x 3000").arg(picture.size() / 1024));

    // The program's settings: the service through the relay, its certificate pinned by its file.
    const quint16 port = freePort();
    const quint16 control = freePort();
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config + QStringLiteral("/vorn"));
    {
        QSettings s(config + QStringLiteral("/vorn/vorn-online.conf"), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Server"));
        s.setValue(QStringLiteral("Address"), QStringLiteral("127.0.0.1:%1").arg(port));
        s.setValue(QStringLiteral("Certificate"), QLatin1String(kGateCertificate));
        s.endGroup();
        s.beginGroup(QStringLiteral("Database"));
        s.setValue(QStringLiteral("Timeout"), 60);
    }

    QProcess relay;
    relay.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    relay.start(QStringLiteral("python3"), {relayScript(), QString::number(port), QString::number(kGatePort),
                                            QString::number(kDelayMs), QString::number(control)});
    relay.waitForStarted();
    for (int i = 0; i < 50 && relayTurns(control) < 0; ++i)
        QThread::msleep(100);
    if (relayTurns(control) < 0) {
        say(QStringLiteral("roundtrip benchmark skipped: the latency relay did not start"));
        return 0;
    }
    say(QStringLiteral("the service (%1) through the relay: %2 ms each way, %3 ms per round trip")
            .arg(QLatin1String(kGateListen))
            .arg(kDelayMs)
            .arg(2 * kDelayMs));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")));
    // VORN_BENCH_SIZES="1000" runs one size only (while looking into one figure); "0" none.
    QList<int> sizes{1000, 10000};
    if (const QString only = qEnvironmentVariable("VORN_BENCH_SIZES"); !only.isEmpty()) {
        sizes.clear();
        for (const QString &part : only.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (part.trimmed().toInt() > 0)
                sizes << part.trimmed().toInt();
    }
    bool once = true;
    for (int size : sizes) {
        if (!isql(db, fillSql(size), &out)) {
            say(QStringLiteral("filling %1 entries failed: %2").arg(size).arg(out.trimmed()));
            break;
        }
        say(QStringLiteral("== %1 entries in the sparring team and in the dojang's pumsae list").arg(size));
        for (const char *kind : {"official", "dojang"}) {
            QProcess drive;
            drive.setProcessEnvironment(env);
            drive.setProcessChannelMode(QProcess::ForwardedChannels);
            drive.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--drive"), QLatin1String(kind), QString::number(size),
                         QString::number(control), photo, once ? QStringLiteral("1") : QStringLiteral("0")});
            if (!drive.waitForFinished(1800000) || drive.exitCode() != 0)
                say(QStringLiteral("the %1 run ended with status %2")
                        .arg(QLatin1String(kind))
                        .arg(drive.exitCode()));
        }
        once = false;
    }
    relay.terminate();
    relay.waitForFinished(5000);

    if (!isql(db, fillSql(1000), &out)) {
        say(QStringLiteral("filling 1000 entries failed: %1").arg(out.trimmed()));
        return 0;
    }
    serviceCosts(db);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 7 && QByteArray(argv[1]) == "--drive")
        return runChild(argc, argv);
    return runParent(argc, argv);
}
