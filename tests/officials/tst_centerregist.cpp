/*
 * Exercises the dojang registration window against a test database made anew for each test
 * function. Each test sets the login globals through open(), works the window's boxes and buttons
 * by their object names, and then checks what was stored, either by reopening the window or by
 * calling the picture procedure directly. MessageService::Recorder records the messages shown, and
 * the files queued in its files list answer the picture picks. Report previews that a test leaves
 * open are deleted in cleanup, before the data module and then the database are torn down.
 */
#include "app/GlobalVars.h"
#include "common/AssociationInfo.h"
#include "common/Report.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "officials/NameTag.h"
#include "officials/UfmCenterRegist.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/MessageService.h"
#include "widgets/PhotoFrame.h"
#include "widgets/ReportPreview.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace GlobalVars;

class TestCenterRegist : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> db;
    std::unique_ptr<TDataModule1> dm;
    QTemporaryDir dir;

    // Resets the globals before setting the login mode, name and birth, so nothing carries over
    // from an earlier test. WA_DeleteOnClose is turned off so that the returned unique_ptr stays
    // the window's only owner.
    std::unique_ptr<TfmCenterRegist> open(int mode, const QString &name, const QString &birth)
    {
        GlobalVars::resetForTests();
        LoginMode = mode;
        LoginName = name;
        LoginBirth = birth;
        auto w = std::make_unique<TfmCenterRegist>(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        testsession::showLoaded(*w);
        return w;
    }
    // These are the two demo logins. The first club has ID 1 and picture ID 1, with a stored
    // picture. The second starts with picture ID 0 and no picture, as
    // pictureStoredAtOnceWithPictureIdZero checks.
    std::unique_ptr<TfmCenterRegist> openHanmaum()
    {
        return open(1, QStringLiteral("박지훈"), QStringLiteral("760215"));
    }
    std::unique_ptr<TfmCenterRegist> openCheongsol()
    {
        return open(1, QStringLiteral("최유진"), QStringLiteral("820707"));
    }

    // Finds a child by the object name it has in the form.
    QLineEdit *box(QWidget &w, const char *name) { return w.findChild<QLineEdit *>(QLatin1String(name)); }
    void click(QWidget &w, const char *name) { w.findChild<QPushButton *>(QLatin1String(name))->click(); }

    // Writes a plain magenta PNG of the given size into the temporary directory and returns its
    // path, ready to be queued as a picked file.
    QString png(const QString &name, QSize size)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::magenta);
        const QString file = dir.filePath(name);
        img.save(file);
        return file;
    }

    // (picture row count, stored picture size) of a dojang.
    QPair<int, QSize> picture(int centerId)
    {
        // Reads straight from the database, bypassing the window. With no row, or with bytes that
        // do not decode, the returned size stays invalid.
        data::StoredProc p(DataModule1->UniConnection1, QStringLiteral("REGISTED_CENTER_PICTURE_SEL"));
        p.setParam(QStringLiteral("C_ID"), centerId);
        p.open();
        QImage img;
        if (p.recordCount())
            img.loadFromData(p.fieldBytes(QStringLiteral("C_PICTURE")));
        return {p.recordCount(), img.size()};
    }

private slots:
    void init()
    {
        // A fresh database and data module for each test function, so writes made in one test are
        // not seen by the next.
        db = std::make_unique<TestDb>();
        dm = std::make_unique<TDataModule1>(db->settings(), GlobalVars::SessionBinding());
    }
    void cleanup()
    {
        // The name tag tests leave ReportPreview windows open, so these go first. The data module
        // is then released before the database it was built on.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ReportPreview *>(w))
                delete w;
        dm.reset();
        db.reset();
    }

    void loadsTheDojangAndDisablesTheCardInSparringMode()
    {
        auto w = openHanmaum();
        QCOMPARE(box(*w, "edtCenterName")->text(), QStringLiteral("한마음태권도장"));
        QCOMPARE(box(*w, "edtLocation")->text(), QStringLiteral("강서구"));
        QCOMPARE(box(*w, "edtID")->text(), QStringLiteral("1"));
        QCOMPARE(box(*w, "edtPictureID")->text(), QStringLiteral("1"));
        QCOMPARE(box(*w, "edtRegYear")->text(), QString::number(QDate::currentDate().year()));
        QVERIFY(w->findChild<PhotoFrame *>(QStringLiteral("ImageEnVect1"))->hasImage());
        QVERIFY(w->findChild<QPushButton *>(QStringLiteral("btnReportNametag"))->isEnabled());
        QCOMPARE(box(*w, "edtBigo")->maxLength(), 50);
        QCOMPARE(box(*w, "edtLocation")->maxLength(), 10);

        // With mode 2 the same dojang loads, but the card button is disabled.
        auto sparring = open(2, QStringLiteral("박지훈"), QStringLiteral("760215"));
        QVERIFY(!sparring->findChild<QPushButton *>(QStringLiteral("btnReportNametag"))->isEnabled());
    }

    void saveChecksInOrder_data()
    {
        // Each row empties the field whose message is expected, together with the field checked
        // right after it. Only the first failing check may speak: with name and phone both empty,
        // only the name message appears and focus goes to edtName. The address is checked last, so
        // it is emptied alone.
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("name") << QStringList{"edtName", "edtPhone"} << "성명을 입력하세요."
                              << "edtName";
        QTest::newRow("phone") << QStringList{"edtPhone", "edtEmail"} << "연락처를 입력하세요."
                               << "edtPhone";
        QTest::newRow("email") << QStringList{"edtEmail", "edtAddress"} << "이메일주소를 입력하세요."
                               << "edtEmail";
        QTest::newRow("address") << QStringList{"edtAddress"} << "주소를 입력하세요."
                                 << "edtAddress";
    }
    void saveChecksInOrder()
    {
        QFETCH(QStringList, emptied);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        auto w = openHanmaum();
        w->activateWindow();
        for (const QString &name : emptied)
            box(*w, name.toLatin1().constData())->clear();
        // The telephone is changed so that reopening shows whether anything was saved. It must
        // still read the stored 02-123-4567.
        box(*w, "edtTel")->setText(QStringLiteral("02-999-9999"));
        MessageService::Recorder rec;
        click(*w, "btnSave");
        QCOMPARE(rec.texts(), QStringList{message});
        QCOMPARE(w->focusWidget()->objectName(), focus);
        auto again = openHanmaum();
        QCOMPARE(box(*again, "edtTel")->text(), QStringLiteral("02-123-4567"));
    }

    void saveWritesTheRecordAndThePicture()
    {
        auto w = openHanmaum();
        box(*w, "edtTel")->setText(QStringLiteral("02-999-9999"));
        box(*w, "edtCenterName")->clear(); // may be empty
        box(*w, "edtBigo")->clear();
        MessageService::Recorder rec;
        click(*w, "btnSave");
        QVERIFY(rec.shown.isEmpty()); // no confirmation
        auto again = openHanmaum();
        QCOMPARE(box(*again, "edtTel")->text(), QStringLiteral("02-999-9999"));
        QCOMPARE(box(*again, "edtCenterName")->text(), QString());
        // Saving writes the picture as well: exactly one row, and it decodes.
        QCOMPARE(picture(1).first, 1);
        QVERIFY(picture(1).second.isValid());
    }

    void pictureStoredAtOnceWithPictureIdZero()
    {
        auto w = openCheongsol();
        QCOMPARE(box(*w, "edtPictureID")->text(), QStringLiteral("0"));
        QVERIFY(!w->findChild<PhotoFrame *>(QStringLiteral("ImageEnVect1"))->hasImage());
        MessageService::Recorder rec;
        click(*w, "btnPicture"); // cancelled: nothing stored
        QCOMPARE(picture(2).first, 0);

        // Each file appended to rec.files answers one pick. The picture is stored as soon as it is
        // picked, before any save.
        rec.files << png(QStringLiteral("first.png"), {100, 140});
        click(*w, "btnPicture");
        QVERIFY(w->PICTURED);
        QCOMPARE(picture(2), qMakePair(1, QSize(100, 140)));

        // A second pick in the same window sends picture ID 0 again: still one row, replaced.
        rec.files << png(QStringLiteral("second.png"), {120, 90});
        click(*w, "btnPicture");
        QCOMPARE(box(*w, "edtPictureID")->text(), QStringLiteral("0"));
        QCOMPARE(picture(2), qMakePair(1, QSize(120, 90)));

        // Saving afterwards keeps the single row at the size of the last pick.
        click(*w, "btnSave");
        QCOMPARE(picture(2), qMakePair(1, QSize(120, 90)));
        auto again = openCheongsol();
        QCOMPARE(again->findChild<PhotoFrame *>(QStringLiteral("ImageEnVect1"))->image().size(),
                 QSize(120, 90));
    }

    void dojangCardShowsTheBoxesAsTheyAre()
    {
        auto w = openHanmaum();
        box(*w, "edtRegYear")->setText(QStringLiteral("2027"));
        box(*w, "edtCenterName")->setText(QStringLiteral("새이름태권도장"));
        NameTagData row;
        // nameTagData fills the row from the boxes as they stand, so the card shows the edited
        // year and name rather than the stored ones.
        QVERIFY(w->nameTagData(row));
        const QStringList texts = NameTagDocument(row, CardKind::Dojang).pageTexts(0);
        for (const char *t : {"2027", "박지훈", "직위: ", "관 장", "소속: ", "새이름태권도장"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        // The demo's association has entered no telephone: no bare "전화: " line on the card.
        auto telephone = [](const QStringList &printed) {
            // Finds the first printed line that begins with the telephone label, or returns end().
            return std::find_if(printed.begin(), printed.end(),
                                [](const QString &t) { return t.startsWith(QStringLiteral("전화:")); });
        };
        QVERIFY(telephone(texts) == texts.end());
        AssociationInfo entered;
        entered.telephone = QStringLiteral("02-555-0199");
        // The details are set for one document only and cleared with an empty value right away, so
        // later tests see no telephone.
        AssociationInfo::setServerDetails(entered);
        const QStringList withTelephone = NameTagDocument(row, CardKind::Dojang).pageTexts(0);
        AssociationInfo::setServerDetails({});
        QVERIFY(telephone(withTelephone) != withTelephone.end());
        QCOMPARE(*telephone(withTelephone), QStringLiteral("전화: 02-555-0199"));

        click(*w, "btnReportNametag");
        bool opened = false;
        for (QWidget *top : QApplication::topLevelWidgets())
            opened = opened || qobject_cast<ReportPreview *>(top);
        QVERIFY(opened);
    }

    void cardRefusesAYearThatIsNotANumber()
    {
        auto w = openHanmaum();
        // A year containing a letter must stop the card with a message and open no preview.
        box(*w, "edtRegYear")->setText(QStringLiteral("20x7"));
        MessageService::Recorder rec;
        click(*w, "btnReportNametag");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("등록년도는 숫자로 입력하세요.")});
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<ReportPreview *>(top));
    }
};

VORN_TEST_MAIN(TestCenterRegist)
#include "tst_centerregist.moc"
