#include "app/GlobalVars.h"
#include "app/UfmCompetMain.h"
#include "app/WorkWindows.h"
#include "data/UDataModule1.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/MessageService.h"
#include "widgets/ReportPreview.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

using namespace GlobalVars;

// The report previews of the four printouts, opened from their work windows in the real main
// window: each opens inside the main window at its size, non-modal, at 100 %, follows the main
// window's size, closes with Escape (the keys going back to the work window), says where a PDF
// was saved, and tells the user when printing fails.
class TestPreviews : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<TfmCompetMain> main;
    QTemporaryDir dir;

    void loginAs(int mode)
    {
        GlobalVars::resetForTests();
        LoginMode = mode;
        RegYear = 2026;
        DirectorId = 1;
        DirectorApproved = 1;
        DirectorName = QStringLiteral("김민준");
        DirectorJumin = QStringLiteral("7804121158810");
        LoginName = QStringLiteral("박지훈");
        LoginBirth = QStringLiteral("760215");
        testsession::bind(*dm);
    }

    // Opens the work window by its main-window button and presses its print button.
    ReportPreview *openPreview(int mode, const QString &windowButton, const QString &printButton)
    {
        loginAs(mode);
        main = std::make_unique<TfmCompetMain>();
        main->show();
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main.get()))
            return nullptr;
        main->findChild<QPushButton *>(windowButton)->click();
        QWidget *work = main->ActiveWorkWindow();
        if (!work)
            return nullptr;
        testsession::settle(*work);
        work->findChild<QPushButton *>(printButton)->click();
        return main->findChild<ReportPreview *>();
    }

    // Answers the next print dialog: prints to a PDF file at `path`.
    void printToFile(const QString &path, bool *seen)
    {
        QTimer::singleShot(0, this, [path, seen] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            *seen = true;
            // "Print to File (PDF)" is the last entry, after any printer the machine has.
            auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            printers->setCurrentIndex(printers->count() - 1);
            dialog->findChild<QLineEdit *>(QStringLiteral("filename"))->setText(path);
            dialog->accept();
        });
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDb>();
        dm = std::make_unique<TDataModule1>(db->settings(), GlobalVars::SessionBinding());
    }
    void cleanupTestCase()
    {
        dm.reset();
        db.reset();
    }
    void init()
    {
        ClearWindowClassesForTests();
        RegisterWorkWindows();
    }
    void cleanup() { main.reset(); }

    void opensInsideTheMainWindow_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("windowButton");
        QTest::addColumn<QString>("printButton");
        QTest::addColumn<QString>("title");
        QTest::newRow("sparring confirmation") << 0 << "btnRegFight"
                                               << "btnPrint"
                                               << "대회접수 확인서";
        QTest::newRow("pumsae receipt") << 1 << "btnRegPumsae"
                                        << "btnPrint"
                                        << "대회접수 확인서";
        QTest::newRow("official card") << 0 << "btnDirectorEdit"
                                       << "btnReportNametag"
                                       << "임원등록증";
        QTest::newRow("dojang card") << 1 << "btnCenterInfo"
                                     << "btnReportNametag"
                                     << "임원등록증";
    }
    void opensInsideTheMainWindow()
    {
        QFETCH(int, mode);
        QFETCH(QString, windowButton);
        QFETCH(QString, printButton);
        QFETCH(QString, title);
        MessageService::Recorder rec;
        QPointer<ReportPreview> preview = openPreview(mode, windowButton, printButton);
        QVERIFY(preview);
        QPointer<QWidget> work = main->ActiveWorkWindow();
        QVERIFY(rec.shown.isEmpty());

        // Inside the main window, filling its area, on top of the work window; not modal.
        QVERIFY(!preview->isWindow());
        QCOMPARE(preview->window(), main.get());
        QCOMPARE(preview->parentWidget(), main->ClientArea());
        QCOMPARE(preview->geometry(), main->ClientArea()->rect());
        QVERIFY(preview->isVisible());
        QVERIFY(!preview->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        const QPoint middle = main->ClientArea()->rect().center();
        QWidget *onTop = main->ClientArea()->childAt(middle);
        QVERIFY(onTop == preview.data() || preview->isAncestorOf(onTop));
        QCOMPARE(preview->windowTitle(), title);
        QCOMPARE(preview->previewWidget()->zoomFactor(), 1.0);
        QCOMPARE(main->ActiveWorkWindow(), work.data()); // the work window stays open under it

        // It follows the main window's size, as at 1366 x 768.
        main->resize(1366 - 16, 768 - 60);
        QTRY_COMPARE(preview->geometry(), main->ClientArea()->rect());
        QVERIFY(main->rect().contains(preview->mapTo(main.get(), preview->rect().bottomRight())));

        // Escape closes it; the keys go back to the work window.
        QVERIFY(preview->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(preview.isNull());
        QVERIFY(work);
        QVERIFY(work->isVisible());
        QVERIFY(work->isAncestorOf(QApplication::focusWidget()));

        // A preview goes with the work window when a button replaces it.
        preview = main->findChild<ReportPreview *>();
        QVERIFY(!preview);
        work->findChild<QPushButton *>(printButton)->click();
        preview = main->findChild<ReportPreview *>();
        QVERIFY(preview);
        main->OpenChildForm(QStringLiteral("TfmNoSuchWindow"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(preview.isNull());
    }

    void pdfExportSaysWhere()
    {
        MessageService::Recorder rec;
        ReportPreview *preview = openPreview(0, QStringLiteral("btnRegFight"), QStringLiteral("btnPrint"));
        QVERIFY(preview);
        QCOMPARE(preview->previewWidget()->pageCount(), 1);
        QVERIFY(preview->printer()->fullPage());
        preview->lastPage();
        QCOMPARE(preview->previewWidget()->currentPage(), 1);

        rec.files << dir.filePath(QStringLiteral("확인서"));
        QVERIFY(preview->exportPdf());
        const QString saved = QDir::toNativeSeparators(dir.filePath(QStringLiteral("확인서.pdf")));
        QVERIFY(QFileInfo::exists(saved));
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("PDF 파일로 저장했습니다.\n") + saved});

        // A file that cannot be written is told, naming it.
        rec.clear();
        rec.files << QStringLiteral("/nonexistent/folder/확인서.pdf");
        QVERIFY(!preview->exportPdf());
        QCOMPARE(rec.texts(), QStringList{QStringLiteral(
                                  "PDF 파일을 저장하지 못했습니다.\n/nonexistent/folder/확인서.pdf")});

        // Cancelled: nothing written, nothing said.
        rec.clear();
        QVERIFY(!preview->exportPdf());
        QVERIFY(rec.shown.isEmpty());
    }

    void failedPrintIsTold()
    {
        MessageService::Recorder rec;
        ReportPreview *preview = openPreview(1, QStringLiteral("btnRegPumsae"), QStringLiteral("btnPrint"));
        QVERIFY(preview);

        // The printer cannot take the job (here: a file it cannot write).
        bool seen = false;
        printToFile(QStringLiteral("/nonexistent/folder/receipt.pdf"), &seen);
        QVERIFY(!preview->print());
        QVERIFY(seen);
        QCOMPARE(rec.texts(),
                 QStringList{QStringLiteral("인쇄하지 못했습니다. 프린터가 켜져 있고 연결되어 있는지, "
                                            "인쇄 설정이 맞는지 확인한 후 다시 인쇄하세요.")});
        QCOMPARE(rec.shown.first().kind, MessageService::Kind::Information);

        // A print that works says nothing.
        rec.clear();
        seen = false;
        const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
        printToFile(path, &seen);
        QVERIFY(preview->print());
        QVERIFY(seen);
        QVERIFY(rec.shown.isEmpty());
        QVERIFY(QFileInfo(path).size() > 1000);
    }
};

VORN_TEST_MAIN(TestPreviews)
#include "tst_previews.moc"
