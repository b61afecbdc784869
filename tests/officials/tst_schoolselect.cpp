#include "data/Connection.h"
#include "officials/UfmSchoolSelect.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"
#include "widgets/ResultGridView.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Counts the events that reach a grid and its parts. A grid that lays itself out again and
// again keeps the event loop busy for seconds to minutes; past `cap` events the filter swallows
// them, so such a grid fails the test instead of hanging it.
class GridEvents : public QObject
{
public:
    GridEvents(QWidget *grid, int cap) : m_grid(grid), m_cap(cap) { qApp->installEventFilter(this); }
    ~GridEvents() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || (w != m_grid && !m_grid->isAncestorOf(w)))
            return false;
        return ++count > m_cap;
    }

private:
    QWidget *m_grid;
    int m_cap;
};

} // namespace

class TestSchoolSelect : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> db;
    std::unique_ptr<data::Connection> conn;

    // The school names the grid shows, in display order.
    QStringList shownNames(TfmSchoolSelect &d)
    {
        auto *grid = d.findChild<ResultGrid *>(QStringLiteral("gridSchool"));
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (!grid->view()->isRowHidden(r))
                out << grid->displayText(r, QStringLiteral("gridSchoolM_KIND")) + QLatin1Char('/') +
                           grid->displayText(r, QStringLiteral("gridSchoolS_NAME"));
        return out;
    }

    void search(TfmSchoolSelect &d, const QString &text)
    {
        d.findChild<QLineEdit *>(QStringLiteral("edtSearch"))->setText(text);
        d.findChild<QPushButton *>(QStringLiteral("btnSearch"))->click();
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDb>();
        conn = std::make_unique<data::Connection>();
        conn->setSettings(db->settings());
        conn->setMode(data::Connection::Mode::Persistent); // as on the association's server
    }
    void cleanupTestCase()
    {
        conn.reset();
        db.reset();
    }

    void listsEverySchoolByKindThenName()
    {
        TfmSchoolSelect d(conn.get());
        testsession::showLoaded(d);
        QCOMPARE(shownNames(d),
                 (QStringList{"초등학교/새솔초등학교", "초등학교/서울한빛초등학교", "중학교/푸른중학교",
                              "중학교/한강중학교", "고등학교/동인고등학교", "고등학교/서울체육고등학교",
                              "대학교/세명대학교", "대학교/한국체육대학교"}));
    }

    void searchFiltersLocallyByContains_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("middle of names")
            << "체육" << QStringList{"고등학교/서울체육고등학교", "대학교/한국체육대학교"};
        QTest::newRow("no match") << "태권도장" << QStringList{};
        QTest::newRow("percent is a wildcard") << "서울%고" << QStringList{"고등학교/서울체육고등학교"};
        QTest::newRow("underscore is one character") << "한_초" << QStringList{"초등학교/서울한빛초등학교"};
        QTest::newRow("empty shows all") << "" << QStringList{};
    }
    void searchFiltersLocallyByContains()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        TfmSchoolSelect d(conn.get());
        testsession::showLoaded(d);
        search(d, typed);
        if (typed.isEmpty())
            QCOMPARE(d.visibleRowCount(), 8);
        else
            QCOMPARE(shownNames(d), names);
    }

    // Searching for one school (by a pattern or by its plain name) shows it at once: the grid
    // filters through its display model instead of hiding rows one by one, so it neither lays
    // itself out over and over nor keeps rows it does not show.
    void searchShowsMatchesWithoutRelayingOut_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("shown");
        QTest::newRow("one school by pattern") << "서울%고" << 1;
        QTest::newRow("one school by name") << "한강중학교" << 1;
        QTest::newRow("several") << "체육" << 2;
        QTest::newRow("none") << "태권도장" << 0;
        QTest::newRow("all again") << "" << 8;
    }
    void searchShowsMatchesWithoutRelayingOut()
    {
        QFETCH(QString, typed);
        QFETCH(int, shown);
        TfmSchoolSelect d(conn.get());
        d.resize(567, 500);
        testsession::showLoaded(d);
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto *grid = d.findChild<ResultGrid *>(QStringLiteral("gridSchool"));
        QAbstractItemModelTester shownRows(grid->gridModel(),
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester sourceRows(grid->sourceModel(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        search(d, QStringLiteral("세명")); // start from a narrowed list, as a user searching again does
        QCoreApplication::processEvents();

        GridEvents events(grid, 5000);
        search(d, typed);
        QTest::qWait(50);
        QVERIFY2(events.count < 200, qPrintable(QString::number(events.count)));

        QCOMPARE(grid->rowCount(), shown);
        QCOMPARE(grid->sourceModel()->rowCount(), 8); // fetched once, narrowed locally
        for (int r = 0; r < grid->rowCount(); ++r)
            QVERIFY(!grid->view()->isRowHidden(r));
        QCOMPARE(grid->focusedRow(), shown > 0 ? 0 : -1);
        // A click right after the search reaches the dialog.
        auto *select = d.findChild<QPushButton *>(QStringLiteral("btnSelect"));
        MessageService::Recorder rec;
        QTest::mouseClick(select, Qt::LeftButton);
        QCOMPARE(d.result(), int(shown > 0 ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(rec.shown.size(), shown > 0 ? 0 : 1);
    }

    void selectReturnsTheFocusedRow()
    {
        TfmSchoolSelect d(conn.get());
        testsession::showLoaded(d);
        search(d, QStringLiteral("중학"));
        auto *grid = d.findChild<ResultGrid *>(QStringLiteral("gridSchool"));
        QVERIFY(grid->locate(QStringLiteral("S_NAME"), QStringLiteral("한강중학교")));
        // Double-clicking a row chooses it.
        const QRect cell = grid->view()->visualRect(grid->view()->currentIndex());
        QTest::mousePress(grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.selectedId(), 3);
        QCOMPARE(d.selectedName(), QStringLiteral("한강중학교"));
    }

    void selectOnAnEmptyGridRefuses()
    {
        TfmSchoolSelect d(conn.get());
        testsession::showLoaded(d);
        search(d, QStringLiteral("없는학교"));
        MessageService::Recorder rec;
        d.findChild<QPushButton *>(QStringLiteral("btnSelect"))->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("선택할 학교가 없습니다.")});
        QVERIFY(d.isVisible());
        d.findChild<QPushButton *>(QStringLiteral("btnDel"))->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }
};

VORN_TEST_MAIN(TestSchoolSelect)
#include "tst_schoolselect.moc"
