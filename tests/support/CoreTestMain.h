#pragma once

#include "data/Connection.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

// QTEST_GUILESS_MAIN with settings kept apart from the user's and from other test programs.
#define VORN_CORE_TEST_MAIN(TestObject)                                                                      \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        int code = 0;                                                                                        \
        {                                                                                                    \
            QStandardPaths::setTestModeEnabled(true);                                                        \
            QCoreApplication app(argc, argv);                                                                \
            app.setOrganizationName(QStringLiteral("vorn"));                                                 \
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
