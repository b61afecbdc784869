/*
 * Exercises the main window shell: its layout and status panels, which launcher buttons each login
 * mode enables, how a launcher button replaces the open work window, how a closed competition is
 * explained, and how errors and the localisation file are handled. The data module and test
 * database live for the whole case, while the main window and message recorder are rebuilt for
 * every test. init clears the globals and the window-class registry, then registers the real work
 * windows again, so classes a test registers for itself never reach later tests. Most tests call
 * show(), click or send events, then read ActiveWorkWindow, the status panels and the recorded
 * messages.
 */
#include "app/GlobalVars.h"
#include "app/Localisation.h"
#include "app/UfmCompetMain.h"
#include "app/WorkWindows.h"
#include "common/AppError.h"
#include "data/UDataModule1.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <memory>

using namespace GlobalVars;

namespace {

// A work window whose button fails with an error nobody catches.
class FailingWindow : public QWidget
{
public:
    explicit FailingWindow(QWidget *parent) : QWidget(parent)
    {
        auto *b = new QPushButton(QStringLiteral("실행"), this);
        b->setObjectName(QStringLiteral("btnFail"));
        // The exception leaves the slot unhandled; errorInWorkWindowShownAsText expects its text
        // to reach the recorder as an Error message, with the main window still visible and this
        // window still open.
        connect(b, &QPushButton::clicked, [] { throw AppError(QStringLiteral("작업 중 오류가 났습니다.")); });
    }
};

// A work window that refuses to close (unsaved edits, say).
class StubbornWindow : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Ignoring the event keeps the window alive, so windowRefusingToCloseStays can check that
    // OpenChildForm then leaves it in place and opens nothing else.
    void closeEvent(QCloseEvent *e) override { e->ignore(); }
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TfmCompetMain> main;
    // Collects the messages shown while it exists, so tests compare shown, caption, kind and
    // texts() instead of waiting on dialogs.
    std::unique_ptr<MessageService::Recorder> rec;
    // The real work windows read through the data module, as after a login.
    std::unique_ptr<TestDb> db;
    // Built in initTestCase from the test database's settings and the session binding, and reset
    // before db in cleanupTestCase, so the module never outlives its database.
    std::unique_ptr<TDataModule1> dm;

    QPushButton *button(const char *name) const
    {
        // Returns nullptr when no button has that object name; callers dereference it directly.
        return main->findChild<QPushButton *>(QLatin1String(name));
    }
    QString openClass() const
    {
        QWidget *w = main->ActiveWorkWindow();
        // An empty string means no work window is open; the data rows use "" for that case.
        return w ? w->property("vornClassName").toString() : QString();
    }
    void show()
    {
        // A fresh frame each time; cleanup resets it, so every test starts without a work window.
        main = std::make_unique<TfmCompetMain>();
        main->show();
        // Waiting for exposure makes later geometry checks and grab() calls see a laid-out,
        // painted window.
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    // Work windows closed so far are freed.
    int workWindowCount() const
    {
        // Closed work windows are deleted later, so they are flushed first; otherwise, just after
        // a replacement, the old and new window would both count and give 2.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        // Only direct children of the client area that carry the vornClassName property are
        // counted, so the background panel and any other child are left out.
        const auto children = main->ClientArea()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *w : children)
            n += w->property("vornClassName").isValid();
        return n;
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDb>();
        dm = std::make_unique<TDataModule1>(db->settings(), GlobalVars::SessionBinding());
    }
    void cleanupTestCase()
    {
        dm.reset();
        db.reset();
    }
    void init()
    {
        // The order matters: globals first, then the registry is emptied and refilled, so
        // TfmEmpty, TfmStubborn and TfmFailing from earlier tests are gone.
        GlobalVars::resetForTests();
        ClearWindowClassesForTests();
        RegisterWorkWindows();
        rec = std::make_unique<MessageService::Recorder>();
    }
    void cleanup()
    {
        // The window is destroyed while the recorder still exists, so anything shown during
        // teardown is still captured.
        main.reset();
        rec.reset();
    }

    void layout()
    {
        AppVersion = QStringLiteral("1.2.3.4");
        show();
        QCOMPARE(main->windowTitle(), QStringLiteral("온라인 대회접수"));
        QCOMPARE(main->StatusPanel(1)->text(), QStringLiteral("버전: 1.2.3.4"));
        // The data module works on an embedded test database: the demo database, not a server.
        QCOMPARE(main->StatusPanel(2)->text(), QStringLiteral("데모 데이터베이스"));
        QCOMPARE(main->StatusPanel(3)->text(), QString());
        QCOMPARE(main->StatusPanel(0)->width(), 500);
        QWidget *panel = main->findChild<QWidget *>(QStringLiteral("pnlMain"));
        QCOMPARE(panel->geometry(), QRect(283, 104, 625, 440));
        const char *names[] = {"btnDirectorEdit", "btnCenterInfo", "btnRegFight", "btnRegPumsae"};
        const char *captions[] = {"임원정보", "도장정보", "겨루기접수", "품새접수"};
        // names and captions are parallel arrays: index i pairs a button's object name with its
        // expected text.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(button(names[i])->text(), QString::fromUtf8(captions[i]));
            QCOMPARE(button(names[i])->size(), QSize(184, 50));
            QVERIFY(button(names[i])->toolTip().isEmpty());
        }
        QVERIFY(!main->findChild<QLabel *>(QStringLiteral("imgLogo"))->pixmap().isNull());
    }

    // Title bars show the windows' own captions: no application name is added to them, and
    // message boxes carry the program's title.
    void titlesAreTheCaptionsAlone()
    {
        // Qt adds an application display name to every title bar when one is set.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        show();
        QCOMPARE(main->windowTitle(), QStringLiteral("온라인 대회접수"));
        QCOMPARE(main->windowHandle()->title(), QStringLiteral("온라인 대회접수"));
        // Mode 0 with DirectorApproved 0 is the unapproved-official case, so the click yields
        // exactly one message, and its caption is what gets checked.
        LoginMode = 0;
        DirectorApproved = 0;
        QTest::mouseClick(button("btnRegFight"), Qt::LeftButton);
        testsession::settleLists();
        QCOMPARE(rec->shown.size(), 1);
        QCOMPARE(rec->shown.first().caption, QStringLiteral("온라인 임원 및 대회접수"));
        rec->clear();
        MessageService::confirmDelete(main.get());
        QCOMPARE(rec->shown.first().caption, QStringLiteral("자료삭제"));
    }

    void hintGoesToPanelZero()
    {
        LoginMode = 0;
        show();
        QPushButton *b = button("btnDirectorEdit");
        QStatusTipEvent tip(b->statusTip());
        // The status-tip event goes to the button itself; the check expects its text to end up in
        // panel 0 of the frame.
        QCoreApplication::sendEvent(b, &tip);
        QCOMPARE(main->StatusPanel(0)->text(),
                 QStringLiteral("임원정보 조회 및 수정(소속학교(단체) 및 첨부파일 등록)"));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)));
        // Entering btnRegPumsae alone, with no status-tip event, is expected to put that button's
        // hint in panel 0 while panel 2 keeps the database note.
        QCoreApplication::sendEvent(button("btnRegPumsae"), &enter);
        QCOMPARE(main->StatusPanel(0)->text(), QStringLiteral("품새 출전선수 등록"));
        QCOMPARE(main->StatusPanel(2)->text(), QStringLiteral("데모 데이터베이스"));
    }

    void buttonsByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<bool>>("enabled");
        // Flags are in the order director, dojang, sparring, pumsae: officials get the director
        // and sparring buttons, dojang pumsae gets dojang and pumsae, dojang sparring gets dojang
        // and sparring.
        QTest::newRow("official") << 0 << QList<bool>{true, false, true, false};
        QTest::newRow("dojang pumsae") << 1 << QList<bool>{false, true, false, true};
        QTest::newRow("dojang sparring") << 2 << QList<bool>{false, true, true, false};
    }
    void buttonsByMode()
    {
        QFETCH(int, mode);
        QFETCH(QList<bool>, enabled);
        LoginMode = mode;
        show();
        const QList<bool> actual{button("btnDirectorEdit")->isEnabled(), button("btnCenterInfo")->isEnabled(),
                                 button("btnRegFight")->isEnabled(), button("btnRegPumsae")->isEnabled()};
        QCOMPARE(actual, enabled);
    }

    void sparringButton_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("approved");
        QTest::addColumn<QString>("opens");
        QTest::addColumn<QString>("message");
        QTest::newRow("approved official") << 0 << 1 << "TfmAthletes"
                                           << "";
        QTest::newRow("unapproved official") << 0 << 0 << ""
                                             << "승인된 임원만 등록을 할 수 있습니다. 협회에 문의 하세요.";
        QTest::newRow("dojang sparring") << 2 << 0 << "TfmAthletesCenter"
                                         << "";
    }
    void sparringButton()
    {
        QFETCH(int, mode);
        QFETCH(int, approved);
        QFETCH(QString, opens);
        QFETCH(QString, message);
        // Officials log in as the approved or unapproved demo official by row; dojang rows use the
        // demo dojang with the row's mode.
        if (mode == 0)
            testsession::official(approved ? demo::kApproved : demo::kUnapproved);
        else
            testsession::center(demo::kHanmaum, mode);
        DirectorApproved = approved;
        // Bound after the session values are set, so the data module reads for this login.
        testsession::bind(*dm);
        show();
        QTest::mouseClick(button("btnRegFight"), Qt::LeftButton);
        testsession::settleLists();
        QCOMPARE(openClass(), opens);
        QCOMPARE(rec->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // The refused row must leave no stray work window behind.
        QCOMPARE(workWindowCount(), opens.isEmpty() ? 0 : 1);
    }

    void launcherReplacesWindows()
    {
        testsession::official(demo::kApproved);
        testsession::bind(*dm);
        show();
        QTest::mouseClick(button("btnRegFight"), Qt::LeftButton);
        testsession::settleLists();
        // A QPointer becomes null once the list window is deleted, which the check after the
        // replacement relies on.
        QPointer<QWidget> list = main->ActiveWorkWindow();
        QCOMPARE(openClass(), QStringLiteral("TfmAthletes"));
        QCOMPARE(list->geometry(), main->ClientArea()->rect());

        QTest::mouseClick(button("btnDirectorEdit"), Qt::LeftButton);
        QCOMPARE(openClass(), QStringLiteral("TfmCoachRegist"));
        QCOMPARE(workWindowCount(), 1);
        QVERIFY(list.isNull());

        // The button of the window already open keeps it.
        QPointer<QWidget> coach = main->ActiveWorkWindow();
        QTest::mouseClick(button("btnDirectorEdit"), Qt::LeftButton);
        // Clicking the open window's own button must not rebuild it: the pointer stays the same.
        QCOMPARE(main->ActiveWorkWindow(), coach.data());
        QCOMPARE(workWindowCount(), 1);

        // The work window follows the frame's size.
        main->resize(1300, 800);
        // QTRY because the frame's resize reaches the work window through events, not at once.
        QTRY_COMPARE(coach->geometry(), main->ClientArea()->rect());

        // A name nobody registered: the open one closes, nothing opens, nothing is said.
        main->OpenChildForm(QStringLiteral("TfmNoSuchWindow"));
        // Even an unknown class name closes the current window first.
        QCOMPARE(workWindowCount(), 0);
        QVERIFY(coach.isNull());
        QVERIFY(rec->shown.isEmpty());

        // A window closed by the user frees itself; the next click opens a fresh one.
        main->OpenChildForm(QStringLiteral("TfmCoachRegist"));
        main->ActiveWorkWindow()->close();
        // A window closed by the user deletes itself, so the count drops to 0 and ActiveWorkWindow
        // returns null.
        QCOMPARE(workWindowCount(), 0);
        QCOMPARE(main->ActiveWorkWindow(), nullptr);
    }

    // A competition that takes no entries says why, in the status bar and on its buttons, in
    // all three entry lists; the sentence goes when the competition opens again or the window
    // closes. Competitions of the demo: 1 접수, 2 준비, 4 정정, 5 마감.
    void closedCompetitionIsExplained_data()
    {
        // Sparring by school uses the approved official; dojang sparring uses kCheongsol and
        // pumsae uses kHanmaum.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("button");
        QTest::newRow("school sparring") << 0 << "btnRegFight";
        QTest::newRow("dojang sparring") << 2 << "btnRegFight";
        QTest::newRow("pumsae") << 1 << "btnRegPumsae";
    }
    void closedCompetitionIsExplained()
    {
        QFETCH(int, mode);
        QFETCH(QString, button);
        if (mode == 0)
            testsession::official(demo::kApproved);
        else
            testsession::center(mode == 2 ? demo::kCheongsol : demo::kHanmaum, mode);
        testsession::bind(*dm);
        show();
        QTest::mouseClick(main->findChild<QPushButton *>(button), Qt::LeftButton);
        testsession::settleLists();
        QPointer<QWidget> w = main->ActiveWorkWindow();
        QVERIFY(w);
        auto *compet = w->findChild<ResultGrid *>(QStringLiteral("gridCompet"));
        const QList<QPushButton *> buttons{w->findChild<QPushButton *>(QStringLiteral("btnAthleteAdd")),
                                           w->findChild<QPushButton *>(QStringLiteral("btnAthleteEdit")),
                                           w->findChild<QPushButton *>(QStringLiteral("btnAthleteDel"))};
        const QStringList hints{QStringLiteral("신규 선수를 추가합니다."),
                                QStringLiteral("선택한 선수의 정보를 수정합니다."),
                                QStringLiteral("선택한 선수를 삭제합니다.")};
        // The note is expected in panel 0 and in each button's tooltip; the status tip shows the
        // note when there is one, otherwise that button's usual hint at the same index.
        auto check = [&](bool enabled, const QString &note) {
            QCOMPARE(main->StatusPanel(0)->text(), note);
            for (int i = 0; i < buttons.size(); ++i) {
                QCOMPARE(buttons[i]->isEnabled(), enabled);
                QCOMPARE(buttons[i]->toolTip(), note);
                QCOMPARE(buttons[i]->statusTip(), note.isEmpty() ? hints[i] : note);
            }
        };
        const QString closed = QStringLiteral("접수가 마감된 대회입니다.");
        const QString preparing = QStringLiteral("접수를 준비 중인 대회입니다.");
        check(true, QString());

        QVERIFY(compet->locate(QStringLiteral("ID"), 5));
        check(false, closed);
        // The hint of a control under the mouse takes the place for a while; the note comes back.
        QStatusTipEvent hint(QStringLiteral("닫기"));
        // Sent to the frame directly, as a hovered control's hint would arrive.
        QCoreApplication::sendEvent(main.get(), &hint);
        QCOMPARE(main->StatusPanel(0)->text(), QStringLiteral("닫기"));
        // An empty tip must bring the note back rather than blank panel 0.
        QStatusTipEvent left(QString{});
        QCoreApplication::sendEvent(main.get(), &left);
        QCOMPARE(main->StatusPanel(0)->text(), closed);

        QVERIFY(compet->locate(QStringLiteral("ID"), 2)); // in preparation: the buttons stay as they were
        check(false, preparing);
        // Competition 4 clears the note and enables the buttons; going back to 2 from there keeps
        // them enabled but shows the preparing note, so a preparing competition sets only the
        // note.
        QVERIFY(compet->locate(QStringLiteral("ID"), 4));
        check(true, QString());
        QVERIFY(compet->locate(QStringLiteral("ID"), 2));
        check(true, preparing);

        // The sentence goes with the window.
        QVERIFY(compet->locate(QStringLiteral("ID"), 5));
        QCOMPARE(main->StatusPanel(0)->text(), closed);
        // Closing while the closed note shows must also clear panel 0.
        w->close();
        QCOMPARE(workWindowCount(), 0);
        QVERIFY(w.isNull());
        QCOMPARE(main->StatusPanel(0)->text(), QString());
        QVERIFY(rec->shown.isEmpty());
    }

    void workWindowHidesBackgroundPanel()
    {
        // An empty work window: every pixel of it is its own background.
        RegisterWindowClass<QWidget>(QStringLiteral("TfmEmpty"));
        show();
        QWidget *panel = main->findChild<QWidget *>(QStringLiteral("pnlMain"));
        QWidget *strip = panel->findChild<QWidget *>(QStringLiteral("lblTitle"));
        const QPoint inStrip = strip->mapTo(main->ClientArea(), QPoint(5, 5));
        // Taken before any work window opens, so the strip's own colour is visible at inStrip.
        const QColor stripColour = main->ClientArea()->grab().toImage().pixelColor(inStrip);
        QCOMPARE(stripColour.rgb(), strip->palette().color(QPalette::Window).rgb());

        main->OpenChildForm(QStringLiteral("TfmEmpty"));
        QWidget *w = main->ActiveWorkWindow();
        QVERIFY(w);
        const QImage shown = main->ClientArea()->grab().toImage();
        // The work window shows the ordinary window colour, not the workspace's nor the strip's.
        QCOMPARE(shown.pixelColor(inStrip).rgb(), QApplication::palette().color(QPalette::Window).rgb());
    }

    void windowRefusingToCloseStays()
    {
        RegisterWindowClass<StubbornWindow>(QStringLiteral("TfmStubborn"));
        show();
        main->OpenChildForm(QStringLiteral("TfmStubborn"));
        // The stubborn window ignores its close, so the coach window must not open and the count
        // stays at 1.
        main->OpenChildForm(QStringLiteral("TfmCoachRegist"));
        QCOMPARE(openClass(), QStringLiteral("TfmStubborn"));
        QCOMPARE(workWindowCount(), 1);
    }

    void errorInWorkWindowShownAsText()
    {
        RegisterWindowClass<FailingWindow>(QStringLiteral("TfmFailing"));
        show();
        main->OpenChildForm(QStringLiteral("TfmFailing"));
        QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("btnFail")), Qt::LeftButton);
        QCOMPARE(rec->texts(), QStringList{QStringLiteral("작업 중 오류가 났습니다.")});
        QCOMPARE(rec->shown.first().kind, MessageService::Kind::Error);
        QVERIFY(main->isVisible());
        QCOMPARE(openClass(), QStringLiteral("TfmFailing"));
    }

    void localisationFile()
    {
        QTemporaryDir dir;
        // The trailing slash matters: the file is looked for directly under AppFolder.
        AppFolder = dir.path() + QLatin1Char('/');
        {
            QFile ini(dir.filePath(QStringLiteral("pellkorean.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // One comment line, two sections and three entries, with and without spaces around
            // '='; the escaped \n in the file must become a real newline, as the check on "&Undo"
            // shows.
            ini.write("; library texts\n[QPlatformTheme]\nOK = 확인함\n&Yes=예(&Y)\n[QLineEdit]\n&Undo=실행 "
                      "취소\\n(Z)\n");
        }
        // Saved so the check after destroying the window can prove the loaded texts were removed
        // again.
        const QString before = QCoreApplication::translate("QPlatformTheme", "OK");
        show();
        auto *localizer = main->findChild<TcxLocalizer *>(QStringLiteral("cxLocalizer1"));
        // Three entries: the comment line is not counted.
        QCOMPARE(localizer->count(), 3);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("확인함"));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("실행 취소\n(Z)"));
        main.reset();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), before);
    }

    void missingLocalisationFile()
    {
        QTemporaryDir dir;
        AppFolder = dir.path() + QLatin1Char('/');
        show();
        // A missing file is silent: no message is shown and the localizer stays empty.
        QVERIFY(rec->shown.isEmpty());
        QVERIFY(main->findChild<TcxLocalizer *>(QStringLiteral("cxLocalizer1"))->isEmpty());
    }

    void qtTextsInKorean()
    {
        QVERIFY(InstallQtKorean(qApp));
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        // The translated Cancel text must be non-empty and differ from the English source text.
        QVERIFY2(cancel != QStringLiteral("Cancel") && !cancel.isEmpty(), qPrintable(cancel));
    }
};

VORN_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
