/*
 * Qt Test cases that drive the coach registration window against a test database. Each case sets
 * the session globals, opens the window, presses its buttons and answers its dialogs through
 * MessageService::Recorder and dialogwaits. It then checks the widgets and reads the stored rows
 * back through stored procedures. init builds a new TestDb and data module for every case and
 * cleanup drops them, so no case sees another's writes. The name-tag cases also paint the report
 * document into images and count dark pixels to check where text lands.
 */
#include "app/GlobalVars.h"
#include "common/AssociationInfo.h"
#include "common/Report.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "officials/NameTag.h"
#include "officials/UfmCenterRegist.h"
#include "officials/UfmCoachRegist.h"
#include "officials/UfmRequestEdit2.h"
#include "officials/UfmSchoolSelect.h"
#include "support/DialogWaits.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/TestSession.h"
#include "widgets/MessageService.h"
#include "widgets/PhotoFrame.h"
#include "widgets/ReportPreview.h"
#include "widgets/ResultGrid.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace GlobalVars;

// The helpers are private members before the private slots, so QtTest runs only the slots as
// cases, each wrapped by init and cleanup.
class TestCoachRegist : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> db;
    // Built in init after the login globals are set, and reset in cleanup before db, the reverse
    // of the order they were made in.
    std::unique_ptr<TDataModule1> dm;
    // Holds the generated images and the PDF; QTemporaryDir removes the directory when the test
    // object is destroyed.
    QTemporaryDir dir;

    // Clears every session global first, so one case's login or renamed official cannot leak into
    // the next. The registration year is pinned to 2026, the year the record and assignment
    // queries below use. The window picks up whichever identity is set when it is opened, so this
    // must run before open().
    void loginAs(const QString &name, const QString &jumin)
    {
        GlobalVars::resetForTests();
        RegYear = 2026;
        DirectorName = name;
        DirectorJumin = jumin;
    }
    // An official whose record is approved, with two school assignments and stored pictures.
    void loginApproved() { loginAs(QStringLiteral("김민준"), QStringLiteral("7804121158810")); }
    // An official who is not approved and has no assignments and no pictures.
    void loginUnapproved() { loginAs(QStringLiteral("이서연"), QStringLiteral("8509232399865")); }

    std::unique_ptr<TfmCoachRegist> open()
    {
        // Ownership stays with the returned unique_ptr; with WA_DeleteOnClose left on, closing the
        // window would delete it under the pointer.
        auto w = std::make_unique<TfmCoachRegist>(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        testsession::showLoaded(*w);
        return w;
    }

    template <typename T> T *child(QWidget &w, const char *name)
    {
        // A missing widget name aborts the whole run with qFatal, rather than letting a null
        // pointer crash some later line.
        auto *c = w.findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("no child %s", name);
        return c;
    }
    void click(QWidget &w, const char *name) { child<QPushButton>(w, name)->click(); }

    QString png(const QString &name, QSize size, QColor color)
    {
        // The file format follows the name's suffix when QImage::save writes it, so "cert.bmp" is
        // a BMP and "photo.png" a PNG; the save result is not checked.
        QImage img(size, QImage::Format_RGB32);
        img.fill(color);
        const QString file = dir.filePath(name);
        img.save(file);
        return file;
    }

    // The official's record as stored now.
    std::unique_ptr<data::StoredProc> record(const QString &name, const QString &jumin)
    {
        auto p = std::make_unique<data::StoredProc>(DataModule1->UniConnection1,
                                                    QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH"));
        // The year is passed as 2026 directly, not taken from RegYear, so the read does not depend
        // on what the window left in the globals.
        p->setParam(QStringLiteral("RYEAR"), 2026);
        p->setParam(QStringLiteral("NAME"), name);
        p->setParam(QStringLiteral("JUMIN"), jumin);
        p->open();
        return p;
    }
    QByteArray blob(const QString &guid, const char *column)
    {
        // Reads one raw column of the attachment row by the record's GUID, so callers can compare
        // stored bytes exactly.
        data::StoredProc p(DataModule1->UniConnection1, QStringLiteral("REGISTED_DIRECTOR_ATTACH_SEL"));
        p.setParam(QStringLiteral("GUID_NO"), guid);
        p.open();
        return p.fieldBytes(QLatin1String(column));
    }

    // Answers the next school search: filters by `typed` and picks `school`, or cancels when
    // `school` is empty.
    void answerSchoolSearch(const QString &typed, const QString &school)
    {
        // The handler waits for the next modal school dialog and runs after this function has
        // returned, so typed and school are captured by value. btnDel is the button that closes
        // the dialog without a choice.
        dialogwaits::whenModal<TfmSchoolSelect>(this, [typed, school](TfmSchoolSelect *d) {
            d->findChild<QLineEdit *>(QStringLiteral("edtSearch"))->setText(typed);
            d->findChild<QPushButton *>(QStringLiteral("btnSearch"))->click();
            if (school.isEmpty()) {
                d->findChild<QPushButton *>(QStringLiteral("btnDel"))->click();
                return;
            }
            // A failing QVERIFY here returns only from the lambda, not from the test slot that
            // clicked the button.
            QVERIFY(d->findChild<ResultGrid *>(QStringLiteral("gridSchool"))
                        ->locate(QStringLiteral("S_NAME"), school));
            d->findChild<QPushButton *>(QStringLiteral("btnSelect"))->click();
        });
    }

    // (school, position text) of every assignment row, in grid order.
    QStringList assignments(TfmCoachRegist &w)
    {
        // Takes the grid's display text, so the position column shows its text and not the stored
        // D_JIGWI number.
        auto *grid = child<ResultGrid>(w, "gridSchool");
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->displayText(r, QStringLiteral("gridSchoolSCHOOL_NAME")) + QLatin1Char('/') +
                       grid->displayText(r, QStringLiteral("gridSchoolD_JIGWI"));
        return out;
    }

private slots:
    void init()
    {
        // Every case gets its own database, so rows written by one case are gone in the next.
        db = std::make_unique<TestDb>();
        // The data module works for the approved official, whatever an earlier case renamed.
        loginApproved();
        // The data module is created after loginApproved, so it starts bound to that official's
        // session.
        dm = std::make_unique<TDataModule1>(db->settings(), GlobalVars::SessionBinding());
    }
    void cleanup()
    {
        // Previews opened by the card button are top-level windows the test does not own; deleting
        // them keeps them from piling up across cases.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ReportPreview *>(w))
                delete w;
        dm.reset();
        db.reset();
    }

    void loadsTheRecordAndApproval()
    {
        loginApproved();
        auto w = open();
        QCOMPARE(child<QLineEdit>(*w, "edtName")->text(), QStringLiteral("김민준"));
        QCOMPARE(child<QLineEdit>(*w, "edtDan")->text(), QStringLiteral("5"));
        QCOMPARE(child<QLineEdit>(*w, "edtJudgeGub")->text(), QStringLiteral("2"));
        QCOMPARE(child<QLineEdit>(*w, "edtGuid")->text(), QStringLiteral("20260106093015123"));
        QVERIFY(child<QPushButton>(*w, "btnReportNametag")->isEnabled());
        // The record shows first; its pictures follow once the window has painted.
        QVERIFY(w->picturesPending());
        // Checked straight after open, before the event loop has run, while the pictures are still
        // pending.
        QVERIFY(!child<PhotoFrame>(*w, "ImageEnVect1")->hasImage());
        // Polls the event loop until the deferred picture load finishes.
        QTRY_VERIFY(!w->picturesPending());
        QVERIFY(child<PhotoFrame>(*w, "ImageEnVect1")->hasImage());
        QVERIFY(child<PhotoFrame>(*w, "ImageEnVect2")->hasImage());
        // The third frame stays empty because this official has no picture for it.
        QVERIFY(!child<PhotoFrame>(*w, "ImageEnVect3")->hasImage());
        QCOMPARE(w->attach_val1, 1);
        // Rows come in grid order, each as school/position text.
        QCOMPARE(assignments(*w), (QStringList{"한강중학교/감독", "서울체육고등학교/코치"}));

        // A second window is opened in the same case for the other official, whose record has no
        // approval, pictures or assignments.
        loginUnapproved();
        auto u = open();
        QVERIFY(!child<QPushButton>(*u, "btnReportNametag")->isEnabled());
        QTRY_VERIFY(!u->picturesPending());
        QVERIFY(!child<PhotoFrame>(*u, "ImageEnVect1")->hasImage());
        QVERIFY(!child<PhotoFrame>(*u, "ImageEnVect2")->hasImage());
        QCOMPARE(child<QLineEdit>(*u, "edtJudgeGub")->text(), QStringLiteral("0"));
        QVERIFY(assignments(*u).isEmpty());
    }

    void saveChecksName()
    {
        loginUnapproved();
        auto w = open();
        // The recorder captures each message box text instead of showing it, so a case can read
        // the texts back in order.
        MessageService::Recorder rec;
        child<QLineEdit>(*w, "edtEmail")->clear();
        click(*w, "btnSave");
        // The email is checked first: with it empty, only its message appears.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("이메일주소를 입력하세요.")});
        child<QLineEdit>(*w, "edtEmail")->setText(QStringLiteral("a@b.c"));
        // A non-numeric rank is refused on save, and focus moves to the box at fault.
        child<QLineEdit>(*w, "edtDan")->setText(QStringLiteral("사"));
        rec.clear();
        click(*w, "btnSave");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("현단은 숫자로 입력하세요.")});
        QCOMPARE(w->focusWidget(), child<QLineEdit>(*w, "edtDan"));
        // The stored email is unchanged, so neither refused save wrote anything.
        QCOMPARE(record(QStringLiteral("이서연"), QStringLiteral("8509232399865"))->fieldString("M_EMAIL"),
                 QStringLiteral("seoyeon.lee@example.com"));
    }

    void saveSendsHasPictureAndThePhoto()
    {
        loginUnapproved();
        {
            // Each window lives in its own block, so it is destroyed before the record is read
            // back and the next window loads fresh.
            auto w = open();
            child<QLineEdit>(*w, "edtPhone")->setText(QStringLiteral("010-0000-1111"));
            MessageService::Recorder rec;
            click(*w, "btnSave");
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("자료가 정상적으로 저장 되었습니다.")});
        }
        auto r = record(QStringLiteral("이서연"), QStringLiteral("8509232399865"));
        QCOMPARE(r->fieldString("M_TEL"), QStringLiteral("010-0000-1111"));
        // With no photo chosen, the save stores HAS_PICTURE as 0.
        QCOMPARE(r->fieldInt("HAS_PICTURE"), 0);
        QCOMPARE(r->fieldString("REG_DATE"), QStringLiteral("2026-01-20"));

        {
            auto w = open();
            MessageService::Recorder rec;
            // rec.files queues the path that the next file dialog returns, so btnPicture loads
            // this red 90×130 image.
            rec.files << png(QStringLiteral("photo.png"), {90, 130}, Qt::red);
            click(*w, "btnPicture");
            QVERIFY(w->PICTURED);
            click(*w, "btnSave");
        }
        r = record(QStringLiteral("이서연"), QStringLiteral("8509232399865"));
        QCOMPARE(r->fieldInt("HAS_PICTURE"), 1);
        QImage stored;
        // The photo was given as PNG but is stored as JPEG at its original size.
        QVERIFY(stored.loadFromData(blob(r->fieldString("GUID_NO"), "A_PICTURE"), "JPEG"));
        QCOMPARE(stored.size(), QSize(90, 130));
        // Shown again after reopening.
        auto again = open();
        // QTRY_COMPARE is needed because a reopened window shows its pictures only after it has
        // painted.
        QTRY_COMPARE(child<PhotoFrame>(*again, "ImageEnVect1")->image().size(), QSize(90, 130));

        // A save that did not change the photo does not send it again: a photo stored meanwhile
        // (here behind the window's back) stays.
        QImage other(30, 40, QImage::Format_RGB32);
        // Different image bytes are written straight into the table, so a later save that re-sent
        // the photo would show as changed bytes.
        other.fill(Qt::green);
        const QByteArray otherBytes = PhotoFrame::encodeJpeg(other);
        db->adminExec(
            QStringLiteral("UPDATE REGISTED_DIRECTOR_ATTACH SET A_PICTURE = x'%1' WHERE A_GUID = '%2'")
                .arg(QString::fromLatin1(otherBytes.toHex()), r->fieldString("GUID_NO")));
        child<QLineEdit>(*again, "edtPhone")->setText(QStringLiteral("010-0000-2222"));
        MessageService::Recorder rec;
        click(*again, "btnSave");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("자료가 정상적으로 저장 되었습니다.")});
        // The bytes are identical after the save, so the unchanged photo was not sent again.
        QCOMPARE(blob(r->fieldString("GUID_NO"), "A_PICTURE"), otherBytes);

        // Saved before its pictures have come: the save reads them first, so the record still
        // says it has a photo and the photo stays as stored.
        auto early = open();
        // Saved at once, before the event loop has delivered the pictures.
        QVERIFY(early->picturesPending());
        rec.clear();
        click(*early, "btnSave");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("자료가 정상적으로 저장 되었습니다.")});
        // The save still reports a photo and leaves the stored bytes alone, because it reads the
        // pending pictures before writing.
        QCOMPARE(record(QStringLiteral("이서연"), QStringLiteral("8509232399865"))->fieldInt("HAS_PICTURE"),
                 1);
        QCOMPARE(blob(r->fieldString("GUID_NO"), "A_PICTURE"), otherBytes);
    }

    // A new name is a person the association approves anew; the session, the record window and
    // its pictures go on with the new name, and nothing counts as a failed login.
    void renamedOfficialKeepsHisRecordAndPictures()
    {
        loginApproved();
        {
            auto w = open();
            MessageService::Recorder rec;
            rec.files << png(QStringLiteral("photo.png"), {90, 130}, Qt::red);
            click(*w, "btnPicture");
            // The name is changed on the approved official, after a photo has been chosen in the
            // same window.
            child<QLineEdit>(*w, "edtName")->setText(QStringLiteral("김민수"));
            click(*w, "btnSave");
            // Only one message is shown for the whole save: the one about needing approval again.
            QCOMPARE(rec.texts().size(), 1);
            QVERIFY2(rec.lastText().contains(QStringLiteral("협회의 승인을 다시 받아야 합니다")),
                     qPrintable(rec.lastText()));
            QVERIFY(!child<QPushButton>(*w, "btnReportNametag")->isEnabled());
        }
        // The session globals follow the new name and lose their approval.
        QCOMPARE(DirectorName, QStringLiteral("김민수"));
        QCOMPARE(DirectorApproved, 0);
        for (int reopen = 0; reopen < 6; ++reopen) { // six would have locked the old name out
            auto w = open();
            QCOMPARE(child<QLineEdit>(*w, "edtName")->text(), QStringLiteral("김민수"));
            QTRY_COMPARE(child<PhotoFrame>(*w, "ImageEnVect1")->image().size(), QSize(90, 130));
        }
        // Reopening under the new name records no failed logins.
        QCOMPARE(db->adminValue(QStringLiteral("SELECT COUNT(*) FROM LOGIN_FAILURE")).toInt(), 0);
        // Record ID 1 belongs to the renamed official and now holds APPROVED 0.
        QCOMPARE(
            db->adminValue(QStringLiteral("SELECT APPROVED FROM REGISTED_DIRECTOR WHERE ID = 1")).toInt(), 0);
        // Approved again, the card is his to print.
        db->adminExec(QStringLiteral("UPDATE REGISTED_DIRECTOR SET APPROVED = 1 WHERE ID = 1"));
        auto w = open();
        QVERIFY(child<QPushButton>(*w, "btnReportNametag")->isEnabled());
        MessageService::Recorder rec;
        // After re-approval a save shows only the usual saved message.
        click(*w, "btnSave");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("자료가 정상적으로 저장 되었습니다.")});
    }

    void assignmentsAddChangeToggleDelete()
    {
        loginApproved();
        auto w = open();
        MessageService::Recorder rec;

        // A cancelled search keeps the two existing rows.
        answerSchoolSearch(QStringLiteral("세명"), QString()); // cancelled: nothing changes
        click(*w, "btnSchool");
        QCOMPARE(assignments(*w).size(), 2);

        // The chosen school is added as a new row at the end, with its position shown as 감독.
        answerSchoolSearch(QStringLiteral("세명"), QStringLiteral("세명대학교"));
        click(*w, "btnSchool");
        QCOMPARE(assignments(*w),
                 (QStringList{"한강중학교/감독", "서울체육고등학교/코치", "세명대학교/감독"}));

        auto *grid = child<ResultGrid>(*w, "gridSchool");
        QVERIFY(grid->locate(QStringLiteral("SCHOOL_NAME"), QStringLiteral("서울체육고등학교")));
        // The row is remembered by ID and looked up again after each action, instead of relying on
        // the grid's current row.
        const QVariant id = grid->focusedValue(QStringLiteral("ID"));
        answerSchoolSearch(QStringLiteral("푸른"), QStringLiteral("푸른중학교"));
        // cxButton1 replaces the school of the focused row: the row keeps its ID and position and
        // gets the new school's name and SCHOOL_ID (4 in the test data).
        click(*w, "cxButton1");
        QVERIFY(grid->locate(QStringLiteral("ID"), id));
        QCOMPARE(grid->focusedValue(QStringLiteral("SCHOOL_NAME")).toString(), QStringLiteral("푸른중학교"));
        QCOMPARE(grid->focusedValue(QStringLiteral("SCHOOL_ID")).toInt(), 4);
        QCOMPARE(grid->focusedValue(QStringLiteral("D_JIGWI")).toInt(), 2); // position kept

        // cxButton3 switches the position between the two codes: traced here, 2 becomes 1 and a
        // second click gives 2 again.
        click(*w, "cxButton3");
        QVERIFY(grid->locate(QStringLiteral("ID"), id));
        QCOMPARE(grid->focusedValue(QStringLiteral("D_JIGWI")).toInt(), 1);
        click(*w, "cxButton3");
        QVERIFY(grid->locate(QStringLiteral("ID"), id));
        QCOMPARE(grid->focusedValue(QStringLiteral("D_JIGWI")).toInt(), 2);

        // rec.answers queues the reply to the next question box; Cancel leaves all three rows in
        // place.
        rec.answers << QMessageBox::Cancel;
        click(*w, "cxButton2");
        QCOMPARE(rec.shown.last().caption, QStringLiteral("자료삭제"));
        QCOMPARE(rec.lastText(),
                 QStringLiteral("자료를 삭제합니다. 삭제한 후에는 되돌릴 수 없습니다.\n그래도 삭제할까요?"));
        QCOMPARE(assignments(*w).size(), 3);

        QVERIFY(grid->locate(QStringLiteral("ID"), id));
        // With Ok the focused row is deleted, leaving two rows. Focus returns to row 1, which is
        // now the row that followed the deleted one.
        rec.answers << QMessageBox::Ok;
        click(*w, "cxButton2");
        QCOMPARE(assignments(*w), (QStringList{"한강중학교/감독", "세명대학교/감독"}));
        QCOMPARE(grid->focusedRow(), 1); // back at the remembered position
    }

    // "추가등록" and "학교변경" with a year box that is empty or not a number: the save's message,
    // the focus on the box, no school search and nothing written (a row of year 0 would hide
    // the real ones).
    void assignmentNeedsAYear_data()
    {
        // Two buttons times two bad years give four rows, each with the message that year should
        // produce.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("message");
        for (const char *button : {"btnSchool", "cxButton1"}) {
            QTest::addRow("%s, not a number", button)
                << QString::fromLatin1(button) << "20a6" << QStringLiteral("등록년도는 숫자로 입력하세요.");
            QTest::addRow("%s, empty", button)
                << QString::fromLatin1(button) << "" << QStringLiteral("등록년도를 입력하세요.");
        }
    }
    void assignmentNeedsAYear()
    {
        QFETCH(QString, button);
        QFETCH(QString, year);
        QFETCH(QString, message);
        loginApproved();
        auto w = open();
        MessageService::Recorder rec;
        child<QLineEdit>(*w, "edtRegYear")->setText(year);
        // Were the search to open, it would choose a school as a user would.
        auto searched = std::make_shared<bool>(false);
        dialogwaits::whenModal<TfmSchoolSelect>(this, [searched](TfmSchoolSelect *d) {
            *searched = true;
            d->findChild<QLineEdit *>(QStringLiteral("edtSearch"))->setText(QStringLiteral("세명"));
            d->findChild<QPushButton *>(QStringLiteral("btnSearch"))->click();
            d->findChild<QPushButton *>(QStringLiteral("btnSelect"))->click();
        });
        click(*w, button.toLatin1().constData());
        // The unused handler is removed, so it cannot answer a school dialog in a later case.
        dialogwaits::stop(this);
        QCOMPARE(rec.texts(), QStringList{message});
        QCOMPARE(w->focusWidget(), child<QLineEdit>(*w, "edtRegYear"));
        QVERIFY(!*searched);
        // The year is put back before reading the grid, so the two original rows are listed for
        // 2026.
        child<QLineEdit>(*w, "edtRegYear")->setText(QStringLiteral("2026"));
        QCOMPARE(assignments(*w), (QStringList{"한강중학교/감독", "서울체육고등학교/코치"}));
        // A direct query for year 0 under record 1 finds no rows, so nothing was written with a
        // zero year.
        data::StoredProc yearZero(DataModule1->UniConnection1, QStringLiteral("DIRECTORS_ASSIGNSCHOOL_SEL"));
        yearZero.setParam(QStringLiteral("REG_YEAR"), 0);
        yearZero.setParam(QStringLiteral("DIR_ID"), 1);
        yearZero.open();
        QCOMPARE(yearZero.recordCount(), 0);
    }

    void attachmentRegisteredAtOnceAndKeptBySave()
    {
        loginUnapproved();
        auto w = open();
        MessageService::Recorder rec;
        // No file is queued, so the file dialog comes back empty and the flag stays 0.
        click(*w, "btnAttach1"); // dialog cancelled: nothing stored
        QCOMPARE(record(QStringLiteral("이서연"), QStringLiteral("8509232399865"))->fieldInt("ATTACH1"), 0);

        // The BMP is stored as JPEG at once, without pressing Save, and only the first attachment
        // flag is set.
        rec.files << png(QStringLiteral("cert.bmp"), {400, 560}, Qt::darkCyan);
        click(*w, "btnAttach1");
        auto r = record(QStringLiteral("이서연"), QStringLiteral("8509232399865"));
        QCOMPARE(r->fieldInt("ATTACH1"), 1);
        QCOMPARE(r->fieldInt("ATTACH2"), 0);
        QImage stored;
        QVERIFY(stored.loadFromData(blob(r->fieldString("GUID_NO"), "ATTACH1"), "JPEG"));
        QCOMPARE(stored.size(), QSize(400, 560));

        // A later save keeps the attachment flag at 1.
        click(*w, "btnSave");
        r = record(QStringLiteral("이서연"), QStringLiteral("8509232399865"));
        QCOMPARE(r->fieldInt("ATTACH1"), 1);

        // "조회" shows the new image; the other attachment's viewer is empty.
        QSize shown;
        // The zero-delay timer fires inside the viewer's modal loop started by the click; it reads
        // the image and closes the viewer so the click can return. shown is captured by reference
        // and is still in scope when the timer fires.
        QTimer::singleShot(0, this, [&shown] {
            auto *v = qobject_cast<TfmRequestEdit2 *>(QApplication::activeModalWidget());
            if (v) {
                shown = v->image().size();
                v->close();
            }
        });
        click(*w, "cxButton5");
        QCOMPARE(shown, QSize(400, 560));
        QTimer::singleShot(0, this, [&shown] {
            auto *v = qobject_cast<TfmRequestEdit2 *>(QApplication::activeModalWidget());
            if (v) {
                shown = v->image().size();
                v->close();
            }
        });
        click(*w, "cxButton6");
        // A null QImage has size 0×0, so the second viewer got no image.
        QCOMPARE(shown, QSize(0, 0)); // the empty image
    }

    // In these rows a Hangul syllable takes two width units and an ASCII letter one. For "가나다라마바"
    // at 10, five syllables fill exactly 10. For "AB가나다" at 5, A, B and 가 take 4, and 나 would make
    // 6, so the cut is "AB가".
    void cutToLegacyWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("cut");
        QTest::newRow("fits") << "한강중학교" << 30 << "한강중학교";
        QTest::newRow("syllables") << "가나다라마바" << 10 << "가나다라마";
        QTest::newRow("half a syllable dropped") << "AB가나다" << 5 << "AB가";
        QTest::newRow("ascii") << "ABCDEFGHIJKL" << 10 << "ABCDEFGHIJ";
    }
    void cutToLegacyWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, cut);
        QCOMPARE(CutToLegacyWidth(text, width), cut);
    }

    void cardFromTheFocusedAssignment()
    {
        loginApproved();
        auto w = open();
        auto *grid = child<ResultGrid>(*w, "gridSchool");
        QVERIFY(grid->locate(QStringLiteral("SCHOOL_NAME"), QStringLiteral("서울체육고등학교")));
        // The card data comes from the assignment row that has focus, here the second school with
        // its coach position.
        NameTagData row;
        QVERIFY(w->nameTagData(row));
        QCOMPARE(row.reg_year, 2026);
        QCOMPARE(row.d_name, QStringLiteral("김민준"));
        QCOMPARE(row.d_jigwi, QStringLiteral("코치"));
        QCOMPARE(row.d_school, QStringLiteral("서울체육고등학교"));
        // The stored photo is carried into the card data.
        QVERIFY(!row.d_picture.isEmpty());

        const report::Document doc = NameTagDocument(row, CardKind::Official);
        QCOMPARE(doc.pageCount(), 1);
        const QStringList texts = doc.pageTexts(0);
        for (const char *t : {"2026", "임원등록증", "김민준", "직위: ", "코치", "소속: ", "서울체육고등학교",
                              "유 의 사 항", "○ 이 등록증은 본인 이외의 사용을 금함."})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        // This text does not appear on the official card.
        QVERIFY(!texts.contains(QStringLiteral("관 장")));
        // The association name is printed twice on the page.
        QCOMPARE(texts.count(QStringLiteral("누리태권도협회")), 2);
        const QString pdf = dir.filePath(QStringLiteral("card.pdf"));
        QVERIFY(doc.writePdf(pdf));
        // More than 1000 bytes shows the PDF holds real page content and not just a header.
        QVERIFY(QFileInfo(pdf).size() > 1000);

        // The button opens the preview.
        click(*w, "btnReportNametag");
        ReportPreview *preview = nullptr;
        // The preview is found among the top-level windows because the button opens it without a
        // parent; cleanup deletes it.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<ReportPreview *>(top))
                preview = p;
        QVERIFY(preview);
        QVERIFY(preview->document().pageTexts(0).contains(QStringLiteral("서울체육고등학교")));
    }

    void cardCutsALongSchoolNameAndOddPosition()
    {
        loginApproved();
        const QString longName = QStringLiteral("가나다라마바사아자차카타파하거너더러"); // 18 syllables
        // The row is inserted through the data module directly, with school ID 8 and position code
        // 7. That code has no position text, so the card's position comes out empty.
        auto &ins = DataModule1->proc(QStringLiteral("DIRECTORS_ASSIGNSCHOOL_INS"));
        ins.setParam(QStringLiteral("DIRECTOR_ID"), 1);
        ins.setParam(QStringLiteral("SCHOOL_ID"), 8);
        ins.setParam(QStringLiteral("D_JIGWI"), 7);
        ins.setParam(QStringLiteral("R_YEAR"), 2026);
        ins.setParam(QStringLiteral("SCHOOL_NAME"), longName);
        ins.execute();
        auto w = open();
        QVERIFY(child<ResultGrid>(*w, "gridSchool")->locate(QStringLiteral("SCHOOL_NAME"), longName));
        NameTagData row;
        QVERIFY(w->nameTagData(row));
        // The eighteen-syllable name is cut to its first fifteen syllables on the card.
        QCOMPARE(row.d_school, longName.left(15));
        QCOMPARE(row.d_jigwi, QString());
        const report::Document card = NameTagDocument(row, CardKind::Official);
        QVERIFY(card.pageTexts(0).contains(longName.left(15)));
        // Fifteen syllables are wider than the 63 mm school box: the text stops at the box and
        // leaves the front panel's right edge (95 mm) clear.
        const double dpi = 150, k = dpi / 25.4;
        QImage page(qRound(210 * k), qRound(297 * k), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        card.paintPage(painter, 0, dpi);
        painter.end();
        // Counts dark pixels (gray below 128) in a horizontal band 98.7 to 104.7 mm down. The same
        // 10 mm offset is added to both axes, where the page's items start.
        auto ink = [&](double leftMm, double rightMm) {
            int n = 0;
            for (int y = qRound((10 + 98.7) * k); y <= qRound((10 + 104.7) * k); ++y)
                for (int x = qRound((10 + leftMm) * k); x <= qRound((10 + rightMm) * k); ++x)
                    n += qGray(page.pixel(x, y)) < 128;
            return n;
        };
        QVERIFY(ink(25, 88) > 0);
        // The strip from 88.3 to 94.5 mm, just inside the panel's 95 mm edge, holds no ink.
        QCOMPARE(ink(88.3, 94.5), 0);
    }

    // Every line of the card's back stays inside its box in the stand-in fonts: the five notes
    // (76 mm) and the association's address and telephone, printed whole (not cut mid-word)
    // even when the settings hold long texts. Both cards, printed from their windows.
    void cardBackTextsStayInTheirBoxes_data()
    {
        QTest::addColumn<bool>("dojang");
        QTest::addColumn<QStringList>("items");
        const QStringList notes{"backNote1", "backNote2", "backNote3", "backNote4", "backNote5"};
        QTest::newRow("official card")
            << false << (notes + QStringList{"backAddress1", "backAddress2", "backTelephone"});
        QTest::newRow("dojang card") << true << (notes + QStringList{"backAddress", "backTelephone"});
    }
    void cardBackTextsStayInTheirBoxes()
    {
        QFETCH(bool, dojang);
        QFETCH(QStringList, items);
        // The settings are saved with long texts and put back right after printing, before any
        // check, so a failing check cannot leave them behind for later cases.
        const AssociationInfo before = AssociationInfo::load();
        AssociationInfo info = before;
        info.addressLine1 =
            QStringLiteral("서울특별시 송파구 올림픽로 424 올림픽회관 신관 3층 누리태권도협회 사무국");
        info.addressLine2 = QStringLiteral("(우편번호 05540) 평일 오전 9시부터 오후 6시까지 방문 접수");
        info.telephone = QStringLiteral("02-1234-5678 (평일 09:00~18:00, 점심시간 12:00~13:00 제외)");
        info.save();
        std::unique_ptr<QWidget> w;
        if (dojang) {
            GlobalVars::resetForTests();
            // Login mode 1 with a name and birth date opens the dojang window instead of the
            // official one.
            LoginMode = 1;
            LoginName = QStringLiteral("박지훈");
            LoginBirth = QStringLiteral("760215");
            w = std::make_unique<TfmCenterRegist>(nullptr);
        } else {
            loginApproved();
            w = std::make_unique<TfmCoachRegist>(nullptr);
        }
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        testsession::showLoaded(*w);
        click(*w, "btnReportNametag");
        before.save();
        auto *preview = w->findChild<ReportPreview *>();
        QVERIFY(preview);
        const report::Document &card = preview->document();

        const QStringList printed = card.printedTexts(0);
        for (const QString &whole : {QStringLiteral("○ 이 등록증은 대회 경기장 출입시 휴대하여야 함."),
                                     QStringLiteral("○ 등록증 출력은 필히 컬러 프린터로 출력할 것."),
                                     QStringLiteral("전화: ") + info.telephone})
            QVERIFY2(printed.contains(whole), qPrintable(whole));
        // The dojang card joins both address lines with a space; the official card prints them as
        // two separate lines.
        if (dojang)
            QVERIFY(printed.contains(info.addressLine1 + QLatin1Char(' ') + info.addressLine2));
        else
            QVERIFY(printed.contains(info.addressLine1) && printed.contains(info.addressLine2));

        // Each item painted alone: its ink lies within its box.
        const double dpi = 300, k = dpi / 25.4;
        for (const QString &name : items) {
            const auto &all = card.layout().title.items;
            const auto it =
                std::find_if(all.begin(), all.end(), [&](const report::Item &i) { return i.name == name; });
            QVERIFY2(it != all.end(), qPrintable(name));
            // Each item goes into a template of its own with the original title height, so all ink
            // on the page belongs to that one item.
            report::Template alone;
            alone.title.height = card.layout().title.height;
            alone.title.items = {*it};
            const report::Document one(alone, {}, {});
            QImage page(qRound(210 * k), qRound(297 * k), QImage::Format_RGB32);
            page.fill(Qt::white);
            QPainter painter(&page);
            one.paintPage(painter, 0, dpi);
            painter.end();
            // Start values that no pixel can keep: right still at -1 after the scan means the item
            // printed nothing.
            int left = page.width(), right = -1;
            for (int y = 0; y < page.height(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
                for (int x = 0; x < page.width(); ++x) {
                    // The threshold of 160 also counts lighter anti-aliased edge pixels as ink.
                    if (qGray(line[x]) < 160) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            QVERIFY2(right >= 0, qPrintable(name));
            // Pixels are converted back to millimetres less the 10 mm page offset; right + 1 takes
            // the right edge of the last inked pixel. A 0.3 mm tolerance is allowed on each side
            // of the box.
            const double inkLeft = left / k - 10, inkRight = (right + 1) / k - 10;
            QVERIFY2(inkLeft >= it->left - 0.3 && inkRight <= it->left + it->width + 0.3,
                     qPrintable(QStringLiteral("%1: ink %2..%3 mm, box %4..%5 mm")
                                    .arg(name)
                                    .arg(inkLeft, 0, 'f', 1)
                                    .arg(inkRight, 0, 'f', 1)
                                    .arg(it->left)
                                    .arg(it->left + it->width)));
        }
    }

    void noAssignmentNoCard()
    {
        loginUnapproved();
        auto w = open();
        MessageService::Recorder rec;
        // The click handler is called directly. With no assignment it shows a message, and no
        // preview window exists afterwards.
        w->btnReportNametagClick();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("소속학교(단체) 정보가 없습니다.")});
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<ReportPreview *>(top));
    }
};

VORN_TEST_MAIN(TestCoachRegist)
#include "tst_coachregist.moc"
