/*
 * Checks through Qt's accessibility interfaces what a screen reader reads from the work windows
 * opened from the main window and from the pumsae and sparring editors. One test database and data
 * module live for the whole test case; init re-registers the work-window classes and installs a
 * message recorder for each test function, and cleanup destroys the main window before the
 * recorder. open resets the session globals to a fixed logged-in user for a login mode, shows the
 * main window and clicks one of its buttons to get the active work window. cell maps a grid's
 * named column to its accessible table cell. The editor tests construct the editor directly after
 * setting the current competition.
 */
#include "app/GlobalVars.h"
#include "app/UfmCompetMain.h"
#include "app/WorkWindows.h"
#include "data/UDataModule1.h"
#include "pumsae/UfmAthletePumEdit.h"
#include "sparring/UfmAthleteEdit.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/Accessibility.h"
#include "widgets/GridFooter.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"
#include "widgets/ResultGridView.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

using namespace GlobalVars;

// What a screen reader gets from the real windows, through Qt's accessibility interfaces: the
// texts a sighted user reads (totals, footer sums, icon cells, the competitions' upper line, grid
// names, team member cells and the labels of combo boxes).
class TestAccessibility : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    // Built from db's settings in initTestCase and reset before db in cleanupTestCase.
    std::unique_ptr<TDataModule1> dm;
    // Each call of open assigns a new main window, which destroys any previous one.
    std::unique_ptr<TfmCompetMain> main;
    // Recreated per test so that messages are recorded instead of shown while a window is open.
    std::unique_ptr<MessageService::Recorder> rec;

    // Qt owns and caches the returned interfaces, so the tests never delete them.
    static QAccessibleInterface *iface(QObject *o) { return QAccessible::queryAccessibleInterface(o); }

    // The work window of a login mode, opened by its main-window button.
    QWidget *open(int mode, const char *button)
    {
        // Reset first so that values set by an earlier test do not carry into this login.
        GlobalVars::resetForTests();
        LoginMode = mode;
        RegYear = 2026;
        DirectorId = 1;
        DirectorApproved = 1;
        LoginName = QStringLiteral("박지훈");
        LoginBirth = QStringLiteral("760215");
        DirectorName = QStringLiteral("김민준");
        DirectorJumin = QStringLiteral("7804121158810");
        // The session is bound to the data module before the main window is constructed on it.
        testsession::bind(*dm);
        main = std::make_unique<TfmCompetMain>();
        main->show();
        // A window that is never exposed gives null, which the callers reject with QVERIFY.
        if (!QTest::qWaitForWindowExposed(main.get()))
            return nullptr;
        main->findChild<QPushButton *>(QLatin1String(button))->click();
        // Waits for the lists to load, so the active work window's grids have rows when they are
        // read.
        testsession::settleLists();
        return main->ActiveWorkWindow();
    }
    static ResultGrid *grid(QWidget *w, const char *name)
    {
        return w->findChild<ResultGrid *>(QLatin1String(name));
    }
    // The accessible cell of a grid's display row and named column.
    static QAccessibleInterface *cell(ResultGrid *g, int row, const char *column)
    {
        QAccessibleTableInterface *table = iface(g->view())->tableInterface();
        // columnIndex maps the column's name to its model column; a view with no table interface
        // gives null.
        return table ? table->cellAt(row, g->gridModel()->columnIndex(QLatin1String(column))) : nullptr;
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
        // Clearing and registering again for each test gives every test's main window the same set
        // of work-window classes.
        ClearWindowClassesForTests();
        RegisterWorkWindows();
        rec = std::make_unique<MessageService::Recorder>();
    }
    void cleanup()
    {
        main.reset();
        rec.reset();
    }

    // The fee totals read as caption and amount; the grids' footers as their sums.
    void totalsExposeTheAmount_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("total");
        // The label's total ends in 원 while the footer's sum has no unit, so the two columns are
        // kept apart.
        QTest::addColumn<QString>("footer");
        // Mode 0 is the sparring login with its button, mode 1 the pumsae login with its own.
        QTest::newRow("sparring") << 0 << "btnRegFight"
                                  << "참가비 합계 150,000원"
                                  << "참가비 합계 150,000";
        QTest::newRow("pumsae") << 1 << "btnRegPumsae"
                                << "합계금액 140,000원"
                                << "참가비 합계 140,000";
    }
    void totalsExposeTheAmount()
    {
        QFETCH(int, mode);
        QFETCH(QString, button);
        QFETCH(QString, total);
        QFETCH(QString, footer);
        QWidget *w = open(mode, button.toLatin1().constData());
        QVERIFY(w);
        // The total is a QLabel whose accessible name joins the caption and the formatted amount.
        QCOMPARE(iface(w->findChild<QLabel *>(QStringLiteral("pnlTotal")))->text(QAccessible::Name), total);
        QAccessibleInterface *sum = iface(grid(w, "gridAthlete")->footer());
        QCOMPARE(sum->text(QAccessible::Name), footer);
        // The footer must not only carry the text but be reported as visible.
        QVERIFY(!sum->state().invisible);
    }

    // Icon-only cells read as the text their icon stands for; merged cells keep their text on
    // every row; the competitions' upper line is a cell of its own with a real place.
    void iconCellsAndUpperLine_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("button");
        QTest::newRow("sparring") << 0 << "btnRegFight";
        QTest::newRow("pumsae") << 1 << "btnRegPumsae";
    }
    void iconCellsAndUpperLine()
    {
        QFETCH(int, mode);
        QFETCH(QString, button);
        QWidget *w = open(mode, button.toLatin1().constData());
        QVERIFY(w);
        ResultGrid *athletes = grid(w, "gridAthlete");
        QVERIFY(athletes->rowCount() >= 2);
        // Every row's approval cell must read 승인 when A_PAYED is 1 and 비승인 otherwise, and its
        // number cell the one-based row, e.g. row 0 reads 1.
        for (int r = 0; r < athletes->rowCount(); ++r) {
            const QString approval = athletes->value(r, QStringLiteral("A_PAYED")).toInt() == 1
                                         ? QStringLiteral("승인")
                                         : QStringLiteral("비승인");
            QCOMPARE(cell(athletes, r, "gridAthleteA_PAYED")->text(QAccessible::Name), approval);
            QCOMPARE(cell(athletes, r, "gridAthleteColumn1")->text(QAccessible::Name),
                     QString::number(r + 1));
        }
        // The second entry continues the first one's merged category cell.
        const char *category = mode == 0 ? "gridAthleteCATEGORY_ID" : "gridAthletePLAYER_GROUP";
        // Row 1 is merged into row 0's cell in the category column, yet its accessible cell still
        // reads the displayed text and that text is not empty.
        QVERIFY(athletes->gridModel()->mergedWithPrevious(
            1, athletes->gridModel()->columnIndex(QLatin1String(category))));
        QCOMPARE(cell(athletes, 1, category)->text(QAccessible::Name),
                 athletes->displayText(1, QLatin1String(category)));
        QVERIFY(!cell(athletes, 1, category)->text(QAccessible::Name).isEmpty());

        ResultGrid *compet = grid(w, "gridCompet");
        // Rows 0 and 4 show the icon for an open and a closed competition, so the list must have
        // at least five competitions.
        QCOMPARE(cell(compet, 0, "gridCompetIS_ACTIVE")->text(QAccessible::Name), QStringLiteral("접수"));
        QCOMPARE(cell(compet, 4, "gridCompetIS_ACTIVE")->text(QAccessible::Name), QStringLiteral("마감"));
        QAccessibleInterface *upper = cell(compet, 0, "gridCompetC_NAME");
        QCOMPARE(upper->text(QAccessible::Name), QStringLiteral("제20회 협회장기 태권도대회"));
        // The upper line's rectangle is compared with the lower line's date cell of the same row.
        const QRect line = upper->rect();
        const QRect lower = cell(compet, 0, "gridCompetS_DATE")->rect();
        // The upper half of the record's row, across the lower line's cells.
        QVERIFY2(line.width() > 100 && line.height() > 5,
                 qPrintable(QStringLiteral("%1x%2").arg(line.width()).arg(line.height())));
        QCOMPARE(line.top(), lower.top());
        // Half the row height with integer division, e.g. a 41-pixel cell gives 20.
        QCOMPARE(line.height(), lower.height() / 2);
        // The upper line must span at least the date cell horizontally.
        QVERIFY(line.left() <= lower.left() && line.right() >= lower.right());
        QVERIFY(!upper->state().invisible);
    }

    // The pumsae window's four grids and its editor's two are named as a sighted user sees them.
    void pumsaeGridsAreNamed()
    {
        QWidget *w = open(1, "btnRegPumsae");
        QVERIFY(w);
        const QList<QPair<const char *, QString>> grids{
            {"gridCompet", QStringLiteral("대회리스트")},
            {"gridCenter", QStringLiteral("소속도장(체육관)")},
            {"gridAthlete", QStringLiteral("대회참가선수")},
            {"gridTeam", QStringLiteral("단체전 팀별 출전 선수리스트")}};
        // Each grid's view must be a table whose accessible name matches the listed caption.
        for (const auto &[name, accessible] : grids) {
            QAccessibleInterface *table = iface(grid(w, name)->view());
            QCOMPARE(table->role(), QAccessible::Table);
            QCOMPARE(table->text(QAccessible::Name), accessible);
        }
        // The editor is constructed only after the current competition is set.
        CurCompetId = 1;
        TfmAthletePumEdit editor;
        editor.show();
        QCOMPARE(iface(grid(&editor, "gridCategory")->view())->text(QAccessible::Name),
                 QStringLiteral("출전선수구분"));
        QCOMPARE(iface(grid(&editor, "gridWeight")->view())->text(QAccessible::Name),
                 QStringLiteral("종목 및 부별"));
    }

    // A team member's name and number cells are editable text: read, typed and told apart.
    void memberCellsAreEditableText()
    {
        GlobalVars::resetForTests();
        CurCompetId = 1;
        TfmAthletePumEdit editor;
        editor.show();
        TMemberGrid *members = editor.memberGrid();
        members->setMember(0, QStringLiteral("조민재"), QStringLiteral("1201013123453"));
        QAccessibleInterface *table = iface(members);
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("팀 선수"));
        QAccessibleTableInterface *t = table->tableInterface();
        QVERIFY(t);
        // The member grid always offers ten rows, filled or not.
        QCOMPARE(t->rowCount(), 10);
        QCOMPARE(t->columnDescription(TMemberGrid::kNameColumn), QStringLiteral("선수명"));

        QAccessibleInterface *name = t->cellAt(0, TMemberGrid::kNameColumn);
        QVERIFY(name->state().editable);
        QVERIFY(name->textInterface());
        QCOMPARE(name->textInterface()->text(0, -1), QStringLiteral("조민재"));
        QCOMPARE(name->text(QAccessible::Name), QStringLiteral("조민재"));
        QCOMPARE(name->text(QAccessible::Description), QStringLiteral("선수명 1"));
        QVERIFY(name->editableTextInterface());
        // Replacing characters 0 to 3 through the accessible cell changes the member's name in the
        // grid itself.
        name->editableTextInterface()->replaceText(0, 3, QStringLiteral("권나윤"));
        QCOMPARE(members->memberName(0), QStringLiteral("권나윤"));

        QAccessibleInterface *jumin = t->cellAt(1, TMemberGrid::kJuminColumn);
        // Inserting into the empty second row's number cell stores the whole number for member 2.
        jumin->editableTextInterface()->insertText(0, QStringLiteral("1202024123455"));
        QCOMPARE(members->memberJumin(1), QStringLiteral("1202024123455"));
        QCOMPARE(jumin->text(QAccessible::Description), QStringLiteral("주민번호 2"));
        // The cell has a real place on screen, not an empty rectangle.
        QVERIFY(!jumin->rect().isEmpty());
        // The column header is reached from the cell through its table-cell interface.
        QCOMPARE(t->cellAt(0, TMemberGrid::kJuminColumn)
                     ->tableCellInterface()
                     ->columnHeaderCells()
                     .value(0)
                     ->text(QAccessible::Name),
                 QStringLiteral("주민번호"));

        // A table a screen reader asked for before it was marked gets the typed cells too.
        QTableWidget early(2, 1);
        early.setItem(0, 0, new QTableWidgetItem(QStringLiteral("가")));
        // The interface is queried before the table is marked, so its cells are not editable yet.
        QVERIFY(iface(&early)->tableInterface());
        QVERIFY(!iface(&early)->tableInterface()->cellAt(0, 0)->editableTextInterface());
        Accessibility::setEditableCells(&early);
        // After setEditableCells the same table's cells offer editable text, so marking reaches a
        // table whose interface was already asked for.
        QVERIFY(iface(&early)->tableInterface()->cellAt(0, 0)->editableTextInterface());

        // "No" is read, never typed.
        QAccessibleInterface *no = t->cellAt(2, 0);
        // Column 0 shows the one-based row, so row 2 reads 3.
        QCOMPARE(no->text(QAccessible::Name), QStringLiteral("3"));
        QVERIFY(!no->state().editable);
        QVERIFY(!no->editableTextInterface());
    }

    // A combo box keeps its label's name once a value is chosen; the value is the chosen entry.
    void comboBoxesKeepTheirLabel()
    {
        GlobalVars::resetForTests();
        CurCompetId = 1;
        TfmAthletePumEdit pumsae;
        pumsae.show();
        QAccessibleInterface *group = iface(pumsae.cbJo);
        QCOMPARE(group->role(), QAccessible::ComboBox);
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("조별"));
        // Before a choice the value is empty while the name already comes from the label.
        QCOMPARE(group->text(QAccessible::Value), QString());
        pumsae.cbJo->setCurrentIndex(1);
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("조별"));
        QCOMPARE(group->text(QAccessible::Value), QStringLiteral("B조(아마추어)"));
        // The combo box is exposed with one child, even after a value is chosen.
        QCOMPARE(group->childCount(), 1);

        TfmAthleteEdit sparring;
        sparring.show();
        auto *category = sparring.findChild<QComboBox *>(QStringLiteral("cbCategory"));
        // At least two entries are needed for index 1 to exist.
        QVERIFY(category->count() > 1);
        category->setCurrentIndex(1);
        QCOMPARE(iface(category)->text(QAccessible::Name), QStringLiteral("출전구분"));
        QCOMPARE(iface(category)->text(QAccessible::Value), category->currentText());
        auto *weight = sparring.findChild<QComboBox *>(QStringLiteral("lcbWeight"));
        // The weight combo box is checked only for its label's name.
        QCOMPARE(iface(weight)->text(QAccessible::Name), QStringLiteral("체급구분"));
    }
};

VORN_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
