/*
 * Tests ResultGrid over a live result set. init builds a fresh test database for every test, signs
 * in as an approved official, creates the data module, inserts three entries and opens the
 * applied-athlete procedure for competition 1, director 1 and school 3, which yields six rows;
 * cleanup deletes the module before the database. Each test passes the procedure's source and a
 * list of GridColumn definitions to setup, then reads display texts and model roles, or moves the
 * focus from the grid or the procedure side. The checks show that sorting, merging, row numbering,
 * sums, filters and focus stay in step with each other.
 */
#include "data/UDataModule1.h"
#include "support/DemoLogins.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/GridFooter.h"
#include "widgets/ResultGrid.h"
#include "widgets/ResultGridView.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <memory>

// The shared grid over a real result set: the demo competition 1 entries of official 1 for
// school 3, plus three more so that sorting, merging and the footer have something to do.
class TestResultGrid : public QObject
{
    Q_OBJECT

    TestDb *m_db = nullptr;
    // Created in init from the database's settings and deleted in cleanup ahead of m_db.
    TDataModule1 *m_dm = nullptr;

    // This is the procedure the grids show. Tests set its parameters, refresh it or locate on it
    // to drive the grid from the data side.
    data::StoredProc &list() { return m_dm->proc(QStringLiteral("APPLIED_ATHLETE_SEL")); }

    // Adds one entry for school 3, competition 1 and director 1. The category goes into
    // PLAYER_GROUP, while CATEGORY_ID is sent as 0. The GUID is a fixed prefix plus the last four
    // characters of jumin, and the UPDATE below finds the row by that GUID, so entries in one test
    // need distinct endings. payed defaults to 0, which the approval column shows as "비승인".
    void insert(const QString &name, const QString &jumin, int category, int weight, int year, double price,
                int payed = 0)
    {
        data::StoredProc &ins = m_dm->proc(QStringLiteral("APPLIED_ATHLETE_INS"));
        ins.clearParams();
        ins.setParam(QStringLiteral("CATEGORY_ID"), 0);
        ins.setParam(QStringLiteral("A_NAME"), name);
        ins.setParam(QStringLiteral("A_JUMIN"), jumin);
        ins.setParam(QStringLiteral("A_WEIGHT"), weight);
        ins.setParam(QStringLiteral("A_YEAR"), year);
        ins.setParam(QStringLiteral("REG_DATE"), QStringLiteral("2026-08-10"));
        ins.setParam(QStringLiteral("A_PAYED"), payed);
        ins.setParam(QStringLiteral("A_IDX"), 0);
        ins.setParam(QStringLiteral("HAS_PICTURE"), 0);
        ins.setParam(QStringLiteral("A_GUID"), QStringLiteral("2026081000000") + jumin.right(4));
        ins.setParam(QStringLiteral("SCHOOL_ID"), 3);
        ins.setParam(QStringLiteral("COMPET_ID"), 1);
        ins.setParam(QStringLiteral("PLAYER_GROUP"), category);
        ins.setParam(QStringLiteral("DIRECTOR_ID"), 1);
        ins.setParam(QStringLiteral("A_PRICE"), price);
        ins.execute();
        // Fees and payments as the association set them.
        m_db->adminExec(
            QStringLiteral("UPDATE APPLIED_ATHLETE SET A_PRICE = %1, A_PAYED = %2 WHERE A_GUID = '%3'")
                .arg(price)
                .arg(payed)
                .arg(QStringLiteral("2026081000000") + jumin.right(4)));
    }

    // These columns are shared by most tests. sortIndex 0, 1 and 2 make category, weight and grade
    // the default sort keys, in that order. A merge rule marks a cell as merged with the row above
    // when all its listed fields are equal.
    QVector<GridColumn> athleteColumns()
    {
        QVector<GridColumn> c;
        // RowNumber shows the 1-based display position, not a field, so it renumbers after every
        // sort or filter.
        c.append({.name = QStringLiteral("gridAthleteColumn1"),
                  .caption = QStringLiteral("번호"),
                  .display = GridDisplay::RowNumber,
                  .align = Qt::AlignCenter});
        // Lookup shows the lookupText field of the lookup procedure's row matching PLAYER_GROUP.
        // The default sort still orders by the key value, not by the text shown.
        c.append({.name = QStringLiteral("gridAthleteCATEGORY_ID"),
                  .caption = QStringLiteral("출전구분"),
                  .field = QStringLiteral("PLAYER_GROUP"),
                  .display = GridDisplay::Lookup,
                  .lookup = &m_dm->proc(QStringLiteral("APPLIED_KIND_LOOKUP")),
                  .lookupText = QStringLiteral("K_NAME"),
                  .merge = mergeWhenEqual({QStringLiteral("PLAYER_GROUP")}),
                  .sortIndex = 0});
        c.append({.name = QStringLiteral("gridAthleteA_WEIGHT"),
                  .caption = QStringLiteral("체급"),
                  .field = QStringLiteral("A_WEIGHT"),
                  .display = GridDisplay::Lookup,
                  .lookup = &m_dm->proc(QStringLiteral("ATHLETE_WEIGHT_LOOKUP")),
                  .lookupText = QStringLiteral("W_NAME"),
                  .merge = mergeWhenEqual({QStringLiteral("A_WEIGHT")}),
                  .sortIndex = 1});
        // Merges only within one category: the rule looks at a second column.
        c.append({.name = QStringLiteral("gridAthleteA_YEAR"),
                  .caption = QStringLiteral("학년"),
                  .field = QStringLiteral("A_YEAR"),
                  .merge = mergeWhenEqual({QStringLiteral("A_YEAR"), QStringLiteral("PLAYER_GROUP")}),
                  .sortIndex = 2});
        c.append({.name = QStringLiteral("gridAthleteA_NAME"),
                  .caption = QStringLiteral("성명"),
                  .field = QStringLiteral("A_NAME")});
        // ValueIcon leaves the display text empty and shows the value as an icon, with its text as
        // the tooltip: payed 1 shows "승인", and 0 shows "비승인".
        c.append({.name = QStringLiteral("gridAthleteA_PAYED"),
                  .caption = QStringLiteral("승인"),
                  .field = QStringLiteral("A_PAYED"),
                  .display = GridDisplay::ValueIcon,
                  .texts = approvalTexts(),
                  .icons = approvalIcons()});
        // The "#,0" format groups thousands, so 70000 shows as "70,000". footerSum adds the column
        // over the rows left visible.
        c.append({.name = QStringLiteral("gridAthleteA_PRICE"),
                  .caption = QStringLiteral("참가비"),
                  .field = QStringLiteral("A_PRICE"),
                  .display = GridDisplay::Number,
                  .format = QStringLiteral("#,0"),
                  .emphasis = true,
                  .footerSum = true});
        // A column with visible = false is hidden in the view but still holds the record's ID.
        c.append({.name = QStringLiteral("gridAthleteID"), .field = QStringLiteral("ID"), .visible = false});
        return c;
    }

    // Model testers over both models of a grid, for as long as the test runs.
    using Testers =
        std::pair<std::unique_ptr<QAbstractItemModelTester>, std::unique_ptr<QAbstractItemModelTester>>;
    // In QtTest mode any breach of the model contract fails the running test. Both the display
    // model and its source are watched. The caller must bind the pair to a local, because a
    // discarded result destroys both testers at once.
    static Testers testModels(const ResultGrid &g)
    {
        const auto mode = QAbstractItemModelTester::FailureReportingMode::QtTest;
        return {std::make_unique<QAbstractItemModelTester>(g.gridModel(), mode),
                std::make_unique<QAbstractItemModelTester>(g.sourceModel(), mode)};
    }

    QStringList column(const ResultGrid &g, const QString &name)
    {
        QStringList out;
        for (int r = 0; r < g.rowCount(); ++r)
            out << g.displayText(r, name);
        return out;
    }

    // Reads MergedWithPreviousRole row by row for one column, found by name through columnIndex.
    QList<bool> merged(const ResultGrid &g, const QString &name)
    {
        QList<bool> out;
        const int c = g.gridModel()->columnIndex(name);
        for (int r = 0; r < g.rowCount(); ++r)
            out << g.gridModel()->index(r, c).data(ResultGridModel::MergedWithPreviousRole).toBool();
        return out;
    }

private slots:
    void init()
    {
        m_db = new TestDb;
        // The session is set before the data module is created and given the session binding.
        testsession::official(demo::kApproved);
        m_dm = new TDataModule1(m_db->settings(), GlobalVars::SessionBinding());
        // The three inserted entries are: category 3, weight 12, fee 50000, paid; category 1,
        // weight 2, fee 70000; category 4, weight 17, fee 50000. Together they come to 170000, so
        // the demo's three entries supply the other 150000 of the 320000 total.
        insert(QStringLiteral("가나"), demo::validJumin(QStringLiteral("111111111111")), 3, 12, 1, 50000, 1);
        insert(QStringLiteral("다라"), demo::validJumin(QStringLiteral("222222222222")), 1, 2, 1, 70000);
        insert(QStringLiteral("마바"), demo::validJumin(QStringLiteral("333333333333")), 4, 17, 1, 50000);
        // These parameters select the six rows: the demo's three entries for school 3 plus the
        // three inserted above.
        list().setParam(QStringLiteral("COMPET"), 1);
        list().setParam(QStringLiteral("DIRECTOR"), 1);
        list().setParam(QStringLiteral("SCHOOL"), 3);
        list().open();
    }
    void cleanup()
    {
        delete m_dm;
        delete m_db;
    }

    void sortMergeNumbersAndFooter()
    {
        ResultGrid g;
        g.setup(m_dm->source(QStringLiteral("APPLIED_ATHLETE_SEL")), athleteColumns());
        const Testers testers = testModels(g);
        // Six rows, as selected in init.
        QCOMPARE(g.rowCount(), 6);
        // Category, weight class, grade ascending (keys in the association's order, not by name).
        QCOMPARE(column(g, QStringLiteral("gridAthleteCATEGORY_ID")),
                 QStringList({"초등부 남자", "중등부 남자", "중등부 남자", "중등부 남자", "중등부 여자",
                              "중등부 여자"}));
        QCOMPARE(column(g, QStringLiteral("gridAthleteA_WEIGHT")),
                 QStringList({"플라이급", "밴텀급", "밴텀급", "라이트급", "플라이급", "플라이급"}));
        QCOMPARE(column(g, QStringLiteral("gridAthleteA_NAME")),
                 QStringList({"다라", "가나", "정우진", "한도윤", "윤서아", "마바"}));
        QCOMPARE(column(g, QStringLiteral("gridAthleteColumn1")),
                 QStringList({"1", "2", "3", "4", "5", "6"}));
        // Categories read as 초등부 남자, three 중등부 남자, then two 중등부 여자, which gives false, false,
        // true, true, false, true.
        QCOMPARE(merged(g, QStringLiteral("gridAthleteCATEGORY_ID")),
                 QList<bool>({false, false, true, true, false, true}));
        // Row 4's 플라이급 follows 라이트급, so it is not merged, even though it equals row 0.
        QCOMPARE(merged(g, QStringLiteral("gridAthleteA_WEIGHT")),
                 QList<bool>({false, false, true, false, false, true}));
        // Grades 1 and 1 of rows 1/2 are equal but lie in different categories.
        QCOMPARE(merged(g, QStringLiteral("gridAthleteA_YEAR")),
                 QList<bool>({false, false, false, false, false, true}));
        QCOMPARE(merged(g, QStringLiteral("gridAthleteA_NAME")), QList<bool>(6, false));
        // 320000 = 150000 from the demo entries + 50000 + 70000 + 50000.
        QCOMPARE(g.footerSum(QStringLiteral("gridAthleteA_PRICE")), 320000.0);
        QCOMPARE(g.gridModel()->footerText(g.gridModel()->columnIndex(QStringLiteral("gridAthleteA_PRICE"))),
                 QStringLiteral("320,000"));
        // Row 0 is the only category-1 entry, the inserted one with fee 70000.
        QCOMPARE(g.displayText(0, QStringLiteral("gridAthleteA_PRICE")), QStringLiteral("70,000"));

        const int payed = g.gridModel()->columnIndex(QStringLiteral("gridAthleteA_PAYED"));
        // Row 1 is the paid category-3 entry inserted first, so its cell carries only an icon and
        // the approved tooltip.
        const QModelIndex approved = g.gridModel()->index(1, payed);
        QVERIFY(approved.data(Qt::DisplayRole).toString().isEmpty());
        QVERIFY(!approved.data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(approved.data(Qt::ToolTipRole).toString(), QStringLiteral("승인"));
        QCOMPARE(g.gridModel()->index(0, payed).data(Qt::ToolTipRole).toString(), QStringLiteral("비승인"));
        QVERIFY(g.view()->isColumnHidden(g.gridModel()->columnIndex(QStringLiteral("gridAthleteID"))));

        // The row number follows a sort the user picks; merges are recomputed.
        g.gridModel()->setSortKeys({{QStringLiteral("gridAthleteA_NAME"), Qt::DescendingOrder}});
        QCOMPARE(column(g, QStringLiteral("gridAthleteA_NAME")).first(), QStringLiteral("한도윤"));
        // Row numbers stay in display order rather than following their records.
        QCOMPARE(column(g, QStringLiteral("gridAthleteColumn1")),
                 QStringList({"1", "2", "3", "4", "5", "6"}));

        g.resize(700, 300);
        g.show();
        // grab() forces a full paint of the shown grid.
        QVERIFY(!g.grab().isNull()); // paints merged cells and the footer without trouble
    }

    // The footer row lies inside the grid, under the rows and never over them, at every size;
    // the last row can still be scrolled into view above it.
    void footerStaysVisibleUnderTheRows()
    {
        ResultGrid g;
        g.setup(m_dm->source(QStringLiteral("APPLIED_ATHLETE_SEL")), athleteColumns());
        // The footer is found as a child of the grid by its object name "footer".
        const QWidget *footer = g.findChild<QWidget *>(QStringLiteral("footer"));
        QVERIFY(footer);
        g.show();
        // The short heights (120 and 140 px) leave the rows little space beside the footer.
        for (const QSize size : {QSize(700, 120), QSize(700, 400), QSize(500, 140)}) {
            g.resize(size);
            QCoreApplication::processEvents();
            // The table's viewport and the footer, both in the table's coordinates.
            const QRect vp = g.view()->viewport()->geometry();
            // The footer's origin is mapped through global coordinates into the table's
            // coordinates, so it can be compared with the viewport geometry.
            const QRect footerInView(g.view()->mapFromGlobal(footer->mapToGlobal(QPoint(0, 0))),
                                     footer->size());
            QVERIFY(footer->isVisible());
            QVERIFY2(g.rect().contains(footer->geometry()),
                     qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
            // The footer must start strictly below the viewport's last pixel row, never
            // overlapping it.
            QVERIFY(footerInView.top() > vp.bottom());
            QVERIFY(g.view()->verticalHeader()->geometry().bottom() <= vp.bottom());
            g.view()->scrollToBottom();
            QCoreApplication::processEvents();
            // visualRect is in viewport coordinates, so it is checked against viewport()->rect(),
            // not geometry().
            const QRect last = g.view()->visualRect(g.gridModel()->index(g.rowCount() - 1, 1));
            QVERIFY2(g.view()->viewport()->rect().contains(last),
                     qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
            // Scrolling back to the top lets the next size start from the same state.
            g.view()->scrollToTop();
        }
        // Without a sum there is no footer and the rows take its place.
        const int withFooter = g.view()->viewport()->height();
        g.setFooterVisible(false);
        QCoreApplication::processEvents();
        QVERIFY(!footer->isVisible());
        // The viewport grows by exactly the footer height, so nothing else sits between the rows
        // and the footer.
        QCOMPARE(g.view()->viewport()->height(), withFooter + footer->height());
    }

    void focusFollowsKeyAcrossRefresh()
    {
        ResultGrid g;
        // The spy exists before setup, so the focus given to the first row during setup is
        // counted.
        QSignalSpy spy(&g, &ResultGrid::focusedRowChanged);
        g.setup(m_dm->source(QStringLiteral("APPLIED_ATHLETE_SEL")), athleteColumns());
        const Testers testers = testModels(g);
        QCOMPARE(spy.count(), 1); // the first row got the focus
        QCOMPARE(g.focusedRow(), 0);
        QCOMPARE(list().fieldString(QStringLiteral("A_NAME")), QStringLiteral("다라"));

        // locate searches the grid by field value and moves the focus. It returns false and leaves
        // the focus alone when nothing matches.
        QVERIFY(g.locate(QStringLiteral("A_NAME"), QStringLiteral("한도윤")));
        QCOMPARE(g.focusedRow(), 3);
        // The procedure's current row follows the grid, so code reading fields sees the focused row.
        QCOMPARE(list().fieldString(QStringLiteral("A_NAME")), QStringLiteral("한도윤"));
        // The key is kept so it can be compared after the refresh.
        const QVariant key = g.focusedKey();

        spy.clear();
        // The new category-1 entry sorts into the first group, ahead of the focused record, so
        // that record's row shifts. The focus must follow the key, not the row.
        insert(QStringLiteral("사아"), demo::validJumin(QStringLiteral("444444444444")), 1, 1, 2, 50000);
        list().refresh();
        // The refresh produces exactly one focus signal.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(g.focusedKey(), key);
        QCOMPARE(g.focusedValue(QStringLiteral("A_NAME")).toString(), QStringLiteral("한도윤"));
        // The signal carries the row as its first argument and the key as its second.
        QCOMPARE(spy.last().at(1), key);

        // Moving the procedure's current row moves the grid.
        list().locate(QStringLiteral("A_NAME"), QStringLiteral("윤서아"));
        QCOMPARE(g.focusedValue(QStringLiteral("A_NAME")).toString(), QStringLiteral("윤서아"));

        // A failed lookup leaves the focus where the procedure put it.
        QVERIFY(!g.locate(QStringLiteral("A_NAME"), QStringLiteral("없는사람")));
        QCOMPARE(g.focusedValue(QStringLiteral("A_NAME")).toString(), QStringLiteral("윤서아"));

        // An empty result: no focus, and the change is still told.
        spy.clear();
        list().setParam(QStringLiteral("SCHOOL"), 0); // no school: nothing to list
        list().refresh();
        QCOMPARE(g.rowCount(), 0);
        QCOMPARE(g.focusedRow(), -1);
        QCOMPARE(spy.count(), 1);
        // An empty result is still reported, with row -1.
        QCOMPARE(spy.last().at(0).toInt(), -1);
        // The sum over zero rows is 0.0, not an empty value.
        QCOMPARE(g.footerSum(QStringLiteral("gridAthleteA_PRICE")), 0.0);
    }

    // Filtering goes through the display model: the rows left are numbered again, merged again
    // and summed again; the focus goes to the first row left, and clearing the filter brings
    // every row back. Sorting by a header keeps the focus on the same record.
    void filterRenumbersMergesAndSums()
    {
        ResultGrid g;
        g.setup(m_dm->source(QStringLiteral("APPLIED_ATHLETE_SEL")), athleteColumns());
        const Testers testers = testModels(g);
        QSignalSpy spy(&g, &ResultGrid::focusedRowChanged);
        // Only the 중등부 entries (categories 3 and 4).
        g.setRowFilter([](const ResultGridModel &m, int row) {
            // The predicate gets the model and a source row and reads PLAYER_GROUP from the
            // source, not from the display.
            return m.sourceValue(row, QStringLiteral("PLAYER_GROUP")).toInt() >= 3;
        });
        // The filter hides rows only in the display model; the source still has all six.
        QCOMPARE(g.rowCount(), 5);
        QCOMPARE(g.sourceModel()->rowCount(), 6);
        QCOMPARE(column(g, QStringLiteral("gridAthleteA_NAME")),
                 QStringList({"가나", "정우진", "한도윤", "윤서아", "마바"}));
        QCOMPARE(column(g, QStringLiteral("gridAthleteColumn1")), QStringList({"1", "2", "3", "4", "5"}));
        QCOMPARE(merged(g, QStringLiteral("gridAthleteCATEGORY_ID")),
                 QList<bool>({false, true, true, false, true}));
        // 320000 − 70000 = 250000, since only the category-1 entry is removed.
        QCOMPARE(g.footerSum(QStringLiteral("gridAthleteA_PRICE")), 250000.0);
        // The footer text is the column caption, "합계", and the sum in the column's format.
        QCOMPARE(g.footer()->text(), QStringLiteral("참가비 합계 250,000"));
        QCOMPARE(g.focusedRow(), 0);
        QCOMPARE(g.focusedValue(QStringLiteral("A_NAME")).toString(), QStringLiteral("가나"));
        // Filtering moves the focus to the first row left, and the procedure's current row
        // follows.
        QCOMPARE(list().fieldString(QStringLiteral("A_NAME")), QStringLiteral("가나"));
        QVERIFY(!spy.isEmpty());

        // Nothing left: no focus, a zero sum.
        g.setRowFilter([](const ResultGridModel &, int) { return false; });
        QCOMPARE(g.rowCount(), 0);
        QCOMPARE(g.focusedRow(), -1);
        QCOMPARE(spy.last().at(0).toInt(), -1);
        QCOMPARE(g.footerSum(QStringLiteral("gridAthleteA_PRICE")), 0.0);

        // An empty function removes the filter.
        g.setRowFilter({});
        QCOMPARE(g.rowCount(), 6);
        QCOMPARE(g.footerSum(QStringLiteral("gridAthleteA_PRICE")), 320000.0);

        // A header click sorts by name; the focused record stays focused where it went.
        QVERIFY(g.locate(QStringLiteral("A_NAME"), QStringLiteral("윤서아")));
        spy.clear();
        g.show();
        const int nameColumn = g.gridModel()->columnIndex(QStringLiteral("gridAthleteA_NAME"));
        QTest::mouseClick(g.view()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(g.view()->horizontalHeader()->sectionViewportPosition(nameColumn) + 5, 5));
        QCOMPARE(column(g, QStringLiteral("gridAthleteA_NAME")),
                 QStringList({"가나", "다라", "마바", "윤서아", "정우진", "한도윤"}));
        QCOMPARE(g.focusedValue(QStringLiteral("A_NAME")).toString(), QStringLiteral("윤서아"));
        // In name order the same record now sits at row 3.
        QCOMPARE(g.focusedRow(), 3);
        QVERIFY(spy.isEmpty()); // the same record: nothing to tell
        // Merges follow the new order: 마바 and 윤서아, 정우진 and 한도윤 share their categories.
        QCOMPARE(merged(g, QStringLiteral("gridAthleteCATEGORY_ID")),
                 QList<bool>({false, false, false, true, false, true}));
    }

    void valueTextDateAndTwoLineRecords()
    {
        // This procedure is opened here because init opens only the athlete list.
        data::StoredProc &compet = m_dm->proc(QStringLiteral("COMPETITIONS_SEL_SHOW"));
        compet.open();
        ResultGrid g;
        g.setup(m_dm->source(QStringLiteral("COMPETITIONS_SEL_SHOW")),
                {{.name = QStringLiteral("gridCompetC_NAME"), .field = QStringLiteral("C_NAME"), .line = 1},
                 {.name = QStringLiteral("gridCompetS_DATE"), .field = QStringLiteral("S_DATE"), .line = 2},
                 {.name = QStringLiteral("gridCompetIS_ACTIVE"),
                  .field = QStringLiteral("IS_ACTIVE"),
                  .display = GridDisplay::ValueText,
                  .texts = competStatusTexts(),
                  .line = 2},
                 {.name = QStringLiteral("gridCompetREG_SDATE"),
                  .field = QStringLiteral("REG_SDATE"),
                  .display = GridDisplay::Date,
                  .visible = false,
                  .format = QStringLiteral("yy-MM-dd")}});
        const Testers testers = testModels(g);
        QCOMPARE(g.rowCount(), 5);
        // Two-line layout hides column 0 and the horizontal header, and column 1 carries the upper
        // line through UpperLineRole.
        QVERIFY(g.gridModel()->hasTwoLines());
        QVERIFY(g.view()->isColumnHidden(0));
        QVERIFY(g.view()->horizontalHeader()->isHidden());
        // Newest competition first, as the server orders them.
        QCOMPARE(g.gridModel()->index(0, 1).data(ResultGridModel::UpperLineRole).toString(),
                 QStringLiteral("제20회 협회장기 태권도대회"));
        // ValueText maps IS_ACTIVE to its text from competStatusTexts.
        QCOMPARE(g.displayText(0, QStringLiteral("gridCompetIS_ACTIVE")), QStringLiteral("접수"));
        QCOMPARE(g.displayText(0, QStringLiteral("gridCompetREG_SDATE")), QStringLiteral("26-08-01"));
        // Row height is two lines of font height plus 8 px each; a 15 px font gives 2 × 23 = 46
        // px.
        QCOMPARE(g.view()->verticalHeader()->defaultSectionSize(), 2 * (g.fontMetrics().height() + 8));
        g.resize(350, 300);
        g.show();
        QVERIFY(!g.grab().isNull());
    }
};

VORN_TEST_MAIN(TestResultGrid)
#include "tst_resultgrid.moc"
