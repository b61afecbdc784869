// The desk's export of a competition's entries and of the fees per club, read back: the XLSX
// through openpyxl (an independent reader), the CSV as text. Embedded database, staff login.
#include "data/Connection.h"
#include "desk/UfmDeskEntries.h"
#include "support/SheetReader.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace sheets;

class TestDeskExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // The desk window is given this connection's raw pointer, so cleanup resets the window before
    // this member.
    std::unique_ptr<data::Connection> m_staff;
    std::unique_ptr<TfmDeskEntries> m_window;
    // Created once per fixture object, so every case writes into the same temporary directory; the
    // cases use different file names.
    QTemporaryDir m_dir;

    // The entries of competition 1 as the server holds them: "name|club|price|paid".
    QStringList storedEntries() const
    {
        // Entries live in two tables with different club tables: APPLIED_ATHLETE joined to
        // SCHOOL_MEMBER and APPLIED_ATHLETE2 joined to REGISTED_CENTER. Each query folds its rows
        // into one ';'-joined string with LIST. The price is cast to INTEGER so that it reads like
        // the export's cells, for example "50000".
        QStringList out;
        for (const char *sql :
             {"SELECT CAST(LIST(A.A_NAME || '|' || S.S_NAME || '|' || CAST(A.A_PRICE AS INTEGER) || "
              "'|' || A.A_PAYED, ';') AS VARCHAR(8000)) FROM APPLIED_ATHLETE A JOIN SCHOOL_MEMBER S ON "
              "S.ID = A.SCHOOL_ID WHERE A.COMPET_ID = 1",
              "SELECT CAST(LIST(P.A_NAME || '|' || C.CENTER_NAME || '|' || CAST(P.A_PRICE AS "
              "INTEGER) || '|' || P.A_PAYED, ';') AS VARCHAR(8000)) FROM APPLIED_ATHLETE2 P JOIN "
              "REGISTED_CENTER "
              "C ON C.ID = P.SCHOOL_ID WHERE P.COMPET_ID = 1"})
            out += m_db->adminValue(QLatin1String(sql)).toString().split(u';', Qt::SkipEmptyParts);
        // Sorted so that the comparison does not depend on the order in which LIST concatenates
        // rows.
        out.sort();
        return out;
    }
    // `where` is pasted into both subqueries after COMPET_ID = 1: "" gives all fees and "AND
    // A_PAYED = 1" gives the paid ones. COALESCE keeps an empty table at 0, so its null cannot
    // turn the whole sum null. Firebird's one-row RDB$DATABASE carries the SELECT.
    double storedSum(const char *where) const
    {
        return m_db
            ->adminValue(QStringLiteral("SELECT (SELECT COALESCE(SUM(A_PRICE), 0) FROM APPLIED_ATHLETE "
                                        "WHERE COMPET_ID = 1 %1) + (SELECT COALESCE(SUM(A_PRICE), 0) FROM "
                                        "APPLIED_ATHLETE2 WHERE COMPET_ID = 1 %1) FROM RDB$DATABASE")
                             .arg(QLatin1String(where)))
            .toDouble();
    }
    // A control of the window by its object name, as a user finds it by its place.
    template <typename T> T *child(const char *name) const
    {
        T *c = m_window->findChild<T *>(QLatin1String(name));
        // A helper that returns a pointer cannot use QVERIFY, so a missing control aborts the run
        // instead of leading to a null dereference later.
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    ResultGrid *grid() const { return child<ResultGrid>("gridEntry"); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    // Picks the combo box's entry holding `data`, as a click on it would.
    void choose(const char *name, int data)
    {
        auto *cb = child<QComboBox>(name);
        const int at = cb->findData(data);
        QVERIFY2(at >= 0, name);
        // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so it
        // is emitted by hand to reach the window's handlers.
        cb->setCurrentIndex(at);
        emit cb->activated(at);
    }
    void exportTo(QPushButton *button, const QString &path)
    {
        MessageService::Recorder rec;
        // The path is queued in the recorder before the click. The checks then require that the
        // file exists and that the last message names its absolute path; that message is printed
        // when a check fails.
        rec.files << path;
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(QFile::exists(path), qPrintable(rec.lastText()));
        QVERIFY2(rec.lastText().contains(QFileInfo(path).absoluteFilePath()), qPrintable(rec.lastText()));
    }
private slots:
    void init()
    {
        // Each case gets a fresh database, connection and window, so the payment made below never
        // carries over.
        m_db = std::make_unique<TestDb>();
        m_staff = std::make_unique<data::Connection>();
        m_staff->setSettings(m_db->staffSettings());
        m_window = std::make_unique<TfmDeskEntries>(m_staff.get());
        m_window->show();
        // Polled, because the window may finish opening only after show() returns.
        QTRY_VERIFY(m_window->isOpened());
        choose("cbCompet", 1);
        // One entry paid, so paid and unpaid totals differ.
        QVERIFY(grid()->locate(QStringLiteral("A_NAME"), QStringLiteral("윤서아")));
        // The paid entry is 50000, so the totals below split into paid 50000 and unpaid fees.
        QTest::mouseClick(button("btnPayEntry"), Qt::LeftButton);
    }
    void cleanup()
    {
        // Reverse order of creation: the window uses the connection, and the connection uses the
        // database.
        m_window.reset();
        m_staff.reset();
        m_db.reset();
    }

    // A paid entry its club may no longer touch: the desk deletes it, and the totals follow.
    void deskDeletesAPaidEntry()
    {
        QVERIFY(grid()->locate(QStringLiteral("A_NAME"), QStringLiteral("윤서아")));
        // Confirms the entry that init paid.
        QCOMPARE(grid()->focusedValue(QStringLiteral("A_PAYED")).toInt(), 1);
        QVERIFY(button("btnDeleteEntry")->isEnabled());
        MessageService::Recorder rec;
        // Answers the confirmation question that the delete asks.
        rec.answers << QMessageBox::Yes;
        QTest::mouseClick(button("btnDeleteEntry"), Qt::LeftButton);
        QCOMPARE(rec.shown.size(), 1); // the question only
        QVERIFY(!storedEntries().join(u';').contains(QStringLiteral("윤서아")));
        QVERIFY(!grid()->locate(QStringLiteral("A_NAME"), QStringLiteral("윤서아")));
        // 윤서아 held the only paid entry, so the paid sum drops to 0.
        QCOMPARE(storedSum("AND A_PAYED = 1"), 0.0);
    }

    void xlsxHoldsEveryEntryAndTheTotals()
    {
        const QString path = m_dir.filePath(QStringLiteral("entries.xlsx"));
        exportTo(button("btnExportEntries"), path);
        // The workbook is read as sheet name → rows of cell text.
        const QMap<QString, Rows> book = readXlsx(path);
        // QMap keys come back sorted by QString order, so the expected list is written in that
        // order, not in sheet order.
        QCOMPARE(book.keys(), QStringList({QStringLiteral("참가선수"), QStringLiteral("클럽별 합계")}));

        const Rows entries = book.value(QStringLiteral("참가선수"));
        QCOMPARE(entries.first().first(), QStringLiteral("번호"));
        QVERIFY(entries.first().contains(QStringLiteral("주민번호")));
        QCOMPARE(entryKeys(entries), storedEntries());
        QCOMPARE(entries.last().first(), QStringLiteral("합계"));
        // The total row carries the fee sum in its last cell; it must equal the stored sum of both
        // tables.
        QCOMPARE(entries.last().last().toDouble(), storedSum(""));

        const Rows clubs = book.value(QStringLiteral("클럽별 합계"));
        QCOMPARE(clubs.first(), QStringList({"종목", "클럽", "접수", "참가비", "입금", "미입금"}));
        const QStringList total = clubs.last();
        QCOMPARE(total.first(), QStringLiteral("합계"));
        // Columns 2 to 5 of the total row are count, fees, paid and unpaid, as the header above
        // shows.
        QCOMPARE(total[2].toInt(), storedEntries().size());
        QCOMPARE(total[3].toDouble(), storedSum(""));
        QCOMPARE(total[4].toDouble(), storedSum("AND A_PAYED = 1"));
        QCOMPARE(total[5].toDouble(), storedSum("AND A_PAYED <> 1"));
        // 한강중학교: three sparring entries, 윤서아's paid.
        const auto hangang = std::find_if(clubs.begin(), clubs.end(), [](const QStringList &r) {
            return r.value(1) == QStringLiteral("한강중학교");
        });
        QVERIFY(hangang != clubs.end());
        // Three entries at 50000 give 150000; only 윤서아's is paid, so 50000 is paid and 100000 is
        // unpaid.
        QCOMPARE(*hangang, QStringList({"겨루기", "한강중학교", "3", "150000", "50000", "100000"}));
    }

    void csvIsUtf8WithAByteOrderMark()
    {
        const QString entriesPath = m_dir.filePath(QStringLiteral("entries.csv"));
        exportTo(button("btnExportEntries"), entriesPath);
        const Csv entries = readCsv(entriesPath);
        // The flag comes from readCsv and says whether the file starts with a byte order mark.
        QVERIFY(entries.bom);
        QCOMPARE(entryKeys(entries.rows), storedEntries());
        QCOMPARE(entries.rows.last().first(), QStringLiteral("합계"));
        QCOMPARE(entries.rows.last().last().toDouble(), storedSum(""));

        const QString totalsPath = m_dir.filePath(QStringLiteral("totals.csv"));
        exportTo(button("btnExportTotals"), totalsPath);
        const Csv totals = readCsv(totalsPath);
        QVERIFY(totals.bom);
        QCOMPARE(totals.rows.first().value(1), QStringLiteral("클럽"));
        QCOMPARE(totals.rows.last().value(3).toDouble(), storedSum(""));
        QCOMPARE(totals.rows.last().value(4).toDouble(), storedSum("AND A_PAYED = 1"));
    }

    void aFilteredListExportsWhatItShows()
    {
        // Filter value 1 leaves a single row, the entry paid in init.
        choose("cbPayment", 1);
        QCOMPARE(grid()->rowCount(), 1);
        const QString path = m_dir.filePath(QStringLiteral("paid.xlsx"));
        exportTo(button("btnExportEntries"), path);
        const Rows rows = readXlsx(path).value(QStringLiteral("참가선수"));
        // Only the shown row is exported, so the sheet has 3 rows and the total is that one fee.
        QCOMPARE(rows.size(), 3); // header, 윤서아, total
        QVERIFY(rows[1].contains(QStringLiteral("윤서아")));
        QCOMPARE(rows.last().last().toDouble(), 50000.0);
    }

    void longExportShowsItsProgress()
    {
        // 700 more entries for 한강중학교.
        m_db->adminExec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 700) DO BEGIN "
            "INSERT INTO APPLIED_ATHLETE (A_NAME, A_JUMIN, A_WEIGHT, A_YEAR, REG_DATE, A_PAYED, A_GUID, "
            "SCHOOL_ID, COMPET_ID, PLAYER_GROUP, DIRECTOR_ID, A_PRICE) VALUES ('대량' || :I, NULL, 1, 1, "
            "'2026-08-10', 0, 'BULK' || LPAD(:I, 13, '0'), 3, 1, 1, 1, 50000); I = I + 1; END END"));
        // The grid reloads only on refresh, so without this click it would still show 11 rows.
        QTest::mouseClick(button("btnRefresh"), Qt::LeftButton);
        const int stored =
            m_db->adminValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM APPLIED_ATHLETE WHERE "
                                            "COMPET_ID = 1) + (SELECT COUNT(*) FROM "
                                            "APPLIED_ATHLETE2 WHERE COMPET_ID = 1) FROM RDB$DATABASE"))
                .toInt();
        // 711 = the 700 rows just inserted plus the 11 entries of the fixture's competition 1.
        QCOMPARE(stored, 711);
        QCOMPARE(grid()->rowCount(), stored);
        // Attached before the export so that every value change of the bar is recorded.
        QSignalSpy progress(child<QProgressBar>("prgExport"), &QProgressBar::valueChanged);
        const QString path = m_dir.filePath(QStringLiteral("long.xlsx"));
        exportTo(button("btnExportEntries"), path);
        // At least three changes show intermediate steps, not just a jump to the end; the last
        // value must be the bar's maximum, and the bar is hidden again afterwards.
        QVERIFY(progress.size() >= 3);
        QCOMPARE(progress.last().first().toInt(), child<QProgressBar>("prgExport")->maximum());
        QVERIFY(!child<QProgressBar>("prgExport")->isVisible());
        const Rows rows = readXlsx(path).value(QStringLiteral("참가선수"));
        QCOMPARE(entryKeys(rows).size(), stored);
        // Samples i = 0, 99, …, 693 (eight rows), for example "대량99|한강중학교|50000|0": unpaid, at the
        // inserted price of 50000, under the club that SCHOOL_ID 3 joins to.
        for (int i = 0; i < 700; i += 99)
            QVERIFY(entryKeys(rows).contains(QStringLiteral("대량%1|한강중학교|50000|0").arg(i)));
        QCOMPARE(rows.last().last().toDouble(), storedSum(""));
    }
};

VORN_TEST_MAIN(TestDeskExport)
#include "tst_desk_export.moc"
