/*
 * Prepares embedded databases for fixtures and reaches into them as the administrator. The first
 * TestDb of each kind runs create-db.sh into a process-wide temporary directory, and every TestDb
 * copies that template into a directory of its own, so fixtures never share a file. adminExec and
 * adminValue open the copy through the Firebird API in this process, one attachment and
 * transaction per call.
 */
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>
#include <cstring>

#include <firebird/Interface.h>
#include <ibase.h>

namespace {

using namespace Firebird;

// Runs one statement as SYSDBA on the embedded file; returns the first column of the first row.
QVariant runAdmin(const QString &path, const QString &sql, bool select)
{
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    QVariant out;
    IAttachment *att = nullptr;
    ITransaction *tra = nullptr;
    try {
        // The config entry keeps to the in-process engine, so the file is opened without a server.
        IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertString(&st, isc_dpb_config, "Providers = Engine12");
        att = master->getDispatcher()->attachDatabase(&st, QFile::encodeName(path).constData(),
                                                      dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
        tra = att->startTransaction(&st, 0, nullptr);
        if (select) {
            IResultSet *rs = att->openCursor(&st, tra, 0, sql.toUtf8().constData(), SQL_DIALECT_V6, nullptr,
                                             nullptr, nullptr, nullptr, 0);
            IMessageMetadata *meta = rs->getMetadata(&st);
            std::vector<unsigned char> buf(meta->getMessageLength(&st));
            // Only the first row is read; with no row, a null or a type not handled below, out
            // stays an invalid QVariant.
            if (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
                short nul;
                memcpy(&nul, buf.data() + meta->getNullOffset(&st, 0), sizeof nul);
                const unsigned char *at = buf.data() + meta->getOffset(&st, 0);
                // The lowest bit of a type marks a nullable column; clearing it lets one
                // comparison cover both forms.
                const unsigned type = meta->getType(&st, 0) & ~1u;
                // A VARYING value starts with its two-byte length and a TEXT value is blank-padded
                // to its declared length, hence the offset of 2 and the trim below.
                if (!nul) {
                    if (type == SQL_LONG)
                        out = *reinterpret_cast<const ISC_LONG *>(at);
                    else if (type == SQL_SHORT)
                        out = int(*reinterpret_cast<const ISC_SHORT *>(at));
                    else if (type == SQL_INT64)
                        out = qlonglong(*reinterpret_cast<const ISC_INT64 *>(at));
                    else if (type == SQL_DOUBLE)
                        out = *reinterpret_cast<const double *>(at);
                    else if (type == SQL_VARYING)
                        out = QString::fromUtf8(reinterpret_cast<const char *>(at) + 2,
                                                *reinterpret_cast<const ISC_USHORT *>(at));
                    else if (type == SQL_TEXT)
                        out = QString::fromUtf8(reinterpret_cast<const char *>(at), meta->getLength(&st, 0))
                                  .trimmed();
                }
            }
            rs->close(&st);
            meta->release();
        } else {
            att->execute(&st, tra, 0, sql.toUtf8().constData(), SQL_DIALECT_V6, nullptr, nullptr, nullptr,
                         nullptr);
        }
        // Selects are committed too; clearing each handle once it is given up keeps the error path
        // from releasing it again.
        tra->commit(&st);
        tra = nullptr;
        att->detach(&st);
        att = nullptr;
    } catch (const FbException &e) {
        char buf[1024];
        master->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
        if (tra)
            tra->release();
        if (att)
            att->release();
        // Any engine error ends the test program with the formatted status and the statement.
        qFatal("admin SQL failed: %s\n%s", buf, sql.toUtf8().constData());
    }
    return out;
}

} // namespace

QString TestDb::sourceDir()
{
    const QString env = qEnvironmentVariable("VORN_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(VORN_SOURCE_DIR) : env;
}

void TestDb::create(const QString &path, bool demo)
{
    QProcess p;
    QStringList args{path};
    if (demo)
        args << QStringLiteral("--demo");
    p.start(QDir(sourceDir()).filePath(QStringLiteral("server/create-db.sh")), args);
    // Two minutes at most; a timeout, crash or non-zero exit ends the program with the script's
    // output.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("create-db.sh failed: %s %s", p.readAllStandardOutput().constData(),
               p.readAllStandardError().constData());
}

TestDb::TestDb(bool demo)
{
    // One template per test program and kind; each fixture works on its own copy.
    static QTemporaryDir templates;
    // The static directory keeps both templates for the whole program; the demo and empty kinds
    // have separate files.
    const QString tmpl = templates.filePath(demo ? QStringLiteral("demo.fdb") : QStringLiteral("empty.fdb"));
    if (!QFile::exists(tmpl))
        create(tmpl, demo);
    static int counter = 0;
    m_path = m_dir.filePath(QStringLiteral("test%1.fdb").arg(++counter));
    if (!QFile::copy(tmpl, m_path))
        qFatal("cannot copy the template database");
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::WriteGroup);
}

data::ConnectionSettings TestDb::settings() const
{
    data::ConnectionSettings s;
    // An empty server makes the connection open the file at database directly.
    s.server.clear();
    s.database = m_path;
    return s;
}

data::ConnectionSettings TestDb::staffSettings() const
{
    data::ConnectionSettings s = settings();
    s.user = QStringLiteral("VORN_STAFF");
    return s;
}

data::ConnectionSettings TestDb::adminSettings() const
{
    data::ConnectionSettings s = settings();
    s.user = QStringLiteral("SYSDBA");
    return s;
}

void TestDb::adminExec(const QString &sql) const
{
    runAdmin(m_path, sql, false);
}

QVariant TestDb::adminValue(const QString &sql) const
{
    return runAdmin(m_path, sql, true);
}

void TestDb::addSparringEntries(int school, int count) const
{
    // %1 is the school and %2 the count. With count 25, rows 15 to 24 get group 1, weight 1 and
    // price 50000, rows 0 to 14 group 2, weight 6 and price 70000; a count of 10 or less puts
    // every row in group 1. For school 3, row 7 gets resident number 0000000300007, A_IDX 8 and
    // A_YEAR 2.
    adminExec(
        QStringLiteral("EXECUTE BLOCK AS\n"
                       "  DECLARE I INTEGER = 0;\n"
                       "  DECLARE G INTEGER;\n"
                       "BEGIN\n"
                       "  WHILE (I < %2) DO BEGIN\n"
                       "    G = IIF(I >= %2 - 10, 1, 2);\n"
                       "    INSERT INTO APPLIED_ATHLETE (CATEGORY_ID, A_NAME, A_JUMIN, A_WEIGHT, A_YEAR, "
                       "REG_DATE, A_PAYED, A_IDX, HAS_PICTURE, A_GUID, SCHOOL_ID, COMPET_ID, PLAYER_GROUP, "
                       "DIRECTOR_ID, A_PRICE)\n"
                       "    VALUES (0, '선수' || LPAD(:I, 5, '0'), LPAD(%1 * 100000 + :I, 13, '0'), "
                       "IIF(:G = 1, 1, 6), 1 + MOD(:I, 3), '2026-08-10', 0, :I + 1, 0, "
                       "'T' || LPAD(%1 * 100000 + :I, 16, '0'), %1, 1, :G, 1, IIF(:G = 1, 50000, 70000));\n"
                       "    I = I + 1;\n"
                       "  END\n"
                       "END")
            .arg(school)
            .arg(count));
}

void TestDb::makeDefault() const
{
    // Test mode must be on before QSettings picks its file, or the user's own settings file would
    // be written.
    QStandardPaths::setTestModeEnabled(true);
    QSettings ini;
    ini.beginGroup(QStringLiteral("Database"));
    // An empty server selects the embedded file and any stored password is removed; QSettings
    // writes the changes once it goes out of scope.
    ini.setValue(QStringLiteral("Server"), QString());
    ini.setValue(QStringLiteral("EmbeddedPath"), m_path);
    ini.remove(QStringLiteral("Password"));
}
