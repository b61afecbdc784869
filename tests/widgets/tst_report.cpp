/*
 * Tests the banded report engine against one sample template: a title band with a centred heading,
 * a competition-name placeholder and a rule; a 7 mm master row per record; a footer with text and
 * the seal picture; and a page footer holding the page number. Each test builds its own Document
 * from the template, a map of named values and a record list, so no state carries between tests.
 * The tests read page counts and per-page texts, rasterise page 1 to count dark pixels, export a
 * PDF and read it back with pdftotext, and drive ReportPreview's navigation and export.
 */
#include "common/Report.h"
#include "support/TestMain.h"
#include "widgets/MessageService.h"
#include "widgets/ReportPreview.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>

// The banded report engine (pages, bands, placeholders, PDF output and fonts) and its preview.
class TestReport : public QObject
{
    Q_OBJECT

    static report::Template sample()
    {
        using namespace report;
        Template t;
        t.title.height = 65;
        // Bracketed names are placeholders: [compet_name] comes from the Document's named values,
        // [id] and [a_name] from each record, and [Page#] becomes the page number that
        // pagination() expects as each page's last text.
        t.title.items = {{.name = "Memo2",
                          .left = 63,
                          .top = 9.2,
                          .width = 63,
                          .text = "대회접수 확인서",
                          .font = {"굴림", 27},
                          .align = Qt::AlignCenter},
                         {.name = "value",
                          .left = 24,
                          .top = 23.1,
                          .width = 161,
                          .text = "대회명: [compet_name]",
                          .font = {"굴림", 16}},
                         {.kind = ItemKind::Line, .left = 1, .top = 57, .width = 188, .lineWidth = 2}};
        t.masterData.height = 7;
        t.masterData.items = {
            {.left = 2.9, .top = 0.7, .width = 9, .text = "[id]", .font = {"굴림", 13}},
            {.left = 100, .top = 0.7, .width = 35, .text = "[a_name]", .font = {"굴림", 13}}};
        t.footer.height = 51;
        // The picture item uses the same AssociationSeal image whose size and frame colour
        // sealIsOurOwnSquareImage checks.
        t.footer.items = {
            {.left = 36, .top = 27.1, .width = 113, .text = "누   리   장", .font = {"굴림", 24}},
            {.kind = ItemKind::Picture, .left = 135, .top = 17.7, .picture = AssociationSeal()}};
        t.pageFooter.height = 9;
        t.pageFooter.items = {{.left = 85,
                               .top = 2.2,
                               .width = 20,
                               .text = "[Page#]",
                               .font = {"Arial", 13, false},
                               .align = Qt::AlignCenter}};
        return t;
    }

    // Numbers records from 1, so n = 3 gives ids 1 to 3 named with the "선수 " prefix that
    // pagination() counts per page; n = 0 gives an empty list.
    static QVector<report::Record> rows(int n)
    {
        QVector<report::Record> out;
        for (int i = 1; i <= n; ++i)
            out.append({{"id", i}, {"a_name", QStringLiteral("선수 %1").arg(i)}});
        return out;
    }

    // Runs pdftotext in layout mode with "-" as the output, so the text arrives on standard
    // output. If the tool cannot run or takes longer than 30 s, an empty string comes back and the
    // caller's contains checks fail.
    static QString pdfText(const QString &path)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        if (!p.waitForFinished(30000))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void pagination_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("pages");
        // Usable height 297 - 20 - 9 = 268 mm: title 65 leaves room for 29 rows on page 1
        // (65 + 29 * 7 = 268); the footer of 51 mm then goes to a page of its own when it no longer fits.
        QTest::newRow("empty list: title and footer") << 0 << 1;
        // 21 rows: 65 + 21 × 7 = 212 mm, plus the 51 mm footer makes 263 ≤ 268, so one page. With
        // 22 rows, 219 + 51 = 270 > 268.
        QTest::newRow("footer still fits") << 21 << 1;
        QTest::newRow("footer pushed to page 2") << 22 << 2;
        // 40 rows: 29 on page 1 and 11 on page 2 (77 mm), which leaves room for the footer there.
        QTest::newRow("rows over two pages") << 40 << 2;
        // 80 rows: 29 on page 1, then 38 on page 2 (266 mm; 39 would need 273), and the last 13
        // with the footer on page 3.
        QTest::newRow("three pages") << 80 << 3;
    }
    void pagination()
    {
        QFETCH(int, rowCount);
        QFETCH(int, pages);
        report::Document doc(sample(), {{"compet_name", "시험대회"}}, rows(rowCount));
        QCOMPARE(doc.pageCount(), pages);
        int printedRows = 0;
        for (int p = 0; p < doc.pageCount(); ++p) {
            const QStringList texts = doc.pageTexts(p);
            // The page-number text is always the last entry of pageTexts, so the page footer is
            // laid out after every other band on the page.
            QCOMPARE(texts.last(), QString::number(p + 1)); // page footer on every page
            QCOMPARE(texts.contains(QStringLiteral("대회접수 확인서")), p == 0);
            QCOMPARE(texts.contains(QStringLiteral("누   리   장")), p == pages - 1);
            printedRows += int(texts.filter(QStringLiteral("선수 ")).size());
        }
        // The per-page counts must add up to rowCount, so no record is lost or printed twice at a
        // page break.
        QCOMPARE(printedRows, rowCount);
        QVERIFY(doc.pageTexts(0).contains(QStringLiteral("대회명: 시험대회")));
    }

    // Dark pixels of page 1 inside a rectangle given in millimetres from the paper's corner.
    static int inkIn(const report::Document &doc, const QRectF &mm)
    {
        // At 150 dpi, k ≈ 5.906 px per mm, so the A4 image is 1240 × 1754 px. paintPage gets the
        // dpi and scales millimetres itself.
        const double dpi = 150, k = dpi / 25.4;
        QImage img(qRound(210 * k), qRound(297 * k), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        doc.paintPage(painter, 0, dpi);
        painter.end();
        int ink = 0;
        // Each corner is rounded separately and both loops include the far edge. For example, 50
        // mm becomes pixel 295.
        const QRect px(QPoint(qRound(mm.left() * k), qRound(mm.top() * k)),
                       QPoint(qRound(mm.right() * k), qRound(mm.bottom() * k)));
        for (int y = px.top(); y <= px.bottom(); ++y)
            for (int x = px.left(); x <= px.right(); ++x)
                ink += qGray(img.pixel(x, y)) < 128;
        return ink;
    }

    void clippedTextStaysInItsBox_data()
    {
        QTest::addColumn<bool>("clip");
        QTest::addColumn<int>("align");
        QTest::newRow("unclipped runs past its box") << false << int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("clipped, left") << true << int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("clipped, centred keeps the beginning") << true << int(Qt::AlignCenter);
    }
    void clippedTextStaysInItsBox()
    {
        QFETCH(bool, clip);
        QFETCH(int, align);
        using namespace report;
        Template t;
        t.title.height = 20;
        // Box 40 x 8 mm at (50, 10) on paper: far too narrow for the text.
        t.title.items = {{.left = 40,
                          .top = 0,
                          .width = 40,
                          .height = 8,
                          .text = "[long]",
                          .font = {"굴림체", 21},
                          .align = Qt::Alignment(align),
                          .clip = clip}};
        // At 21 pt the substituted text is far wider than the 40 mm box. The record list is empty,
        // so only the title band is painted.
        const Document doc(t, {{"long", QStringLiteral("서울특별시립한강국제중고등학교부설")}}, {});
        const int inside = inkIn(doc, QRectF(50, 10, 40, 8));
        // The probes start and stop half a millimetre outside the box edges at 50 and 90 mm, so
        // pixels on the edge itself are not counted. They also reach 2 mm above and below the box.
        const int right = inkIn(doc, QRectF(90.5, 8, 60, 12));
        const int left = inkIn(doc, QRectF(0, 8, 49.5, 12));
        QVERIFY(inside > 0);
        if (!clip) {
            QVERIFY(right > 0);
            return;
        }
        QCOMPARE(right, 0);
        QCOMPARE(left, 0);
        QVERIFY(inkIn(doc, QRectF(50, 10, 5, 8)) > 0); // the first syllable is printed
        // Clipping affects only painting: the page text still holds the whole substituted string.
        QCOMPARE(doc.pageTexts(0), QStringList{QStringLiteral("서울특별시립한강국제중고등학교부설")});
    }

    void pdfKeepsKoreanTextAndSpaces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.pdf"));
        report::Document doc(sample(), {{"compet_name", "제20회 협회장기 태권도대회"}}, rows(40));
        QVERIFY(doc.writePdf(path, QStringLiteral("시험")));
        const QString text = pdfText(path);
        QVERIFY2(text.contains(QStringLiteral("대회접수 확인서")), qPrintable(text.left(400)));
        QVERIFY(text.contains(QStringLiteral("제20회 협회장기 태권도대회")));
        QVERIFY(text.contains(QStringLiteral("선수 1")));
        QVERIFY(text.contains(QStringLiteral("선수 40")));
        QCOMPARE(text.count(QChar(0x0c)), 2); // two pages
        QVERIFY(!text.contains(QChar(0x0001)));
        // writePdf returns false when the file cannot be created. This call also shows the second
        // argument is optional.
        QVERIFY(!doc.writePdf(QStringLiteral("/nonexistent-dir/x.pdf")));
    }

    void windowsFontsMapToInstalledKoreanFonts()
    {
        // Every listed family, including a Latin one, must map to a family that QFontDatabase
        // reports as installed, and never to one starting with either excluded prefix.
        for (const char *f : {"굴림", "굴림체", "돋움", "휴먼둥근헤드라인", "맑은 고딕", "Arial"}) {
            const QString mapped = report::mapFontFamily(QString::fromUtf8(f));
            QVERIFY2(!mapped.startsWith(QLatin1String("NanumGothic")) &&
                         !mapped.startsWith(QLatin1String("NanumSquare")),
                     qPrintable(mapped));
            QVERIFY2(QFontDatabase::families().contains(mapped), qPrintable(mapped));
        }
        // After the substitutions are installed, QFontInfo reports the family Qt actually resolved
        // for the requested name, which must start with one of the two accepted prefixes.
        report::installFontSubstitutions();
        QFont f(QStringLiteral("굴림"));
        QVERIFY(QFontInfo(f).family().startsWith(QLatin1String("Nanum")) ||
                QFontInfo(f).family().startsWith(QLatin1String("Noto")));
    }

    void sealIsOurOwnSquareImage()
    {
        const QImage seal = AssociationSeal();
        QCOMPARE(seal.size(), QSize(106, 103));
        // The image has a fixed pixel size, and pixel (5, 50) must be strongly red.
        const QColor c = seal.pixelColor(5, 50); // the outer frame is red
        QVERIFY(c.red() > 180 && c.green() < 80 && c.blue() < 80);
    }

    // The preview's own controls: 100 %, full-page printer, page navigation and PDF export.
    // (Where it opens inside the main window is tested with the real main window.)
    void previewPagesZoomAndExport()
    {
        QWidget owner;
        owner.show();
        // Forty records give two pages, the same count pagination() expects. open returns the
        // shown preview window.
        ReportPreview *preview = ReportPreview::open(&owner, report::Document(sample(), {}, rows(40)),
                                                     QStringLiteral("대회접수 확인서"));
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->previewWidget()->zoomFactor(), 1.0);
        QCOMPARE(preview->previewWidget()->pageCount(), 2);
        QVERIFY(preview->printer()->fullPage());
        preview->lastPage();
        // currentPage is 1-based, so the last of two pages is 2.
        QCOMPARE(preview->previewWidget()->currentPage(), 2);
        preview->firstPage();
        QCOMPARE(preview->previewWidget()->currentPage(), 1);

        QTemporaryDir dir;
        // Paths queued in rec.files answer the export's file dialog. The queued path has no
        // extension, and the exported file appears with ".pdf" added.
        MessageService::Recorder rec;
        rec.files << dir.filePath(QStringLiteral("export"));
        QVERIFY(preview->exportPdf());
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("export.pdf"))));
        // The queue is now empty, which acts as a cancelled dialog, so exportPdf returns false and
        // writes nothing.
        QVERIFY(!preview->exportPdf()); // cancelled dialog
        preview->close();
    }

    // A window shown on its own, outside the main window, owns its preview as a window.
    void previewOutsideTheMainWindowIsAnOwnedWindow()
    {
        QWidget main;
        main.show();
        // A document with no values and no records can still be previewed.
        ReportPreview *preview = ReportPreview::open(&main, report::Document(sample(), {}, {}), {});
        QCOMPARE(preview->parentWidget(), &main);
        QVERIFY(preview->isWindow());
        QVERIFY(!preview->isModal());
        preview->close(); // deletes itself
    }
};

VORN_TEST_MAIN(TestReport)
#include "tst_report.moc"
