#include "officials/OfficialForm.h"

#include "common/AppError.h"
#include "common/Jumin.h"
#include "data/ProcCatalogue.h"
#include "widgets/MessageService.h"

#include <QLabel>
#include <QLineEdit>
#include <QVariant>

namespace OfficialForm {

void limitToCatalogue(QLineEdit *box, const char *procName, const char *field)
{
    const data::ProcDef *def = data::findProc(QLatin1String(procName));
    Q_ASSERT(def);
    if (!def)
        return;
    for (const data::ColumnDef &c : def->inputs) {
        if (qstrcmp(c.name, field) == 0 && c.size > 0) {
            box->setMaxLength(c.size);
            return;
        }
    }
    Q_ASSERT_X(false, "limitToCatalogue", field);
}

bool readNumber(QWidget *parent, QLineEdit *box, const QString &message, int &out)
{
    bool ok = false;
    out = box->text().trimmed().toInt(&ok);
    if (ok)
        return true;
    MessageService::show(parent, message);
    box->setFocus();
    return false;
}

int numberOrZero(const QLineEdit *box)
{
    bool ok = false;
    const int v = box->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString intText(const QVariant &value)
{
    return QString::number(value.toLongLong());
}

namespace {
bool fail(QWidget *parent, QLineEdit *box, const QString &message)
{
    MessageService::show(parent, message);
    box->setFocus();
    return false;
}
} // namespace

bool checkOfficial(QWidget *parent, const OfficialBoxes &b, int &year, int &dan)
{
    if (b.regYear->text().isEmpty())
        return fail(parent, b.regYear, QStringLiteral("등록년도를 입력하세요."));
    if (b.name->text().isEmpty())
        return fail(parent, b.name, QStringLiteral("성명을 입력하세요."));
    if (b.jumin->text().trimmed().size() != 13)
        return fail(parent, b.jumin, QStringLiteral("주민번호가 잘못 되었습니다. 다시 확인하세요."));
    try {
        if (!IsValidJumin(b.jumin->text()))
            return fail(parent, b.jumin, QStringLiteral("잘못된 주민번호 입니다. 확인하세요."));
    } catch (const ConversionError &) {
        return fail(parent, b.jumin, QStringLiteral("주민번호는 숫자로만 입력하세요."));
    }
    if (b.phone->text().isEmpty())
        return fail(parent, b.phone, QStringLiteral("연락처를 입력하세요."));
    if (b.email->text().isEmpty())
        return fail(parent, b.email, QStringLiteral("이메일주소를 입력하세요."));
    if (b.address->text().isEmpty())
        return fail(parent, b.address, QStringLiteral("주소를 입력하세요."));
    if (b.dan->text().isEmpty())
        return fail(parent, b.dan, QStringLiteral("현단을 입력하세요."));
    if (b.danNo->text().isEmpty())
        return fail(parent, b.danNo, QStringLiteral("단증번호를 입력하세요."));
    return readNumber(parent, b.regYear, QStringLiteral("등록년도는 숫자로 입력하세요."), year) &&
           readNumber(parent, b.dan, QStringLiteral("현단은 숫자로 입력하세요."), dan);
}

QLabel *captionFor(QWidget *box, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(box);
    QString plain = caption;
    plain.remove(QLatin1Char(' '));
    box->setAccessibleName(plain);
    return label;
}

QLabel *note(const QString &text, const char *color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
    return label;
}

} // namespace OfficialForm
