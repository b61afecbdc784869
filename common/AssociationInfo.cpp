#include "common/AssociationInfo.h"

#include <QSettings>

namespace {
const QString kGroup = QStringLiteral("Association");
}

AssociationInfo AssociationInfo::load()
{
    QSettings s;
    s.beginGroup(kGroup);
    AssociationInfo a;
    a.name = s.value(QStringLiteral("Name"), QStringLiteral("누리태권도협회")).toString();
    a.sparringAccount =
        s.value(QStringLiteral("SparringAccount"), QStringLiteral("(겨루기 입금계좌 - 설정에서 지정)"))
            .toString();
    a.pumsaeAccount =
        s.value(QStringLiteral("PumsaeAccount"), QStringLiteral("(품새 입금계좌 - 설정에서 지정)"))
            .toString();
    a.accountHolder =
        s.value(QStringLiteral("AccountHolder"), QStringLiteral("(예금주 - 설정에서 지정)")).toString();
    a.supportContact =
        s.value(QStringLiteral("SupportContact"), QStringLiteral("(프로그램 문의처 - 설정에서 지정)"))
            .toString();
    a.addressLine1 =
        s.value(QStringLiteral("AddressLine1"), QStringLiteral("(협회 주소 - 설정에서 지정)")).toString();
    a.addressLine2 =
        s.value(QStringLiteral("AddressLine2"), QStringLiteral("(협회 주소 둘째 줄 - 설정에서 지정)"))
            .toString();
    a.telephone =
        s.value(QStringLiteral("Telephone"), QStringLiteral("(협회 전화번호 - 설정에서 지정)")).toString();
    return a;
}

void AssociationInfo::save() const
{
    QSettings s;
    s.beginGroup(kGroup);
    s.setValue(QStringLiteral("Name"), name);
    s.setValue(QStringLiteral("SparringAccount"), sparringAccount);
    s.setValue(QStringLiteral("PumsaeAccount"), pumsaeAccount);
    s.setValue(QStringLiteral("AccountHolder"), accountHolder);
    s.setValue(QStringLiteral("SupportContact"), supportContact);
    s.setValue(QStringLiteral("AddressLine1"), addressLine1);
    s.setValue(QStringLiteral("AddressLine2"), addressLine2);
    s.setValue(QStringLiteral("Telephone"), telephone);
}

QString AssociationInfo::spacedHeadTitle() const
{
    QStringList chars;
    const QString title = QString(name).remove(QLatin1Char(' ')) + QStringLiteral("장");
    for (const QChar c : title)
        chars << QString(c);
    return chars.join(QStringLiteral("   "));
}
