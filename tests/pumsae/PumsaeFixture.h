#pragma once

#include "app/GlobalVars.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "support/TestDb.h"
#include "support/TestSession.h"

#include <QProcess>
#include <QtTest>
#include <memory>

// A fresh demo database with the data module, logged in as the demo dojang 박지훈 in pumsae mode.
struct PumsaeFixture
{
    std::unique_ptr<TestDb> db;
    std::unique_ptr<TDataModule1> dm;

    void start()
    {
        stop();
        db = std::make_unique<TestDb>();
        GlobalVars::resetForTests();
        GlobalVars::LoginMode = 1;
        GlobalVars::CenterId = 1;
        GlobalVars::CenterName = QStringLiteral("한마음태권도장");
        GlobalVars::CenterOwner = QStringLiteral("박지훈");
        GlobalVars::LoginName = QStringLiteral("박지훈");
        GlobalVars::LoginBirth = QStringLiteral("760215");
        dm = std::make_unique<TDataModule1>(db->settings(), GlobalVars::SessionBinding());
    }

    void stop()
    {
        dm.reset();
        db.reset();
    }

    // Rows of a selectable procedure with the given inputs, read on the main connection.
    QVector<QVector<QVariant>> select(const QString &proc, const QList<QPair<QString, QVariant>> &inputs,
                                      data::StoredProc **out = nullptr)
    {
        auto *p = new data::StoredProc(dm->UniConnection1, proc, dm.get());
        for (const auto &in : inputs)
            p->setParam(in.first, in.second);
        p->open();
        if (out)
            *out = p;
        return p->rows();
    }

    // Members stored under a team entry's key: (A_IDX, A_NAME, A_JUMIN).
    QStringList members(const QString &guid)
    {
        data::StoredProc *p = nullptr;
        select(QStringLiteral("APPLIED_TEAM_ATHLETE_SEL"),
               {{QStringLiteral("T_JONGMOK"), 1}, {QStringLiteral("T_A_GUID"), guid}}, &p);
        QStringList out;
        for (int r = 0; r < p->recordCount(); ++r) {
            out << QStringLiteral("%1 %2 %3")
                       .arg(p->value(r, QStringLiteral("A_IDX")).toInt())
                       .arg(p->value(r, QStringLiteral("A_NAME")).toString(),
                            p->value(r, QStringLiteral("A_JUMIN")).toString());
        }
        return out;
    }

    // Runs SQL on the test database before the data module attaches (embedded, one process).
    static void runSql(const QString &path, const QString &sql)
    {
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"),
                                               QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
        QVERIFY(isql.waitForStarted());
        isql.write(sql.toUtf8() + "\nCOMMIT;\n");
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(60000));
        QVERIFY2(isql.exitCode() == 0, isql.readAllStandardError().constData());
    }
};
