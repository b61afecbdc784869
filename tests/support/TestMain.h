#pragma once

#include "app/Application.h"

#include "data/Connection.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

// QTEST_MAIN with the program's own application object (uncaught errors become messages)
// and settings kept apart from the user's; each test program gets a settings file of its own,
// since ctest runs them in parallel.
#define VORN_TEST_MAIN(TestObject)                                                                           \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        int code = 0;                                                                                        \
        {                                                                                                    \
            QStandardPaths::setTestModeEnabled(true);                                                        \
            VornApplication app(argc, argv);                                                                 \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                                         \
            app.setApplicationName(QStringLiteral("vorn-online-") +                                          \
                                   QFileInfo(QString::fromLocal8Bit(argv[0])).baseName());                   \
            TestObject tc;                                                                                   \
            QTEST_SET_MAIN_SOURCE_PATH                                                                       \
            code = QTest::qExec(&tc, argc, argv);                                                            \
        }                                                                                                    \
        /* the client library's threads stop before the exit handlers (leak check) run */                    \
        data::shutdownClientLibrary();                                                                       \
        return code;                                                                                         \
    }
