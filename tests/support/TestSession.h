#pragma once

#include "app/GlobalVars.h"
#include "data/UDataModule1.h"
#include "support/DemoLogins.h"

#include "widgets/BusyCover.h"
#include "widgets/EntryListWindow.h"

#include <QApplication>
#include <QtTest>
#include <algorithm>

// Session values as a real login leaves them, and the data module's connection bound to that
// user (the server answers only for the logged-in official or dojang).
namespace testsession {

// Waits until a window's first load has started and none of its calls waits for the server.
inline void settle(QWidget &w)
{
    if (!QTest::qWaitFor([&w] { return Busy::idle(&w); }, 30000))
        QTest::qFail("the window's calls did not end", __FILE__, __LINE__);
}

// Waits until every entry list on screen has loaded what it started (lists opened through the
// main window).
inline void settleLists()
{
    const auto idle = [] {
        const QWidgetList all = QApplication::allWidgets();
        return std::none_of(all.begin(), all.end(), [](QWidget *w) {
            auto *list = qobject_cast<EntryListWindow *>(w);
            return list && list->isVisible() && !Busy::idle(list);
        });
    };
    if (!QTest::qWaitFor(idle, 20000))
        QTest::qFail("a list's calls did not end", __FILE__, __LINE__);
}

// Shows a window and waits for its first load.
inline void showLoaded(QWidget &w)
{
    w.show();
    settle(w);
}

inline void official(const demo::Official &o)
{
    GlobalVars::resetForTests();
    GlobalVars::LoginMode = 0;
    GlobalVars::RegYear = o.year;
    GlobalVars::LoginName = GlobalVars::DirectorName = QString::fromUtf16(o.name);
    GlobalVars::DirectorJumin = QString::fromLatin1(o.jumin);
    GlobalVars::LoginBirth = GlobalVars::DirectorJumin.left(6);
    GlobalVars::DirectorId = o.id;
    GlobalVars::DirectorApproved = o.approved ? 1 : 0;
}

inline void center(const demo::Center &c, int mode = 1)
{
    GlobalVars::resetForTests();
    GlobalVars::LoginMode = mode;
    GlobalVars::LoginName = GlobalVars::CenterOwner = QString::fromUtf16(c.head);
    GlobalVars::LoginBirth = QString::fromLatin1(c.password);
    GlobalVars::CenterId = c.id;
    GlobalVars::CenterName = c.id == 1 ? QStringLiteral("한마음태권도장") : QStringLiteral("청솔태권도장");
}

// From now on the data module works for the session's user, as after a real login.
inline void bind(TDataModule1 &dm)
{
    dm.UniConnection1->close();
    dm.UniConnection1->setBinding(GlobalVars::SessionBinding());
    dm.proc(QStringLiteral("REGISTED_DIRECTOR_LOOK")).requery();
}

} // namespace testsession
