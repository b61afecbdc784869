// A window whose call waits on the server, on a fresh embedded demo database: its input waits
// from the first moment, the cover names the action after a moment and offers "취소" later, a
// cancelled save stores nothing and says so, and the rest of the program stays usable.
#include "data/Connection.h"
#include "data/DbError.h"
#include "support/DemoLogins.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "widgets/BusyCover.h"
#include "widgets/MessageService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <future>

using namespace data;

class TestBusyCover : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Connection> m_conn;

    int saved()
    {
        return m_db
            ->adminValue(QStringLiteral("SELECT COUNT(*) FROM APPLIED_ATHLETE WHERE A_NAME = '덮개선수'"))
            .toInt();
    }

    // A save whose body holds on the link's thread until gate opens.
    PendingCall *heldSave(QObject *context, std::shared_future<void> gate, bool *done)
    {
        return m_conn->workAsync(
            QStringLiteral("저장"),
            [gate](UnitCalls &unit) {
                unit.call(QStringLiteral("APPLIED_ATHLETE_INS"),
                          demo::entryInputs(QStringLiteral("20261215000000401"),
                                            demo::validJumin(QStringLiteral("100101300401")),
                                            QStringLiteral("덮개선수")));
                gate.wait();
            },
            context, [done] { *done = true; });
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDb>();
        m_conn = std::make_unique<Connection>();
        m_conn->setSettings(m_db->settings());
        m_conn->setBinding(demo::binding(demo::kApproved));
    }
    void cleanup()
    {
        m_conn.reset();
        m_db.reset();
    }

    void coverHoldsTheWindowAndCancelStoresNothing()
    {
        MessageService::Recorder recorder;
        QWidget other; // another window of the program
        auto *otherEdit = new QLineEdit(&other);
        other.show();
        QWidget window;
        auto *edit = new QLineEdit(&window);
        auto *button = new QPushButton(QStringLiteral("저장"), &window);
        (new QVBoxLayout(&window))->addWidget(edit);
        window.layout()->addWidget(button);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });

        std::promise<void> open;
        std::shared_future<void> gate = open.get_future().share();
        bool done = false;
        PendingCall *save = Busy::watch(&window, heldSave(&window, gate, &done), Busy::saving());
        TBusyCover *cover = TBusyCover::of(&window);
        QVERIFY(cover);
        QCOMPARE(cover->geometry(), window.rect());

        // At once: the window's input waits, the other window's does not.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QCOMPARE(clicks, 0);
        QCOMPARE(edit->text(), QString());
        QTest::keyClicks(otherEdit, QStringLiteral("xy"));
        QCOMPARE(otherEdit->text(), QStringLiteral("xy"));

        // The action's name, then "취소".
        auto *label = cover->findChild<QLabel *>(QStringLiteral("lblBusy"));
        QTRY_VERIFY(label->isVisible());
        QCOMPARE(cover->text(), QStringLiteral("저장하는 중…"));
        QVERIFY(!cover->cancelShown());
        QTRY_VERIFY_WITH_TIMEOUT(cover->cancelShown(), 5000);

        auto *cancel = cover->findChild<QPushButton *>(QStringLiteral("btnBusyCancel"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        open.set_value();
        QTRY_VERIFY(save->isFinished());
        QVERIFY(!done);
        QCOMPARE(save->error()->kind(), DbError::Kind::Cancelled);
        QCOMPARE(recorder.lastText(), QStringLiteral("저장을 취소했습니다. 아무것도 저장되지 않았습니다."));
        QCOMPARE(saved(), 0);

        // The cover lifts and the window takes input again.
        QTRY_VERIFY(!TBusyCover::of(&window));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    void quickCallShowsNothingAndSaves()
    {
        MessageService::Recorder recorder;
        QWidget window;
        window.resize(200, 100);
        window.show();
        std::promise<void> open;
        open.set_value();
        bool done = false;
        PendingCall *save =
            Busy::watch(&window, heldSave(&window, open.get_future().share(), &done), Busy::saving());
        QTRY_VERIFY(save->isFinished());
        QVERIFY(done);
        QVERIFY(!save->error());
        QVERIFY(recorder.shown.isEmpty());
        QCOMPARE(saved(), 1);
        QTRY_VERIFY(!TBusyCover::of(&window));
    }
};

VORN_TEST_MAIN(TestBusyCover)
#include "tst_busycover.moc"
