// The server's procedures must have exactly the names, kinds, parameters, types and sizes
// that the client's catalogue sends and reads.
#include "data/ProcCatalogue.h"
#include "support/CoreTestMain.h"
#include "support/TestDb.h"

#include <QProcess>

using namespace data;

namespace {

// One parameter row as read from the server's system tables: position is its parameter number
// within its direction, length is the character length (0 when the field has none) and subType is
// the field's subtype (0 when null).
struct ServerParam
{
    QString proc, name;
    int direction = 0; // 0 input, 1 output
    int position = 0;
    int fieldType = 0;
    int length = 0;
    int subType = 0;
};

// Feeds the SQL to the isql-fb tool on stdin as SYSDBA with UTF8 text and returns only standard
// output, so error text is dropped; if the tool cannot run, the empty result leaves m_kinds empty
// and initTestCase fails.
QString isqlRun(const QString &db, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                        QStringLiteral("-user"), QStringLiteral("SYSDBA"), db});
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Maps each client parameter type to the RDB$FIELD_TYPE code the server stores; -1 matches no
// server code, so an unmapped type fails the comparison in procedure().
int fieldTypeOf(ParamType t)
{
    switch (t) {
    case ParamType::Integer:
        return 8;
    case ParamType::SmallInt:
        return 7;
    case ParamType::Double:
        return 27;
    case ParamType::Date:
        return 12;
    case ParamType::VarChar:
        return 37;
    case ParamType::Char:
        return 14;
    case ParamType::Blob:
        return 261;
    }
    return -1;
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT
    TestDb m_db{false};
    // Parameters per procedure name, in the order the server returned them; m_kinds holds
    // RDB$PROCEDURE_TYPE for each user procedure.
    QHash<QString, QList<ServerParam>> m_params;
    QHash<QString, int> m_kinds;

private slots:
    void initTestCase()
    {
        // Each result row is one '|'-joined line tagged #P or #K, so the two queries' rows can be
        // told apart and heading, blank and echoed lines skipped. The COALESCEs matter:
        // concatenating a NULL makes the whole line NULL, and that parameter or procedure would
        // vanish from the check. System procedures are left out.
        const QString out = isqlRun(
            m_db.path(),
            QStringLiteral(
                "SET HEADING OFF;\n"
                "SELECT '#P|' || TRIM(pp.RDB$PROCEDURE_NAME) || '|' || TRIM(pp.RDB$PARAMETER_NAME) || '|' || "
                "pp.RDB$PARAMETER_TYPE || '|' || pp.RDB$PARAMETER_NUMBER || '|' || f.RDB$FIELD_TYPE || '|' "
                "|| "
                "COALESCE(f.RDB$CHARACTER_LENGTH, 0) || '|' || COALESCE(f.RDB$FIELD_SUB_TYPE, 0) "
                "FROM RDB$PROCEDURE_PARAMETERS pp JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
                "pp.RDB$FIELD_SOURCE;\n"
                "SELECT '#K|' || TRIM(RDB$PROCEDURE_NAME) || '|' || COALESCE(RDB$PROCEDURE_TYPE, 0) "
                "FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0;\n"));
        for (const QString &line : out.split(u'\n')) {
            const QStringList f = line.trimmed().split(u'|');
            // The field count rejects any line that does not split into exactly the expected
            // columns.
            if (f.value(0) == u"#P" && f.size() == 8) {
                ServerParam p{f[1],         f[2],         f[3].toInt(), f[4].toInt(),
                              f[5].toInt(), f[6].toInt(), f[7].toInt()};
                m_params[p.proc].append(p);
            } else if (f.value(0) == u"#K" && f.size() == 3) {
                m_kinds.insert(f[1], f[2].toInt());
            }
        }
        QVERIFY2(!m_kinds.isEmpty(), "no procedures read from the database");
    }

    void procedure_data()
    {
        // One data row per catalogue entry, named after the procedure and carrying its index, so a
        // failure report names the procedure.
        QTest::addColumn<int>("index");
        const auto &all = procCatalogue();
        for (int i = 0; i < int(all.size()); ++i)
            QTest::newRow(all[std::size_t(i)].name) << i;
    }

    void procedure()
    {
        QFETCH(int, index);
        const ProcDef &def = procCatalogue()[std::size_t(index)];
        const QString name = QLatin1String(def.name);
        QVERIFY2(m_kinds.contains(name), "procedure missing on the server");
        // RDB$PROCEDURE_TYPE: 1 selectable, 2 executable.
        QCOMPARE(m_kinds.value(name), def.kind == ProcKind::Select ? 1 : 2);

        // Inputs and outputs are checked separately. The query has no ORDER BY, so server rows are
        // sorted by parameter number before being matched to the catalogue's columns by position.
        for (int direction : {0, 1}) {
            const auto &cols = direction == 0 ? def.inputs : def.outputs;
            QList<ServerParam> server;
            for (const ServerParam &p : m_params.value(name))
                if (p.direction == direction)
                    server.append(p);
            std::sort(server.begin(), server.end(),
                      [](const ServerParam &a, const ServerParam &b) { return a.position < b.position; });
            // An extra or missing parameter fails here, before any pairwise check could index past
            // either list.
            QCOMPARE(server.size(), qsizetype(cols.size()));
            for (int i = 0; i < server.size(); ++i) {
                const ColumnDef &c = cols[std::size_t(i)];
                const QByteArray where =
                    QStringLiteral("%1 %2 #%3").arg(name, server[i].name).arg(i).toUtf8();
                QVERIFY2(server[i].name == QLatin1String(c.name), where.constData());
                QVERIFY2(server[i].fieldType == fieldTypeOf(c.type), where.constData());
                // Size is compared only for text types; other types carry no character length of
                // their own.
                if (isText(c.type))
                    QVERIFY2(server[i].length == c.size, where.constData());
                if (c.type == ParamType::Blob)
                    QVERIFY2(server[i].subType == 0, where.constData());
            }
        }
    }

    // The fifty the windows call and the lookup of the association's details; none of the desk's.
    void catalogueHasFiftyOneDistinctProcedures()
    {
        // The set counts distinct names, so a repeated catalogue entry would not change the count;
        // any DESK_ name fails at once and is reported by name.
        QSet<QString> names;
        for (const ProcDef &p : procCatalogue()) {
            names.insert(QLatin1String(p.name));
            QVERIFY2(!QLatin1String(p.name).startsWith(QLatin1String("DESK_")), p.name);
        }
        QCOMPARE(names.size(), 51);
        QVERIFY(names.contains(QStringLiteral("ASSOCIATION_INFO_SEL")));
    }
};

VORN_CORE_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
