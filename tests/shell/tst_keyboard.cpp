/*
 * Checks the keyboard rules that a TAppManager adds while it exists, using a dialog with one
 * control of each kind in a fixed tab order. In line edits and closed combos, Enter, Down and Up
 * move focus between controls, and Ctrl+Enter presses the default button. Memos, list boxes, open
 * combo lists and buttons keep their own meaning for these keys. init gives each test a freshly
 * shown, active Form, and cleanup frees it; each test creates its own manager with both
 * constructor flags on or both off. The last two tests stack managers and free them in and out of
 * order, using TAppManager::installed to check which one is current and that each key is acted on
 * only once.
 */
#include "app/qarnApp.h"
#include "support/TestMain.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

// A form with one control of each kind the keyboard rules know, in this tab order.
class Form : public QDialog
{
public:
    // Adds the widgets to the layout in member order; with no explicit tab order set, that order
    // becomes the tab order the tests rely on. The object names are how tests look the widgets up.
    Form()
    {
        auto *l = new QVBoxLayout(this);
        // The members are built by their default initializers before this body runs, so they
        // already exist here. Adding them to the layout parents them to the dialog, which then
        // owns them.
        for (auto *w : std::initializer_list<QWidget *>{first, second, memo, combo, check, list, ok})
            l->addWidget(w);
        first->setObjectName(QStringLiteral("first"));
        second->setObjectName(QStringLiteral("second"));
        memo->setObjectName(QStringLiteral("memo"));
        combo->setObjectName(QStringLiteral("combo"));
        check->setObjectName(QStringLiteral("check"));
        list->setObjectName(QStringLiteral("list"));
        ok->setObjectName(QStringLiteral("ok"));
        combo->addItems({QStringLiteral("가"), QStringLiteral("나"), QStringLiteral("다")});
        list->addItems({QStringLiteral("하나"), QStringLiteral("둘")});
        // As the default button, ok is what Enter in a line edit presses when no rule takes the
        // key first, and what Ctrl+Enter is expected to press.
        ok->setDefault(true);
        // Counting presses lets every test tell a focus move apart from a button press.
        QObject::connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
    }
    QLineEdit *first = new QLineEdit;
    QLineEdit *second = new QLineEdit;
    QPlainTextEdit *memo = new QPlainTextEdit;
    QComboBox *combo = new QComboBox;
    QCheckBox *check = new QCheckBox(QStringLiteral("확인"));
    QListWidget *list = new QListWidget;
    QPushButton *ok = new QPushButton(QStringLiteral("확인"));
    int okClicks = 0;
};

class TestKeyboard : public QObject
{
    Q_OBJECT

    std::unique_ptr<Form> form;

    // The name must be one of Form's object names, because the lookup result is used without a
    // check.
    QWidget *focusOn(const QString &name)
    {
        auto *w = form->findChild<QWidget *>(name);
        w->setFocus();
        return w;
    }
    QString focusName() const
    {
        // Gives an empty name when nothing has focus, so a comparison fails with a readable value.
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

private slots:
    void init()
    {
        form = std::make_unique<Form>();
        form->show();
        // Focus changes only show through QApplication::focusWidget once the window is active, so
        // every test waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // Freeing the form after each test means focus and okClicks start fresh for the next one.
    void cleanup() { form.reset(); }

    void moves_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("expected");
        // The data table stores modifiers as int; moves converts them back to
        // Qt::KeyboardModifiers.
        const int none = Qt::NoModifier;
        QTest::newRow("Enter in edit: next") << "first" << int(Qt::Key_Return) << none << "second";
        // Keypad Enter arrives as Key_Enter with KeypadModifier and must move focus just like
        // Return.
        QTest::newRow("keypad Enter in edit: next")
            << "first" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "second";
        QTest::newRow("Down in edit: next") << "first" << int(Qt::Key_Down) << none << "second";
        QTest::newRow("Up in edit: previous") << "second" << int(Qt::Key_Up) << none << "first";
        // With Shift held, the rule does not apply and focus stays where it was.
        QTest::newRow("Shift+Enter in edit: stays")
            << "first" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "first";
        QTest::newRow("Shift+Down in edit: stays")
            << "first" << int(Qt::Key_Down) << int(Qt::ShiftModifier) << "first";
        QTest::newRow("Enter in memo: stays") << "memo" << int(Qt::Key_Return) << none << "memo";
        QTest::newRow("Up in memo: stays") << "memo" << int(Qt::Key_Up) << none << "memo";
        QTest::newRow("Down in memo: stays") << "memo" << int(Qt::Key_Down) << none << "memo";
        // The expected neighbours follow the layout order: next after combo is check, previous is
        // memo.
        QTest::newRow("Enter in closed combo: next") << "combo" << int(Qt::Key_Return) << none << "check";
        QTest::newRow("Down in closed combo: next") << "combo" << int(Qt::Key_Down) << none << "check";
        QTest::newRow("Up in closed combo: previous") << "combo" << int(Qt::Key_Up) << none << "memo";
        QTest::newRow("Enter on check box: next") << "check" << int(Qt::Key_Return) << none << "list";
        QTest::newRow("Down in list box: stays") << "list" << int(Qt::Key_Down) << none << "list";
        QTest::newRow("Enter in list box: next") << "list" << int(Qt::Key_Return) << none << "ok";
    }
    // Each row presses one key with a manager alive and checks where focus ends. It also checks
    // that the default button was never pressed, so a focus move must not also act as Enter on the
    // dialog.
    void moves()
    {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, expected);
        TAppManager manager(true, true);
        QWidget *w = focusOn(start);
        QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(focusName(), expected);
        QCOMPARE(form->okClicks, 0);
    }

    void keysKeepTheirMeaning()
    {
        TAppManager manager(true, true);
        QTest::keyClicks(focusOn(QStringLiteral("memo")), QStringLiteral("ab"));
        QTest::keyClick(form->memo, Qt::Key_Return);
        QTest::keyClicks(form->memo, QStringLiteral("cd"));
        // Enter in the memo inserts a newline, so "ab", Return, "cd" gives exactly "ab\ncd".
        QCOMPARE(form->memo->toPlainText(), QStringLiteral("ab\ncd"));

        // Down in a closed combo moves on instead of changing the item.
        form->combo->setCurrentIndex(0);
        QTest::keyClick(focusOn(QStringLiteral("combo")), Qt::Key_Down);
        // The index stays 0 because the rule takes the Down key before the combo can change its
        // item.
        QCOMPARE(form->combo->currentIndex(), 0);
    }

    // Ctrl+Enter in a line edit presses ok once, while focus stays put and nothing is typed into
    // the field.
    void ctrlEnterPressesDefaultButton()
    {
        TAppManager manager(true, true);
        QTest::keyClick(focusOn(QStringLiteral("second")), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(form->okClicks, 1);
        QCOMPARE(focusName(), QStringLiteral("second"));
        QCOMPARE(form->second->text(), QString());

        // Not from a memo: it keeps Ctrl+Enter.
        QTest::keyClick(focusOn(QStringLiteral("memo")), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(form->okClicks, 1);
    }

    // Enter on a focused button presses that button and leaves focus on it instead of moving on.
    void enterOnButtonIsNotRewritten()
    {
        TAppManager manager(true, true);
        QTest::keyClick(focusOn(QStringLiteral("ok")), Qt::Key_Return);
        QCOMPARE(form->okClicks, 1);
        QCOMPARE(focusName(), QStringLiteral("ok"));
    }

    void openListKeepsItsKeys()
    {
        TAppManager manager(true, true);
        form->combo->setCurrentIndex(0);
        focusOn(QStringLiteral("combo"));
        // The popup is opened directly, so the following keys test the open list rather than a
        // closed combo.
        form->combo->showPopup();
        QAbstractItemView *view = form->combo->view();
        QTRY_VERIFY(view->isVisible());
        // The key goes to whichever widget has focus, falling back to the view itself when none
        // does.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : view;
        QTest::keyClick(target, Qt::Key_Down);
        QVERIFY(view->isVisible());
        // Down moved the popup's current row from 0 to 1 while the popup stayed open.
        QCOMPARE(view->currentIndex().row(), 1);
        // Ctrl+Enter on the open list acts as a plain Enter: takes the item, no default button.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_Return,
                        Qt::ControlModifier);
        // QTRY_VERIFY retries for a while, so a popup that hides only after the key event has been
        // handled still passes.
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(form->combo->currentIndex(), 1);
        QCOMPARE(form->okClicks, 0);
        QCOMPARE(focusName(), QStringLiteral("combo"));
    }

    void disabledRules()
    {
        // With both flags off no rule applies: Down in a line edit leaves focus where it is.
        TAppManager manager(false, false);
        QTest::keyClick(focusOn(QStringLiteral("first")), Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("first"));
    }

    void chainedManagersActOnce()
    {
        // Two managers live at once, and the one created last becomes the installed one.
        auto outer = std::make_unique<TAppManager>(true, true);
        auto inner = std::make_unique<TAppManager>(true, true);
        QCOMPARE(TAppManager::installed(), inner.get());

        QTest::keyClick(focusOn(QStringLiteral("first")), Qt::Key_Return);
        // One move, not two: Return from first lands on second, whereas acting twice would reach
        // memo.
        QCOMPARE(focusName(), QStringLiteral("second"));
        QTest::keyClick(focusOn(QStringLiteral("memo")), Qt::Key_Up);
        QCOMPARE(focusName(), QStringLiteral("memo"));
        QTest::keyClick(focusOn(QStringLiteral("combo")), Qt::Key_Up);
        // Up from combo lands on memo; acting twice would have reached second.
        QCOMPARE(focusName(), QStringLiteral("memo"));
        QTest::keyClick(focusOn(QStringLiteral("first")), Qt::Key_Return, Qt::ControlModifier);
        // The default button was pressed exactly once, not once per manager.
        QCOMPARE(form->okClicks, 1);

        // Freeing the newest manager makes the older one current again, and its rules still work.
        inner.reset();
        QCOMPARE(TAppManager::installed(), outer.get());
        QTest::keyClick(focusOn(QStringLiteral("first")), Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("second"));

        // With no manager left Enter is the dialog's own again: it presses the default button.
        outer.reset();
        QCOMPARE(TAppManager::installed(), nullptr);
        QTest::keyClick(focusOn(QStringLiteral("first")), Qt::Key_Return);
        QCOMPARE(focusName(), QStringLiteral("first"));
        // With no manager left, the dialog's own Enter handling presses ok, so the count goes from
        // 1 to 2 and focus stays on first.
        QCOMPARE(form->okClicks, 2);
    }

    void managerFreedOutOfOrder()
    {
        // The older manager has rules on and the newer has them off, so the key below shows which
        // one is still acting.
        auto older = std::make_unique<TAppManager>(true, true);
        auto newer = std::make_unique<TAppManager>(false, false);
        older.reset();
        // Freeing the older manager first must not disturb the newer one, which stays installed.
        QCOMPARE(TAppManager::installed(), newer.get());
        // Only the newer (all rules off) is left in the chain.
        QTest::keyClick(focusOn(QStringLiteral("first")), Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("first"));
        newer.reset();
        // Freeing the last manager leaves none installed.
        QCOMPARE(TAppManager::installed(), nullptr);
    }
};

VORN_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
