/*
 * Tests the sign-up dialog TfmLoginUserEdit against a test database through a persistent
 * data::Connection, with a MessageService::Recorder capturing the messages shown. A fresh database
 * and connection are made before each test and dropped after it, so one test's registrations
 * cannot look like duplicates in another. Each test fills the boxes from Valid, changes one field
 * if needed, presses Save, and reads back what was stored through the REGISTED_DIRECTOR_SEL_SEARCH
 * and REGISTED_DIRECTOR_ATTACH_SEL procedures. The checks cover the order of validation,
 * duplicates, the stored photo, box length limits and the global session values set on success.
 */
#include "app/GlobalVars.h"
#include "data/Connection.h"
#include "data/StoredProc.h"
#include "officials/UfmLoginUserEdit.h"
#include "support/DemoLogins.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "widgets/MessageService.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace GlobalVars;

namespace {
// One sign-up that every check accepts. The resident number passes the check-digit test, and dan
// is read back as M_DAN 4.
struct Valid
{
    QString year = QStringLiteral("2026");
    QString name = QStringLiteral("정하늘");
    QString jumin = QStringLiteral("8001011234560");
    QString phone = QStringLiteral("010-1111-2222");
    QString email = QStringLiteral("sky@example.com");
    QString address = QStringLiteral("서울특별시 중구 세종대로 1");
    QString dan = QStringLiteral("4");
    QString danNo = QStringLiteral("04-1111111");
};
} // namespace

class TestSignUp : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> db;
    std::unique_ptr<data::Connection> conn;

    // Returns null when no QLineEdit carries that object name, so renaming a box in the dialog
    // breaks these lookups.
    QLineEdit *box(QWidget &w, const char *name) { return w.findChild<QLineEdit *>(QLatin1String(name)); }

    // Sets the text directly, so maxLength still truncates it, but textEdited is not emitted as it
    // would be for typing.
    void fill(TfmLoginUserEdit &d, const Valid &v)
    {
        box(d, "edtRegYear")->setText(v.year);
        box(d, "edtName")->setText(v.name);
        box(d, "edtJumin")->setText(v.jumin);
        box(d, "edtPhone")->setText(v.phone);
        box(d, "edtEmail")->setText(v.email);
        box(d, "edtAddress")->setText(v.address);
        box(d, "edtDan")->setText(v.dan);
        box(d, "edtDanNo")->setText(v.danNo);
    }

    void press(TfmLoginUserEdit &d) { d.findChild<QPushButton *>(QStringLiteral("btnSave"))->click(); }

    // The stored official (year, name, resident number) or an empty proc.
    std::unique_ptr<data::StoredProc> stored(int year, const QString &name, const QString &jumin)
    {
        // Returned open. A recordCount of 0 means nothing is stored under the three keys, and the
        // field readers read its current row.
        auto p =
            std::make_unique<data::StoredProc>(conn.get(), QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH"));
        p->setParam(QStringLiteral("RYEAR"), year);
        p->setParam(QStringLiteral("NAME"), name);
        p->setParam(QStringLiteral("JUMIN"), jumin);
        p->open();
        return p;
    }

    QByteArray storedPicture(const QString &guid)
    {
        data::StoredProc p(conn.get(), QStringLiteral("REGISTED_DIRECTOR_ATTACH_SEL"));
        p.setParam(QStringLiteral("GUID_NO"), guid);
        p.open();
        // The "(no row)" marker differs from any stored picture, including an empty one, so a
        // missing attachment row cannot pass as an empty picture.
        return p.recordCount() ? p.fieldBytes(QStringLiteral("A_PICTURE")) : QByteArray("(no row)");
    }

private slots:
    // Runs before every test function and every data row, so each one starts with reset globals
    // and an empty database.
    void init()
    {
        GlobalVars::resetForTests();
        db = std::make_unique<TestDb>();
        conn = std::make_unique<data::Connection>();
        conn->setSettings(db->settings());
        conn->setMode(data::Connection::Mode::Persistent); // as on the association's server
    }
    void cleanup()
    {
        conn.reset();
        db.reset();
    }

    void checksInOrder_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Rows are named by the check's place in the save order. The message and the focused box
        // together tell which check fired.
        QTest::newRow("1 year") << "year"
                                << ""
                                << "등록년도를 입력하세요."
                                << "edtRegYear";
        QTest::newRow("2 name") << "name"
                                << ""
                                << "성명을 입력하세요."
                                << "edtName";
        // A hyphenated or 11-digit number fails the format check. The hyphenated form is 14
        // characters, which is exactly edtJumin's limit, so it can be typed and then refused.
        QTest::newRow("3 hyphen") << "jumin"
                                  << "800101-1234560"
                                  << "주민번호가 잘못 되었습니다. 다시 확인하세요."
                                  << "edtJumin";
        QTest::newRow("3 short") << "jumin"
                                 << "80010112345"
                                 << "주민번호가 잘못 되었습니다. 다시 확인하세요."
                                 << "edtJumin";
        // Only the last digit differs from the valid number, so only the check-digit test can
        // catch it.
        QTest::newRow("4 check digit") << "jumin"
                                       << "8001011234568"
                                       << "잘못된 주민번호 입니다. 확인하세요."
                                       << "edtJumin";
        QTest::newRow("4 letter") << "jumin"
                                  << "80010112345a0"
                                  << "주민번호는 숫자로만 입력하세요."
                                  << "edtJumin";
        // A leading blank keeps the length at 14 but fails the digits-only check.
        QTest::newRow("4 leading blank") << "jumin"
                                         << " 8001011234560"
                                         << "주민번호는 숫자로만 입력하세요."
                                         << "edtJumin";
        QTest::newRow("5 phone") << "phone"
                                 << ""
                                 << "연락처를 입력하세요."
                                 << "edtPhone";
        QTest::newRow("6 email") << "email"
                                 << ""
                                 << "이메일주소를 입력하세요."
                                 << "edtEmail";
        QTest::newRow("7 address") << "address"
                                   << ""
                                   << "주소를 입력하세요."
                                   << "edtAddress";
        QTest::newRow("8 dan") << "dan"
                               << ""
                               << "현단을 입력하세요."
                               << "edtDan";
        QTest::newRow("9 dan no") << "danNo"
                                  << ""
                                  << "단증번호를 입력하세요."
                                  << "edtDanNo";
        // Here the later boxes stay filled, because the loop below clears them only for an empty
        // value or a field other than the year. The numeric-year message is therefore the only
        // failure.
        QTest::newRow("year not a number") << "year"
                                           << "20x6"
                                           << "등록년도는 숫자로 입력하세요."
                                           << "edtRegYear";
    }
    void checksInOrder()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TfmLoginUserEdit d(conn.get());
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        Valid v;
        // Every later box empty too: the first failing check alone speaks.
        Valid bad = v;
        // Pointers into bad, in the same order as names, so the index at addresses both the
        // changed field and every field after it.
        QString *fields[] = {&bad.year,  &bad.name,    &bad.jumin, &bad.phone,
                             &bad.email, &bad.address, &bad.dan,   &bad.danNo};
        const QStringList names = {"year", "name", "jumin", "phone", "email", "address", "dan", "danNo"};
        const int at = names.indexOf(field);
        *fields[at] = value;
        // For a hyphenated jumin, phone through danNo are emptied, yet only the resident-number
        // message may appear. If a later check ran first, its message would show instead.
        for (int i = at + 1; i < names.size(); ++i)
            if (value.isEmpty() || field != QLatin1String("year"))
                fields[i]->clear();
        fill(d, bad);
        MessageService::Recorder rec;
        press(d);
        QCOMPARE(rec.texts(), QStringList{message});
        // The focus goes to the box that failed, so the user corrects it in place.
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(d.isVisible());
        // A refused save writes no row for the valid person.
        QCOMPARE(stored(2026, v.name, v.jumin)->recordCount(), 0);
    }

    void blanksOnlyPassTheEmptyTest()
    {
        TfmLoginUserEdit d(conn.get());
        d.show();
        Valid v;
        // Two blanks count as filled: the empty check does not trim, so the save goes through.
        v.phone = QStringLiteral("  ");
        fill(d, v);
        MessageService::Recorder rec;
        press(d);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("자료가 정상적으로 등록 되었습니다.")});
    }

    void duplicateIsRefused()
    {
        TfmLoginUserEdit d(conn.get());
        d.show();
        Valid v;
        v.name = QStringLiteral("김민준");
        v.jumin = QStringLiteral("7804121158810");
        fill(d, v);
        MessageService::Recorder rec;
        press(d);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("동일한 임원이 이미 등록되어 있습니다.")});
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // This name and number are already in the test database, as the count of 1 after the
        // refusal shows.
        QCOMPARE(stored(2026, v.name, v.jumin)->recordCount(), 1);
    }

    // Another number of the same birth date under the same name and year: the server refuses the
    // login's key taken; the window stays as typed with the focus on the name.
    void sameLoginKeyIsRefusedByTheServer()
    {
        TfmLoginUserEdit d(conn.get());
        d.show();
        Valid v;
        v.name = QStringLiteral("김민준");
        v.jumin = demo::validJumin(QStringLiteral("780412200000"));
        fill(d, v);
        MessageService::Recorder rec;
        press(d);
        QCOMPARE(rec.texts(),
                 QStringList{QStringLiteral(
                     "같은 해에 같은 이름과 생년월일로 등록된 임원이 이미 있습니다. 협회에 문의하세요.")});
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(d.isVisible());
        // The typed values stay in their boxes, so the user edits them instead of typing
        // everything again.
        QCOMPARE(box(d, "edtJumin")->text(), v.jumin);
        QCOMPARE(box(d, "edtDanNo")->text(), v.danNo);
        QCOMPARE(d.focusWidget(), box(d, "edtName"));
        QCOMPARE(stored(2026, v.name, v.jumin)->recordCount(), 0);
    }

    void signUpWithoutPhoto()
    {
        TfmLoginUserEdit d(conn.get());
        d.show();
        // The year box starts at the current year. Valid then replaces it with 2026, which is why
        // the stored row and RegYear compare with 2026.
        QCOMPARE(box(d, "edtRegYear")->text(), QString::number(QDate::currentDate().year()));
        Valid v;
        fill(d, v);
        // Any text in edtJudgeGub still stores M_JUDGE as 0, as the read-back below shows.
        box(d, "edtJudgeGub")->setText(QStringLiteral("x"));
        MessageService::Recorder rec;
        press(d);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("자료가 정상적으로 등록 되었습니다.")});
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // On success the dialog sets the session globals: the new official's year, name and
        // number, login mode 0, and a director id and approval of 0.
        QCOMPARE(RegYear, 2026);
        QCOMPARE(DirectorName, v.name);
        QCOMPARE(DirectorJumin, v.jumin);
        QCOMPARE(LoginMode, 0);
        QCOMPARE(DirectorId, 0);
        QCOMPARE(DirectorApproved, 0);

        auto rec2 = stored(2026, v.name, v.jumin);
        QCOMPARE(rec2->recordCount(), 1);
        QCOMPARE(rec2->fieldInt(QStringLiteral("HAS_PICTURE")), 0);
        QCOMPARE(rec2->fieldInt(QStringLiteral("APPROVED")), 0);
        QCOMPARE(rec2->fieldInt(QStringLiteral("M_KIND")), 1);
        QCOMPARE(rec2->fieldInt(QStringLiteral("M_JUDGE")), 0);
        QCOMPARE(rec2->fieldInt(QStringLiteral("M_DAN")), 4);
        const QString guid = rec2->fieldString(QStringLiteral("GUID_NO"));
        // GUID_NO is the key that joins the official's row to the attachment row read by
        // storedPicture.
        QCOMPARE(guid.size(), 17);
        // An empty QByteArray, as opposed to the "(no row)" marker, means the attachment row
        // exists and holds no picture.
        QCOMPARE(storedPicture(guid), QByteArray());

        // A second sign-up of the same person stops at the duplicate check.
        TfmLoginUserEdit again(conn.get());
        again.show();
        fill(again, v);
        // Cleared so that only the second dialog's messages are compared.
        rec.clear();
        press(again);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("동일한 임원이 이미 등록되어 있습니다.")});
    }

    void signUpWithPngPhoto()
    {
        QTemporaryDir dir;
        QImage img(120, 160, QImage::Format_RGB32);
        img.fill(QColor(30, 90, 200));
        const QString file = dir.filePath(QStringLiteral("me.png"));
        QVERIFY(img.save(file));

        TfmLoginUserEdit d(conn.get());
        d.show();
        MessageService::Recorder rec;
        // The queued file answers the file dialog that btnPicture opens, and PICTURED then records
        // that a picture was chosen.
        rec.files << file;
        d.findChild<QPushButton *>(QStringLiteral("btnPicture"))->click();
        QVERIFY(d.PICTURED);
        Valid v;
        fill(d, v);
        press(d);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        auto row = stored(2026, v.name, v.jumin);
        QCOMPARE(row->fieldInt(QStringLiteral("HAS_PICTURE")), 1);
        const QByteArray jpeg = storedPicture(row->fieldString(QStringLiteral("GUID_NO")));
        QImage back;
        QVERIFY(back.loadFromData(jpeg, "JPEG"));
        // The 120 x 160 PNG is stored as JPEG at its own size, and HAS_PICTURE is 1.
        QCOMPARE(back.size(), QSize(120, 160));
    }

    void boxesAreLimitedToTheirColumns()
    {
        TfmLoginUserEdit d(conn.get());
        QCOMPARE(box(d, "edtName")->maxLength(), 30);
        // 14 leaves room for the hyphenated form, which the format check then refuses rather than
        // having it cut short.
        QCOMPARE(box(d, "edtJumin")->maxLength(), 14);
        QCOMPARE(box(d, "edtPhone")->maxLength(), 15);
        QCOMPARE(box(d, "edtEmail")->maxLength(), 30);
        QCOMPARE(box(d, "edtAddress")->maxLength(), 50);
        QCOMPARE(box(d, "edtDanNo")->maxLength(), 15);
        QCOMPARE(box(d, "edtJudgeNo")->maxLength(), 15);
        // A full-length address of Korean text is stored, not refused by the server.
        d.show();
        Valid v;
        // 0xAC00 is a Hangul syllable. maxLength cuts the 60 characters to 50, and those 50 Korean
        // characters must fit M_ADDR without the server refusing them.
        v.address = QString(60, QChar(0xAC00)); // typed beyond the limit
        fill(d, v);
        QCOMPARE(box(d, "edtAddress")->text().size(), 50);
        MessageService::Recorder rec;
        press(d);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(stored(2026, v.name, v.jumin)->fieldString(QStringLiteral("M_ADDR")),
                 QString(50, QChar(0xAC00)));
    }
};

VORN_TEST_MAIN(TestSignUp)
#include "tst_signup.moc"
