/*
 * Helpers that the official and dojang windows share for building and checking an official's
 * record. The layout builders create named boxes with caption labels and take each box's length
 * limit from the procedure catalogue. checkOfficial validates those boxes in a fixed order,
 * putOfficial copies the checked values onto an insert or update, and savedOrRefused runs the
 * write so a server refusal lands on the box it names. Each failing check returns what
 * MessageService::refuse returns, so the message, the focus and the false arrive together.
 */
#include "officials/OfficialForm.h"

#include "common/AppError.h"
#include "common/Jumin.h"
#include "common/TextRules.h"
#include "data/DbError.h"
#include "data/ProcCatalogue.h"
#include "data/StoredProc.h"
#include "widgets/MessageService.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVariant>

namespace OfficialForm {

void limitToCatalogue(QLineEdit *box, const char *procName, const char *field)
{
    // Procedure names are looked up in the catalogue. A debug build stops on an unknown name; a
    // release build leaves the box without a length limit.
    const data::ProcDef *def = data::findProc(QLatin1String(procName));
    Q_ASSERT(def);
    if (!def)
        return;
    // The first input whose name matches exactly and whose size is positive sets the limit. A
    // matching column with size 0 is passed over, so it ends at the assert below.
    for (const data::ColumnDef &c : def->inputs) {
        if (qstrcmp(c.name, field) == 0 && c.size > 0) {
            box->setMaxLength(c.size);
            return;
        }
    }
    // No sized column matched: a debug build stops and shows the field name, and a release build
    // keeps the box unlimited.
    Q_ASSERT_X(false, "limitToCatalogue", field);
}

bool readNumber(QLineEdit *box, const QString &message, int &out)
{
    bool ok = false;
    // out is written even on failure, where toInt gives 0: " 2024 " gives 2024 and true, "20x4"
    // gives 0 and the refusal.
    out = box->text().trimmed().toInt(&ok);
    // The short-circuit calls refuse only when parsing failed.
    return ok || MessageService::refuse(box, message);
}

int numberOrZero(const QLineEdit *box)
{
    bool ok = false;
    // "" and "abc" both give 0, and " 3 " gives 3, so an empty or mistyped flag box is sent as 0
    // and never stops a save.
    const int v = box->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString intText(const QVariant &value)
{
    // toLongLong keeps a 64-bit column whole. A value QVariant cannot convert gives 0, the same as
    // null.
    return QString::number(value.toLongLong());
}

bool checkOfficial(const OfficialBoxes &b, int &year, int &dan)
{
    // Order matters because only the first failure is reported. The presence checks look at
    // untrimmed text, so a box holding only blanks passes them.
    if (b.regYear->text().isEmpty())
        return MessageService::refuse(b.regYear, QStringLiteral("등록년도를 입력하세요."));
    if (b.name->text().isEmpty())
        return MessageService::refuse(b.name, QStringLiteral("성명을 입력하세요."));
    // "9001011234567" passes the length check, while "900101-1234567" (14 characters) is refused
    // before the check digit is computed.
    if (b.jumin->text().trimmed().size() != 13)
        return MessageService::refuse(b.jumin,
                                      QStringLiteral("주민번호가 잘못 되었습니다. 다시 확인하세요."));
    // A ConversionError thrown out of IsValidJumin is turned into the digits-only message instead
    // of reaching the caller.
    try {
        if (!IsValidJumin(b.jumin->text()))
            return MessageService::refuse(b.jumin, QStringLiteral("잘못된 주민번호 입니다. 확인하세요."));
    } catch (const ConversionError &) {
        return MessageService::refuse(b.jumin, QStringLiteral("주민번호는 숫자로만 입력하세요."));
    }
    if (b.phone->text().isEmpty())
        return MessageService::refuse(b.phone, QStringLiteral("연락처를 입력하세요."));
    if (b.email->text().isEmpty())
        return MessageService::refuse(b.email, QStringLiteral("이메일주소를 입력하세요."));
    if (b.address->text().isEmpty())
        return MessageService::refuse(b.address, QStringLiteral("주소를 입력하세요."));
    if (b.dan->text().isEmpty())
        return MessageService::refuse(b.dan, QStringLiteral("현단을 입력하세요."));
    if (b.danNo->text().isEmpty())
        return MessageService::refuse(b.danNo, QStringLiteral("단증번호를 입력하세요."));
    // Forbidden characters are looked for only after every required box is filled. The judge
    // number is optional but still screened.
    const QList<QPair<QLineEdit *, QString>> texts{
        {b.name, QStringLiteral("성명")},        {b.phone, QStringLiteral("연락처")},
        {b.email, QStringLiteral("이메일주소")}, {b.address, QStringLiteral("주소")},
        {b.danNo, QStringLiteral("단증번호")},   {b.judgeNo, QStringLiteral("심판자격번호")}};
    // A null box pointer is skipped, not dereferenced.
    for (const auto &[box, label] : texts)
        if (box && HasForbiddenChars(box->text()))
            return MessageService::refuse(box, ForbiddenCharsMessage(label));
    // The dan is read only if the year parsed, so a bad year never brings a second message.
    if (!readNumber(b.regYear, QStringLiteral("등록년도는 숫자로 입력하세요."), year) ||
        !readNumber(b.dan, QStringLiteral("현단은 숫자로 입력하세요."), dan))
        return false;
    // The ranges the server keeps, asked here while the typed record is still open.
    if (year < 2000 || year > 2100)
        return MessageService::refuse(b.regYear,
                                      QStringLiteral("등록년도는 2000에서 2100 사이로 입력하세요."));
    // Both bounds are inclusive: 0 and 10 pass, 11 is refused, and so is a year of 1999 or 2101
    // above.
    if (dan < 0 || dan > 10)
        return MessageService::refuse(b.dan, QStringLiteral("현단은 0에서 10 사이로 입력하세요."));
    return true;
}

bool savedOrRefused(QWidget *window, const OfficialBoxes &b, const std::function<void()> &save)
{
    try {
        // Only the save call is guarded; the window's own state is touched by the caller after a
        // true result.
        save();
        return true;
    } catch (const data::DbError &e) {
        // Any other DbError, and every other exception type, leaves unchanged.
        if (!e.isValueRefusal())
            throw;
        MessageService::show(window, e.message());
        // The pairs map words the server's message may contain to boxes. "단" also occurs inside
        // "단증번호", and the more specific entry stands earlier in the list.
        MessageService::focusNamed(e.message(), {{QStringLiteral("이름"), b.name},
                                                 {QStringLiteral("주민번호"), b.jumin},
                                                 {QStringLiteral("등록년도"), b.regYear},
                                                 {QStringLiteral("전화"), b.phone},
                                                 {QStringLiteral("이메일"), b.email},
                                                 {QStringLiteral("주소"), b.address},
                                                 {QStringLiteral("단증번호"), b.danNo},
                                                 {QStringLiteral("심판"), b.judgeNo},
                                                 {QStringLiteral("단"), b.dan}});
        return false;
    }
}

void putOfficial(data::StoredProc &proc, const OfficialBoxes &b, int year, int dan)
{
    // School, position and school kind are always written as 0 here; assignments to schools are
    // kept in a separate table.
    proc.setParam(QStringLiteral("SCHOOL_ID"), 0);
    proc.setParam(QStringLiteral("REG_YEAR"), year);
    proc.setParam(QStringLiteral("M_NAME"), b.name->text());
    proc.setParam(QStringLiteral("M_JIGWI"), 0);
    proc.setParam(QStringLiteral("M_JUMIN"), b.jumin->text());
    proc.setParam(QStringLiteral("M_TEL"), b.phone->text());
    proc.setParam(QStringLiteral("M_EMAIL"), b.email->text());
    proc.setParam(QStringLiteral("M_ADDR"), b.address->text());
    proc.setParam(QStringLiteral("SCHOOL_KIND"), 0);
    proc.setParam(QStringLiteral("M_DAN"), dan);
    proc.setParam(QStringLiteral("M_DANNO"), b.danNo->text());
    // The referee grade and the approval flag go through numberOrZero, so an empty box writes 0.
    // Year and dan come already checked from checkOfficial.
    proc.setParam(QStringLiteral("M_JUDGE"), numberOrZero(b.judgeGub));
    proc.setParam(QStringLiteral("M_JUDGENO"), b.judgeNo->text());
    proc.setParam(QStringLiteral("APPROVED"), numberOrZero(b.approved));
}

QLabel *captionFor(QWidget *box, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(box);
    // Blanks used to spread a caption are dropped for the accessible name: "성     명" becomes "성명".
    QString plain = caption;
    plain.remove(QLatin1Char(' '));
    box->setAccessibleName(plain);
    return label;
}

QLabel *note(const QString &text, const char *color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The colour is placed unescaped into the style sheet, so it must be a valid CSS colour word.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
    return label;
}

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // With autoDefault off, Enter in a box of a dialog does not press this button.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *addYearRow(QGridLayout *grid, int &row, QWidget *parent)
{
    QLineEdit *year = lineEdit("edtRegYear", parent);
    // Four characters and 60 px hold a four-digit year. The year and its unit label share columns
    // 1 to 3, beside the caption in column 0.
    year->setMaxLength(4);
    year->setFixedWidth(60);
    grid->addWidget(captionFor(year, QStringLiteral("등록년도"), parent), row, 0);
    auto *h = new QHBoxLayout;
    h->addWidget(year);
    h->addWidget(new QLabel(QStringLiteral("년도"), parent));
    h->addStretch();
    grid->addLayout(h, row++, 1, 1, 3);
    return year;
}

RecordRows addRecordRows(QGridLayout *grid, int &row, QWidget *parent, const char *procName, bool addressNote)
{
    // Value-initialised, so every pointer is null until its box is made.
    RecordRows r{};
    r.name = lineEdit("edtName", parent);
    // Each box is limited by the given procedure's input of the same column, so sign-up and the
    // record window follow their own procedure.
    limitToCatalogue(r.name, procName, "M_NAME");
    grid->addWidget(captionFor(r.name, QStringLiteral("성     명"), parent), row, 0);
    grid->addWidget(r.name, row++, 1, 1, 3);

    r.jumin = lineEdit("edtJumin", parent);
    limitToCatalogue(r.jumin, procName, "M_JUMIN");
    grid->addWidget(captionFor(r.jumin, QStringLiteral("주민번호"), parent), row, 0);
    // The resident number spans only columns 1 and 2, leaving column 3 for the digits-only note.
    grid->addWidget(r.jumin, row, 1, 1, 2);
    grid->addWidget(note(QStringLiteral("(숫자만입력)"), "red", parent), row++, 3);

    r.phone = lineEdit("edtPhone", parent);
    limitToCatalogue(r.phone, procName, "M_TEL");
    grid->addWidget(captionFor(r.phone, QStringLiteral("연 락 처"), parent), row, 0);
    grid->addWidget(r.phone, row++, 1, 1, 3);

    r.email = lineEdit("edtEmail", parent);
    limitToCatalogue(r.email, procName, "M_EMAIL");
    r.email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhPreferLatin);
    grid->addWidget(captionFor(r.email, QStringLiteral("이 메 일"), parent), row, 0);
    grid->addWidget(r.email, row++, 1, 1, 3);

    r.address = lineEdit("edtAddress", parent);
    limitToCatalogue(r.address, procName, "M_ADDR");
    grid->addWidget(captionFor(r.address, QStringLiteral("주    소"), parent), row, 0);
    // addressNote chooses between an address box with the note in column 3 and one that spans all
    // three columns.
    if (addressNote) {
        grid->addWidget(r.address, row, 1, 1, 2);
        grid->addWidget(note(QStringLiteral("(한글50자까지)"), "red", parent), row++, 3);
    } else {
        grid->addWidget(r.address, row++, 1, 1, 3);
    }

    r.dan = lineEdit("edtDan", parent);
    // The validator "\\d*" accepts an empty box, so checkOfficial's emptiness check still matters.
    // Two digits hold the range 0 to 10.
    r.dan->setMaxLength(2);
    r.dan->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), r.dan));
    r.danNo = lineEdit("edtDanNo", parent);
    limitToCatalogue(r.danNo, procName, "M_DANNO");
    grid->addWidget(captionFor(r.dan, QStringLiteral("현    단"), parent), row, 0);
    grid->addWidget(r.dan, row, 1);
    grid->addWidget(captionFor(r.danNo, QStringLiteral("단 No."), parent), row, 2);
    grid->addWidget(r.danNo, row++, 3);

    r.judgeGub = lineEdit("edtJudgeGub", parent);
    // The grade box has a two-character limit but no validator, and numberOrZero turns letters
    // typed there into 0.
    r.judgeGub->setMaxLength(2);
    r.judgeNo = lineEdit("edtJudgeNo", parent);
    limitToCatalogue(r.judgeNo, procName, "M_JUDGENO");
    grid->addWidget(captionFor(r.judgeGub, QStringLiteral("심    판"), parent), row, 0);
    grid->addWidget(r.judgeGub, row, 1);
    grid->addWidget(captionFor(r.judgeNo, QStringLiteral("급 No."), parent), row, 2);
    grid->addWidget(r.judgeNo, row++, 3);
    return r;
}

} // namespace OfficialForm
