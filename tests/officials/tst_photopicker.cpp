#include "app/GlobalVars.h"
#include "app/UfmCompetMain.h"
#include "app/WorkWindows.h"
#include "app/uLogin.h"
#include "data/UDataModule1.h"
#include "officials/UfmLoginUserEdit.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/MessageService.h"
#include "widgets/PhotoFrame.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

using namespace GlobalVars;

// "사진선택..." in the three windows with a photo, through Qt's own file dialog as a user meets
// it: the dialog opens on the picture formats, lists the pictures of a folder (and not other
// files), takes a typed file name with "열기" enabled, and Enter in its name box opens the file
// even though the program's windows turn Enter into "next field".
class TestPhotoPicker : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    std::unique_ptr<TDataModule1> dm;
    QTemporaryDir dir;

    // What the file dialog offered and did.
    struct Visit
    {
        bool seen = false;
        QString filter;     // the entry the dialog opened with
        QStringList listed; // files listed in the folder
        bool openEnabled = false;
        bool openedByEnter = false;
    };

    // Answers the next file dialog: opens the folder, types the name of a picture and presses
    // Enter in the name box; a dialog that stays open is cancelled so the test goes on.
    void visitNextFileDialog(Visit &visit, const QString &typed)
    {
        QTimer::singleShot(0, this, [this, &visit, typed] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            visit.seen = true;
            visit.filter = dialog->selectedNameFilter();
            dialog->setDirectory(dir.path());
            auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
            const auto files = [list] {
                QStringList out;
                const QModelIndex root = list->rootIndex();
                for (int r = 0; r < list->model()->rowCount(root); ++r)
                    out << list->model()->index(r, 0, root).data().toString();
                out.sort();
                return out;
            };
            (void)QTest::qWaitFor([&] { return files().size() >= 2; }, 3000);
            visit.listed = files();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            dialog->activateWindow();
            (void)QTest::qWaitForWindowActive(dialog);
            name->setFocus();
            name->setText(typed);
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            visit.openEnabled = buttons->button(QDialogButtonBox::Open)->isEnabled();
            QTest::keyClick(name, Qt::Key_Return);
            visit.openedByEnter = !dialog->isVisible();
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    void checkVisit(const Visit &visit, PhotoFrame *frame)
    {
        QVERIFY(visit.seen);
        QVERIFY2(visit.filter.startsWith(QStringLiteral("보통 이미지 파일 (")), qPrintable(visit.filter));
        QCOMPARE(visit.listed, (QStringList{QStringLiteral("portrait.png"), QStringLiteral("scan.jpg")}));
        QVERIFY(visit.openEnabled);
        QVERIFY(visit.openedByEnter);
        QVERIFY(frame->hasImage());
        QCOMPARE(frame->image().size(), QSize(90, 130));
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDb>();
        dm = std::make_unique<TDataModule1>(db->settings(), GlobalVars::SessionBinding());
        QImage portrait(90, 130, QImage::Format_RGB32);
        portrait.fill(Qt::darkRed);
        QVERIFY(portrait.save(dir.filePath(QStringLiteral("portrait.png"))));
        QImage scan(200, 100, QImage::Format_RGB32);
        scan.fill(Qt::darkCyan);
        QVERIFY(scan.save(dir.filePath(QStringLiteral("scan.jpg"))));
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
    }
    void cleanupTestCase()
    {
        dm.reset();
        db.reset();
    }
    void init()
    {
        GlobalVars::resetForTests();
        ClearWindowClassesForTests();
        RegisterWorkWindows();
    }

    // The official's and the dojang's records, opened from the main window's buttons.
    void recordWindows_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("button");
        QTest::newRow("official record") << 0 << "btnDirectorEdit";
        QTest::newRow("dojang record") << 1 << "btnCenterInfo";
    }
    void recordWindows()
    {
        QFETCH(int, mode);
        QFETCH(QString, button);
        LoginMode = mode;
        RegYear = 2026;
        DirectorName = QStringLiteral("이서연");
        DirectorJumin = QStringLiteral("8509232399865");
        LoginName = QStringLiteral("박지훈");
        LoginBirth = QStringLiteral("760215");
        testsession::bind(*dm);
        // No recorder: the file dialog is Qt's own, shown for real.
        QVERIFY(!MessageService::recorder());
        TfmCompetMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.findChild<QPushButton *>(button)->click();
        QWidget *work = main.ActiveWorkWindow();
        QVERIFY(work);
        auto *frame = work->findChild<PhotoFrame *>(QStringLiteral("ImageEnVect1"));

        Visit visit;
        visitNextFileDialog(visit, QStringLiteral("portrait.png"));
        work->findChild<QPushButton *>(QStringLiteral("btnPicture"))->click();
        checkVisit(visit, frame);
    }

    // The sign-up, opened from the login window.
    void signUp()
    {
        TfmLogin login(db->settings());
        if (!qEnvironmentVariableIsEmpty("VORN_APP_BINARY"))
            login.setProgramFile(qEnvironmentVariable("VORN_APP_BINARY"));
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        Visit visit;
        bool picked = false;
        QTimer::singleShot(0, this, [&] {
            auto *signUp = qobject_cast<TfmLoginUserEdit *>(QApplication::activeModalWidget());
            if (!signUp)
                return;
            visitNextFileDialog(visit, QStringLiteral("portrait.png"));
            signUp->findChild<QPushButton *>(QStringLiteral("btnPicture"))->click();
            checkVisit(visit, signUp->findChild<PhotoFrame *>(QStringLiteral("ImageEnVect1")));
            picked = signUp->PICTURED;
            signUp->reject();
        });
        login.btnAddUserClick();
        QVERIFY(visit.seen);
        QVERIFY(picked);
    }
};

VORN_TEST_MAIN(TestPhotoPicker)
#include "tst_photopicker.moc"
