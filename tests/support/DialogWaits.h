#pragma once

#include "widgets/BusyCover.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Acts on a modal dialog once it is on screen. A window may make calls before it opens its
// dialog (and the dialog while it builds itself); acting at the next turn of the loop could
// find no dialog yet, or one not shown yet.
namespace dialogwaits {

// Runs act once on the first T under parent that is visible. A failure when none shows within
// timeoutMs.
template <typename T> void whenShown(QObject *parent, std::function<void(T *)> act, int timeoutMs = 30000)
{
    auto *poll = new QTimer(parent);
    poll->setObjectName(QStringLiteral("dialogWait"));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, parent, [parent, poll, clock, act = std::move(act), timeoutMs] {
        T *shown = nullptr;
        for (T *d : parent->template findChildren<T *>())
            if (d->isVisible())
                shown = d;
        if (!shown && clock->elapsed() < timeoutMs)
            return;
        poll->stop();
        poll->deleteLater();
        if (!shown) {
            QTest::qFail("the dialog did not show", __FILE__, __LINE__);
            return;
        }
        act(shown);
    });
    poll->start(10);
}

// Runs act once on the modal dialog of type T when it is on screen and, when it loads anything
// after its show, once that has answered.
template <typename T> void whenModal(QObject *context, std::function<void(T *)> act, int timeoutMs = 30000)
{
    auto *poll = new QTimer(context);
    poll->setObjectName(QStringLiteral("dialogWait"));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, context, [poll, clock, act = std::move(act), timeoutMs] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        const bool ready =
            d && d->isVisible() && (!d->property("vornLoadStarted").isValid() || Busy::idle(d));
        if (!ready && clock->elapsed() < timeoutMs)
            return;
        poll->stop();
        poll->deleteLater();
        if (!ready) {
            QTest::qFail("the dialog did not show", __FILE__, __LINE__);
            return;
        }
        act(d);
    });
    poll->start(10);
}

// Stops the waits under parent that have not acted (the action ended without its dialog).
inline void stop(QObject *parent)
{
    for (QTimer *t : parent->findChildren<QTimer *>(QStringLiteral("dialogWait"))) {
        if (t->isActive()) {
            t->stop();
            t->deleteLater();
        }
    }
}

} // namespace dialogwaits
