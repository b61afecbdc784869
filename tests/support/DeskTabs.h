#pragma once

#include "desk/DeskWindow.h"
#include "desk/UfmDeskMain.h"

#include <QTabWidget>
#include <QtTest>

// A control by its object name under a window; the test stops when there is none.
#define NAMED(var, Type, parent, name)                                                                       \
    auto *var = (parent)->findChild<Type *>(QStringLiteral(name));                                           \
    QVERIFY2(var, name)
// A work window of the desk by its object name, its tab brought to the front (needs a showTab
// member that calls deskTab).
#define DESK_TAB(var, name)                                                                                  \
    QWidget *var = showTab(QStringLiteral(name));                                                            \
    QVERIFY2(var, name)

// The desk's work window `name`, its tab made current and its first load run; null when there
// is none or it never loaded.
inline QWidget *deskTab(TfmDeskMain &desk, const QString &name)
{
    auto *tabs = desk.findChild<QTabWidget *>(QStringLiteral("tabDesk"));
    QWidget *window = tabs ? tabs->findChild<QWidget *>(name) : nullptr;
    if (window) {
        tabs->setCurrentWidget(window);
        if (auto *work = qobject_cast<TDeskWindow *>(window);
            work && !QTest::qWaitFor([work] { return work->isOpened(); }, 10000))
            return nullptr;
    }
    return window;
}
