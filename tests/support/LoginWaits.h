#pragma once

#include "app/uLogin.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>

// The program's start-up shows its login window from the event loop (after the demo database):
// runs `act` once it shows; gives up, ending the loop, after about ten seconds.
inline void whenLoginShows(std::function<void(TfmLogin *)> act, int triesLeft = 1000)
{
    QTimer::singleShot(10, [act, triesLeft] {
        if (fmLogin && fmLogin->isVisible()) {
            act(fmLogin);
        } else if (triesLeft > 0) {
            whenLoginShows(act, triesLeft - 1);
        } else {
            qWarning("login window did not show");
            QCoreApplication::quit();
        }
    });
}
