/*
 * Checks the shared helpers without a database: resident-number validation and masking, the
 * 17-character entry keys, fee text in won, the log's masking of resident numbers and passwords,
 * its size-based rotation, and reading the version stamp from a program file. Cases whose inputs
 * vary are table-driven. Each log test points the log at a file in a temporary directory and
 * detaches it before reading, so no case leaves the log writing there.
 */
#include "common/AppError.h"
#include "common/EntryKey.h"
#include "common/FileVersion.h"
#include "common/Jumin.h"
#include "common/Log.h"
#include "common/Money.h"
#include "data/ConnectionSettings.h"
#include "support/CoreTestMain.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>

class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void jumin_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        // Sums chosen to hit each remainder rule: r = 0 needs 1, r = 1 needs 0, r = 10 needs 1.
        QTest::newRow("remainder 1 needs 0") << "8001011234560" << true;
        QTest::newRow("wrong check digit") << "8001011234568" << false;
        // With all zeros the weighted sum is 0, so the check digit must be 1 and the next row's 0
        // must be refused.
        QTest::newRow("remainder 0 needs 1") << "0000000000001" << true;
        QTest::newRow("remainder 0 with 0") << "0000000000000" << false;
        QTest::newRow("remainder 10 needs 1") << "5000000000001" << true;
        QTest::newRow("remainder 10 with 0") << "5000000000000" << false;
        QTest::newRow("plain remainder") << "1000000000009" << true;
        // Only the first 13 characters are read, so trailing text does not change the answer;
        // fewer than 13 digits gives false rather than an exception.
        QTest::newRow("chars after the 13th ignored") << "8001011234560xyz" << true;
        QTest::newRow("too short") << "800101123456" << false;
    }
    void jumin()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QCOMPARE(IsValidJumin(number), valid);
    }
    void maskedJumin_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        // A 13-digit number shows its first six digits, a hyphen, the seventh digit and six stars,
        // whether it came with a hyphen or surrounded by blanks; other strings keep their head and
        // have only their tail starred.
        QTest::newRow("resident number") << "0804123123456"
                                         << "080412-3******";
        QTest::newRow("with hyphen") << "080412-3123456"
                                     << "080412-3******";
        QTest::newRow("blanks around") << " 0804123123456 "
                                       << "080412-3******";
        QTest::newRow("foreigner's") << "AB12345678"
                                     << "AB12345***";
        QTest::newRow("short") << "12345"
                               << "1234*";
        QTest::newRow("empty") << ""
                               << "";
    }
    void maskedJumin()
    {
        QFETCH(QString, number);
        QFETCH(QString, shown);
        QCOMPARE(MaskJumin(number), shown);
    }
    void juminNonDigitIsConversionError()
    {
        // A non-digit inside the first 13 characters raises ConversionError instead of returning
        // false: the hyphen in the first string and the letter in the second both land there.
        QVERIFY_THROWS_EXCEPTION(ConversionError, IsValidJumin(QStringLiteral("800101-123456")));
        QVERIFY_THROWS_EXCEPTION(ConversionError, IsValidJumin(QStringLiteral("80010112345a8")));
    }
    void entryKey()
    {
        const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 4, 7));
        const QString key = EntryGuid(t);
        QCOMPARE(key.size(), 17);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-Z]{17}$")).match(key).hasMatch());
        // Two keys made in the same second must still differ.
        QVERIFY(EntryGuid(t) != key); // the same second, another key
        // Keys sort by the time they were made.
        QVERIFY(EntryGuid(t.addSecs(1)).left(6) > key.left(6));
        // Only the six-character head is compared: a key made later, whether one second or three
        // years, must sort after an earlier one.
        QVERIFY(EntryGuid(t.addYears(3)).left(6) > EntryGuid(t.addSecs(1)).left(6));
    }
    void feeText_data()
    {
        QTest::addColumn<double>("won");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0원";
        QTest::newRow("hundreds") << 500.0 << "500원";
        QTest::newRow("thousands") << 150000.0 << "150,000원";
        QTest::newRow("millions") << 1234567.0 << "1,234,567원";
    }
    void feeText()
    {
        QFETCH(double, won);
        QFETCH(QString, text);
        QCOMPARE(FeeText(won), text);
    }
    void logRedacts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("logged");
        // Thirteen-digit resident numbers are masked like MaskJumin, with or without a hyphen,
        // while a fourteen-digit number is left alone; a Password value is replaced by ***
        // together with the semicolon after it.
        QTest::newRow("plain number") << "A_JUMIN=1203183417076 refused"
                                      << "A_JUMIN=120318-3****** refused";
        QTest::newRow("with hyphen") << "(800101-1234560)"
                                     << "(800101-1******)";
        QTest::newRow("longer number kept") << "order 12345678901234"
                                            << "order 12345678901234";
        QTest::newRow("password setting") << "Password=s3cret; user=VORN_CLIENT"
                                          << "Password=*** user=VORN_CLIENT";
        QTest::newRow("nothing to hide") << "COMPETITIONS_SEL_SHOW: 3 rows"
                                         << "COMPETITIONS_SEL_SHOW: 3 rows";
    }
    void logRedacts()
    {
        QFETCH(QString, line);
        QFETCH(QString, logged);
        QTemporaryDir dir;
        Log::setFile(dir.filePath(QStringLiteral("t.log")));
        Log::error(line);
        Log::setFile({});
        QFile f(dir.filePath(QStringLiteral("t.log")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The line must end the file exactly as masked and carry the ERROR level tag.
        QVERIFY2(text.trimmed().endsWith(logged), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral(" ERROR ")));
    }
    void logRotates()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.log"));
        Log::setFile(path);
        // 600 lines of 4000 characters come to about 2.4 MB, enough to force rotation more than
        // once.
        const QString chunk(4000, QLatin1Char('x'));
        for (int i = 0; i < 600; ++i)
            Log::info(chunk);
        Log::setFile({});
        // The active file stays within 1 MiB plus 5000 bytes of slack for one line, older parts
        // move to .1 and .2, and no .4 may exist.
        QVERIFY(QFileInfo(path).size() <= 1024 * 1024 + 5000);
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".1")));
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".2")));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".4")));
    }
    void versionOfProgramFile()
    {
        const QString app = qEnvironmentVariable("VORN_APP_BINARY");
        // Skipped unless the built program's path is given; its stamp must equal the trimmed
        // VERSION file of the source tree.
        if (app.isEmpty())
            QSKIP("VORN_APP_BINARY not set");
        QFile v(QStringLiteral(VORN_SOURCE_DIR "/VERSION"));
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(GetFileVersionText(app), QString::fromLatin1(v.readAll().trimmed()));
    }
    void versionOfFileWithoutStamp()
    {
        QCOMPARE(GetFileVersionText(QCoreApplication::applicationFilePath()), QString());
        QCOMPARE(GetFileVersionText(QStringLiteral("/nonexistent/file")), QString());
        QTemporaryFile junk;
        QVERIFY(junk.open());
        // The literal is split because a hex escape takes every hex digit that follows, and
        // "\x7fE" would read as one value; a file that starts like an ELF binary but has no real
        // header must give an empty text, not an error.
        junk.write("\x7f"
                   "ELF garbage that is not a real header");
        junk.close();
        QCOMPARE(GetFileVersionText(junk.fileName()), QString());
    }
};

VORN_CORE_TEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
