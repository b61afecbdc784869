// The program's own flows against the association's server, reached through its service as a
// deployment does (vorn-gate and Firebird on this machine, set up by the project's own command):
// start-up and login through the real windows, entries added, edited and deleted, the official's
// record saved, a confirmation and a card printed.
#include "app/GlobalVars.h"
#include "app/Startup.h"
#include "app/UfmCompetMain.h"
#include "app/uLogin.h"
#include "data/DbError.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "officials/NameTag.h"
#include "officials/UfmCoachRegist.h"
#include "pumsae/UfmAthletesPum.h"
#include "sparring/UEntryConfirm.h"
#include "sparring/UfmAthleteEdit.h"
#include "sparring/UfmAthletes.h"
#include "support/DemoLogins.h"
#include "support/LoginWaits.h"
#include "support/TestMain.h"
#include "support/TestServer.h"
#include "support/TestSession.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>

#include <memory>

using namespace GlobalVars;

class TestServerFlows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

    QStringList names(const ResultGrid *g) const
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->displayText(r, QStringLiteral("gridAthleteA_NAME"));
        return out;
    }

    // Fills the editor once the list window shows it (modal) and saves. Over the network the
    // window may still be loading when a timer fires, so this waits until the editor shows.
    static void whenEditorOpens(QWidget *window, int category, int weight, const QString &name,
                                const QString &jumin, int triesLeft = 1000)
    {
        QTimer::singleShot(10, window, [=] {
            auto *dlg = window->findChild<TfmAthleteEdit *>();
            if (!dlg || !dlg->isVisible()) {
                if (triesLeft > 0)
                    whenEditorOpens(window, category, weight, name, jumin, triesLeft - 1);
                return;
            }
            if (category)
                dlg->setCategoryKey(category);
            if (weight)
                dlg->setWeightKey(weight);
            if (!name.isEmpty())
                dlg->EditName->setText(name);
            if (!jumin.isEmpty())
                dlg->EditJumin->setText(jumin);
            dlg->btnSave->click();
            if (dlg->isVisible()) // refused: the message says why; do not leave the test waiting
                dlg->btnCancel->click();
        });
    }

    // The service's open sessions of one official ('D') or dojang ('C'), read as the administrator.
    int sessionsOf(char kind, int id) const
    {
        QString out;
        if (!m_server->isql(
                QStringLiteral("SYSDBA"), qEnvironmentVariable("VORN_SYSDBA_PASSWORD"),
                QStringLiteral("SET HEADING OFF;\nSELECT COUNT(*) FROM GATE_SESSION WHERE CALLER_KIND "
                               "= '%1' AND CALLER_ID = %2;\n")
                    .arg(QLatin1Char(kind))
                    .arg(id),
                &out)) {
            qWarning("isql: %s", qPrintable(out));
            return -1;
        }
        return out.trimmed().toInt();
    }

private slots:
    void initTestCase() { VORN_START_TEST_SERVER(m_server); }
    void init() { GlobalVars::resetForTests(); }

    // The program as a club starts it: the settings name the service and its certificate, the
    // login window checks the version, the official logs in and the main window opens.
    void startUpAndLoginReachTheMainWindow()
    {
        const QString binary = qEnvironmentVariable("VORN_APP_BINARY");
        if (binary.isEmpty())
            QSKIP("VORN_APP_BINARY not set (run through CTest)");
        const data::ConnectionSettings s = m_server->client();
        {
            QSettings ini;
            ini.beginGroup(QStringLiteral("Server"));
            ini.setValue(QStringLiteral("Address"), s.address);
            ini.setValue(QStringLiteral("Certificate"), s.certificate);
        }
        MessageService::Recorder rec;
        whenLoginShows([](TfmLogin *) {
            fmLogin->findChild<QRadioButton *>(QStringLiteral("rbSchool"))->setChecked(true);
            fmLogin->findChild<QLineEdit *>(QStringLiteral("edtSearchName"))
                ->setText(QStringLiteral("김민준"));
            fmLogin->findChild<QLineEdit *>(QStringLiteral("edtSearchBirth"))
                ->setText(QStringLiteral("780412"));
            fmLogin->findChild<QPushButton *>(QStringLiteral("btnLogin"))->click();
        });
        QList<bool> enabled;
        bool connected = false;
        std::function<void(int)> poll = [&](int triesLeft) {
            QTimer::singleShot(10, [&, triesLeft] {
                TfmCompetMain *m = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *c = qobject_cast<TfmCompetMain *>(w); c && c->isVisible())
                        m = c;
                if (m) {
                    connected = DataModule1 && DataModule1->UniConnection1->isConnected();
                    for (const char *name :
                         {"btnDirectorEdit", "btnCenterInfo", "btnRegFight", "btnRegPumsae"})
                        enabled << m->findChild<QPushButton *>(QLatin1String(name))->isEnabled();
                    m->close();
                } else if (triesLeft > 0) {
                    poll(triesLeft - 1);
                } else {
                    QCoreApplication::quit();
                }
            });
        };
        poll(2000);
        const int code = RunApplication(*qobject_cast<VornApplication *>(qApp), binary);
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.lastText()));
        QCOMPARE(code, 0);
        QVERIFY(connected);
        QCOMPARE(enabled, (QList<bool>{true, false, true, false}));
        QCOMPARE(LoginMode, 0);
        QCOMPARE(DirectorId, 1);
        QSettings().remove(QStringLiteral("Server"));
    }

    // The login window's link and session go on in the data module: no second login, the lookups
    // and the association's details come in one request, and the dojang's list shows the dojang
    // as the login found it without logging in again.
    void dataModuleGoesOnWithTheLoginsSession()
    {
        const QString binary = qEnvironmentVariable("VORN_APP_BINARY");
        if (binary.isEmpty())
            QSKIP("VORN_APP_BINARY not set (run through CTest)");
        MessageService::Recorder rec;
        TfmLogin login(m_server->client());
        login.setProgramFile(binary);
        login.show();
        QTRY_VERIFY(!login.connection()->isCalling());
        login.findChild<QRadioButton *>(QStringLiteral("rbCenter"))->setChecked(true);
        login.findChild<QLineEdit *>(QStringLiteral("edtSearchName"))->setText(QStringLiteral("박지훈"));
        login.findChild<QLineEdit *>(QStringLiteral("edtSearchBirth"))->setText(QStringLiteral("760215"));
        login.findChild<QPushButton *>(QStringLiteral("btnLogin"))->click();
        QTRY_COMPARE(login.result(), int(QDialog::Accepted));
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.lastText()));
        const int sessions = sessionsOf('C', CenterId);
        QVERIFY(sessions > 0);

        TDataModule1 dm(m_server->client(), GlobalVars::SessionBinding(), login.connection());
        QVERIFY(dm.UniConnection1->isConnected());
        QVERIFY(!login.connection()->isConnected());
        // Each lookup read together holds what it gives alone, in the same order.
        for (const char *name : {"ATHLETE_WEIGHT_LOOKUP", "APPLIED_KIND_LOOKUP", "REGISTED_DIRECTOR_LOOK",
                                 "ASSOCIATION_INFO_SEL"}) {
            data::StoredProc &p = dm.proc(QLatin1String(name));
            QVERIFY2(p.isOpen(), name);
            QCOMPARE(
                p.rows(),
                dm.UniConnection1->call(p.def(), QVector<QVariant>(qsizetype(p.def().inputs.size()))).rows);
        }
        QVERIFY(dm.proc(QStringLiteral("APPLIED_KIND_LOOKUP")).recordCount() > 0);

        TfmAthletesPum w;
        testsession::showLoaded(w);
        auto *centers = w.findChild<ResultGrid *>(QStringLiteral("gridCenter"));
        QCOMPARE(centers->rowCount(), 1);
        QCOMPARE(centers->focusedValue(QStringLiteral("ID")).toInt(), CenterId);
        QCOMPARE(centers->focusedValue(QStringLiteral("CENTER_NAME")).toString(), CenterName);
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.lastText()));
        QCOMPARE(sessionsOf('C', CenterId), sessions);
    }

    // Entries added, edited and deleted through the list window; the server renumbers, keeps the
    // category's price and prints the confirmation with masked resident numbers.
    void entriesThroughTheListWindow()
    {
        // As after a login: the session values first, then the data module that works for them.
        testsession::official(demo::kApproved);
        TDataModule1 dm(m_server->client(), GlobalVars::SessionBinding());
        TfmAthletes w;
        testsession::showLoaded(w);
        QVERIFY(w.gridSchool->locate(QStringLiteral("SCHOOL_ID"), 5));
        testsession::settle(w);
        MessageService::Recorder rec;
        const QStringList before = names(w.gridAthlete);

        whenEditorOpens(&w, 1, 1, QStringLiteral("서버하나"), QStringLiteral("1402013123453"));
        w.btnAthleteAddClick();
        testsession::settle(w);
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.lastText()));
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("A_NAME")).toString(),
                 QStringLiteral("서버하나"));
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("A_PRICE")).toDouble(), 50000.0);
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("A_PAYED")).toInt(), 0);

        whenEditorOpens(&w, 0, 0, QStringLiteral("서버두리"), {});
        w.btnAthleteEditClick();
        testsession::settle(w);
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.lastText()));
        QCOMPARE(w.gridAthlete->focusedValue(QStringLiteral("A_NAME")).toString(),
                 QStringLiteral("서버두리"));
        QCOMPARE(names(w.gridAthlete).size(), before.size() + 1);

        const report::Document doc = SparringConfirmation::build(
            *w.gridAthlete, w.gridSchool->focusedValue(QStringLiteral("SCHOOL_NAME")).toString(),
            CurCompetName);
        const QString printed = doc.pageTexts(0).join(QLatin1Char('\n'));
        QVERIFY2(printed.contains(QStringLiteral("140201-3******")), qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("1402013123453")));

        QVERIFY(w.gridAthlete->locate(QStringLiteral("A_NAME"), QStringLiteral("서버두리")));
        rec.answers << QMessageBox::Yes;
        w.btnAthleteDelClick();
        testsession::settle(w);
        QCOMPARE(names(w.gridAthlete), before);
        data::StoredProc &list = dm.proc(QStringLiteral("APPLIED_ATHLETE_SEL"));
        for (int r = 0; r < list.recordCount(); ++r)
            QCOMPARE(list.value(r, QStringLiteral("A_IDX")).toInt(), r + 1);
    }

    // The official's own record: saved through the window, read back, and printed as a card.
    void officialRecordSavedAndCardPrinted()
    {
        // As after a login: the session values first, then the data module that works for them.
        testsession::official(demo::kApproved);
        TDataModule1 dm(m_server->client(), GlobalVars::SessionBinding());
        auto w = std::make_unique<TfmCoachRegist>(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        testsession::showLoaded(*w);
        MessageService::Recorder rec;
        auto *email = w->findChild<QLineEdit *>(QStringLiteral("edtEmail"));
        QVERIFY(email);
        email->setText(QStringLiteral("minjun@server.example"));
        w->findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        QVERIFY(!rec.shown.isEmpty());
        QVERIFY2(!rec.lastText().contains(QStringLiteral("권한")), qPrintable(rec.lastText()));

        data::StoredProc stored(dm.UniConnection1, QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH"));
        stored.setParam(QStringLiteral("RYEAR"), 2026);
        stored.setParam(QStringLiteral("NAME"), QStringLiteral("김민준"));
        stored.setParam(QStringLiteral("JUMIN"), QStringLiteral("7804121158810"));
        stored.open();
        QCOMPARE(stored.fieldString("M_EMAIL"), QStringLiteral("minjun@server.example"));
        QCOMPARE(stored.fieldString("APPROVED").toInt(), 1);

        auto *grid = w->findChild<ResultGrid *>(QStringLiteral("gridSchool"));
        QVERIFY(grid->locate(QStringLiteral("SCHOOL_NAME"), QStringLiteral("서울체육고등학교")));
        NameTagData row;
        QVERIFY(w->nameTagData(row));
        QVERIFY(!row.d_picture.isEmpty());
        const QStringList card = NameTagDocument(row, CardKind::Official).pageTexts(0);
        QVERIFY(card.contains(QStringLiteral("김민준")));
        QVERIFY(card.contains(QStringLiteral("서울체육고등학교")));
    }

    // A list longer than one batch through the service shows its first batch at once; the rest
    // comes from the same answer afterwards, or is let go, and the link goes on either way.
    void longListArrivesInParts()
    {
        testsession::official(demo::kApproved);
        data::Connection c;
        c.setSettings(m_server->client());
        c.setBinding(GlobalVars::SessionBinding());
        QVector<QVector<QVariant>> entries;
        for (int i = 0; i < 1500; ++i)
            entries << QVector<QVariant>{
                QVariant(),
                0,
                QStringLiteral("묶음%1").arg(i),
                1,
                demo::validJumin(QStringLiteral("91%1").arg(i, 10, 10, QLatin1Char('0'))),
                1,
                3,
                QStringLiteral("2026-01-01"),
                0,
                0,
                0,
                QStringLiteral("9%1").arg(i, 16, 10, QLatin1Char('0')),
                5,
                1,
                1,
                1,
                50000.0};
        c.callMany(*data::findProc(QStringLiteral("APPLIED_ATHLETE_INS")), entries);
        const data::ProcDef &list = *data::findProc(QStringLiteral("APPLIED_ATHLETE_SEL"));
        const QVector<QVariant> inputs{1, 1, 5};
        const auto sorted = [](QVector<QVector<QVariant>> rows) {
            std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
                return a.value(0).toLongLong() < b.value(0).toLongLong();
            });
            return rows;
        };
        const QVector<QVector<QVariant>> whole = sorted(c.call(list, inputs).rows);
        QVERIFY(whole.size() > 1500);

        std::shared_ptr<data::PendingRows> rest;
        data::Connection::Rows head = c.callHead(list, inputs, &rest);
        QVERIFY(rest);
        QVERIFY(!head.rows.isEmpty() && head.rows.size() < whole.size());
        head.rows += c.fetchRest(rest);
        QCOMPARE(sorted(head.rows), whole);

        // Let go: the rest is gone, and the link answers the next call.
        c.callHead(list, inputs, &rest);
        QVERIFY(rest);
        data::Connection::dropRest(rest);
        bool gone = false;
        try {
            c.fetchRest(rest);
        } catch (const data::DbError &) {
            gone = true;
        }
        QVERIFY(gone);
        QCOMPARE(sorted(c.call(list, inputs).rows), whole);
    }
};

VORN_TEST_MAIN(TestServerFlows)
#include "tst_serverflows.moc"
