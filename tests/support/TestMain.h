#pragma once

#include "app/Application.h"

#include <QStandardPaths>
#include <QtTest>

// QTEST_MAIN with the program's own application object (uncaught errors become messages)
// and settings kept apart from the user's.
#define VORN_TEST_MAIN(TestObject)                                                                           \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        QStandardPaths::setTestModeEnabled(true);                                                            \
        VornApplication app(argc, argv);                                                                     \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
