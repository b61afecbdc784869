/*
 * Tests the printed entry receipt of the pumsae athletes window by clicking its print button,
 * writing the preview's document to a PDF in a temporary directory and reading the text back with
 * pdftotext. init gives each test a fresh fixture and window, and cleanup deletes the window
 * before stopping the fixture. A test that needs other rows stops the fixture, builds and seeds a
 * new database, creates a data module on it, and only then recreates the window, so the window
 * loads the changed rows. The long-list test reads the document's page texts directly instead of
 * going through a PDF.
 */
#include "PumsaeFixture.h"
#include "pumsae/UfmAthletesPum.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/ReportPreview.h"
#include "widgets/ResultGrid.h"

#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

// The printed receipt of the demo dojang's pumsae entries, read back from the PDF.
class TestPumsaeReceipt : public QObject
{
    Q_OBJECT

    PumsaeFixture fx;
    // QPointer turns null once the window is destroyed, so the deletes in the tests and in cleanup
    // never act on a dangling pointer.
    QPointer<TfmAthletesPum> w;
    // Lives as long as the test object, so every call of printAndRead writes the same receipt.pdf
    // path and replaces the previous file.
    QTemporaryDir tmp;

    // The receipt of the list as printed now, as text lines of its first page.
    QStringList printAndRead()
    {
        // The click only opens a preview; the printed document is then taken from lastPreview
        // rather than from the click.
        w->findChild<QPushButton *>(QStringLiteral("btnPrint"))->click();
        ReportPreview *preview = w->lastPreview();
        // Each failure returns a single marker line, so the caller's size and first-line checks
        // fail and show that marker in the message.
        if (!preview)
            return {QStringLiteral("no preview")};
        const QString pdf = tmp.filePath(QStringLiteral("receipt.pdf"));
        if (!preview->document().writePdf(pdf))
            return {QStringLiteral("not written")};
        QProcess p;
        // -layout keeps each table row's columns on one line, and "-" sends the text to standard
        // output instead of a file.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // If pdftotext is missing or runs past sixty seconds, the output is empty and so is the
        // returned list.
        p.waitForFinished(60000);
        QStringList lines;
        for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // simplified collapses the layout's runs of spaces to one, so rows compare as
            // single-spaced strings; dropping blank lines keeps the indices counting text lines
            // only.
            const QString s = l.simplified();
            if (!s.isEmpty())
                lines << s;
        }
        return lines;
    }

private slots:
    void init()
    {
        fx.start();
        w = new TfmAthletesPum;
        testsession::showLoaded(*w);
    }
    // The window is deleted before the fixture stops, the reverse of the order in which init
    // builds them.
    void cleanup()
    {
        delete w;
        fx.stop();
    }

    void rowsInGridOrder()
    {
        // The fixture is stopped first so the new database and data module below replace the ones
        // init made.
        fx.stop();
        fx.db = std::make_unique<TestDb>();
        // Marks one entry as paid, so exactly one expected row below reads 승인 and the others read
        // 비승인.
        PumsaeFixture::runSql(fx.db->path(),
                              QStringLiteral("UPDATE APPLIED_ATHLETE2 SET A_PAYED = 1 WHERE ID = 2;"));
        // The data module must exist on the new database before the window is created, because
        // showLoaded loads the window's lists from it.
        fx.dm = std::make_unique<TDataModule1>(fx.db->settings(), GlobalVars::SessionBinding());
        delete w;
        w = new TfmAthletesPum;
        testsession::showLoaded(*w);

        const QStringList lines = printAndRead();
        // More than ten lines rules out the one-line failure markers, and on failure the whole
        // text is printed.
        QVERIFY2(lines.size() > 10, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.at(0), QStringLiteral("대회접수 확인서"));
        QVERIFY(lines.contains(QStringLiteral("대회명: 제20회 협회장기 태권도대회")));
        QVERIFY(lines.contains(QStringLiteral("도장명: 한마음태권도장")));
        QVERIFY(lines.contains(QStringLiteral("관장명: 박지훈")));
        QVERIFY(lines.contains(QStringLiteral("아래와 같이 대회참가선수 명단이 접수되었습니다.")));
        const int head =
            lines.indexOf(QStringLiteral("No A/B조 출전선수부별 종목구분 팀 선수명 주민번호 승인"));
        QVERIFY2(head > 0, qPrintable(lines.join(QLatin1Char('\n'))));
        // Grid order (group, category, event); the team is one row with an empty number.
        const QStringList expected{
            QStringLiteral("1 A조 개인전 초등고학년 문채원 150630-4****** 비승인"),
            QStringLiteral("2 A조 개인전 중등부 임시우 130419-3****** 승인"),
            QStringLiteral("3 A조 단체전(3인) 초등부 단체 1 한마음A 비승인"),
            QStringLiteral("4 B조 개인전 일반부 배수아 980102-2****** 비승인"),
        };
        // The four rows must directly follow the heading line, in grid order.
        QCOMPARE(lines.mid(head + 1, 4), expected);
        QVERIFY(!lines.join(QLatin1Char(' ')).contains(QStringLiteral("송유나"))); // members are not printed
        // Resident numbers are printed masked after the first digit of the back part.
        QVERIFY(!lines.join(QLatin1Char(' ')).contains(QStringLiteral("1506304689761")));
        QVERIFY(lines.contains(QStringLiteral("누 리 태 권 도 협 회 장")));
        // Compares the last text line of the page with the single character 1.
        QCOMPARE(lines.last(), QStringLiteral("1"));
        // The grid's focus ends on the last row.
        QTRY_COMPARE(w->athleteGrid()->focusedRow(), 3);
    }

    void emptyListPrintsTitleOnly()
    {
        // Focusing the third competition row switches the athlete list to a competition without
        // entries.
        w->findChild<ResultGrid *>(QStringLiteral("gridCompet"))->focusRow(2); // no entries
        // Lets the athlete list reload for the new competition before the print button is clicked.
        testsession::settle(*w);
        const QStringList lines = printAndRead();
        // value rather than at, so an empty pdftotext output fails the comparison instead of
        // aborting on an index out of range.
        QCOMPARE(lines.value(0), QStringLiteral("대회접수 확인서"));
        QVERIFY(lines.contains(QStringLiteral("대회명: 2026 교육감기 태권도대회")));
        const int head =
            lines.indexOf(QStringLiteral("No A/B조 출전선수부별 종목구분 팀 선수명 주민번호 승인"));
        QVERIFY(head > 0);
        // Straight from the headings to the footer.
        QCOMPARE(lines.value(head + 1), QStringLiteral("누 리 태 권 도 협 회 장"));
        // No entries still gives one page.
        QCOMPARE(w->lastPreview()->document().pageCount(), 1);
    }

    void longListRunsOnToMorePages()
    {
        // 45 entries: the rows continue on a second page without the title part; numbers have no gaps.
        fx.stop();
        fx.db = std::make_unique<TestDb>();
        QString sql;
        // Forty-one inserted rows plus the four a fresh database shows in rowsInGridOrder make the
        // 45 grid rows checked below.
        for (int i = 0; i < 41; ++i) {
            // %2 pads i + 1000000 to seven digits, e.g. i = 5 gives 1000005, so every A_GUID
            // differs; %3 gives TEAM_NO 1 to 41.
            sql += QStringLiteral(
                       "INSERT INTO APPLIED_ATHLETE2 (CATEGORY_ID, A_NAME, A_JUMIN, A_WEIGHT, A_YEAR, "
                       "REG_DATE, A_PAYED, A_IDX, HAS_PICTURE, A_GUID, SCHOOL_ID, COMPET_ID, "
                       "PLAYER_GROUP, A_GROUP, DIRECTOR_NAME, LOCATION_NAME, TEAM_NO, SCHOOL_NAME, "
                       "A_PRICE) VALUES (0, '선수%1', '', 35, 0, '2026-08-07', 0, 0, 0, '2026080700%2', "
                       "1, 1, 8, 1, '박지훈', '강서구', %3, '', 50000);")
                       .arg(i)
                       .arg(i + 1000000, 7, 10, QLatin1Char('0'))
                       .arg(i + 1);
        }
        PumsaeFixture::runSql(fx.db->path(), sql);
        fx.dm = std::make_unique<TDataModule1>(fx.db->settings(), GlobalVars::SessionBinding());
        delete w;
        w = new TfmAthletesPum;
        testsession::showLoaded(*w);
        QCOMPARE(w->athleteGrid()->rowCount(), 45);
        w->findChild<QPushButton *>(QStringLiteral("btnPrint"))->click();
        // Reads the document kept by the preview directly, so this test does not depend on
        // pdftotext.
        const report::Document &doc = w->lastPreview()->document();
        QVERIFY(doc.pageCount() >= 2);
        const QStringList second = doc.pageTexts(1);
        QVERIFY(!second.contains(QStringLiteral("대회접수 확인서")));
        QStringList ids;
        // Walks every page's texts in order; a text that parses as an integer and is followed by
        // one ending in 조 starts a row, e.g. "3" then "A조" adds 3.
        for (int page = 0; page < doc.pageCount(); ++page) {
            const QStringList texts = doc.pageTexts(page);
            for (int i = 0; i < texts.size(); ++i) {
                bool ok = false;
                const int n = texts.at(i).toInt(&ok);
                // A row starts with its number followed by the group text.
                if (ok && i + 1 < texts.size() && texts.at(i + 1).endsWith(QStringLiteral("조")))
                    ids << QString::number(n);
            }
        }
        QStringList expected;
        for (int i = 1; i <= 45; ++i)
            expected << QString::number(i);
        // Exactly 1 to 45 in order, so a row lost, repeated or renumbered at the page break fails.
        QCOMPARE(ids, expected);
        // Page texts keep the footer's wide spacing, unlike the single-spaced PDF lines the other
        // tests compare.
        QVERIFY(doc.pageTexts(doc.pageCount() - 1)
                    .contains(QStringLiteral("누   리   태   권   도   협   회   장")));
    }
};

VORN_TEST_MAIN(TestPumsaeReceipt)
#include "tst_pumsae_receipt.moc"
