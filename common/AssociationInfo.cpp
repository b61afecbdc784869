/*
 * Keeps the association's details in two layers: a process-wide copy the server supplied at login,
 * held in a function-local static, and overrides in this machine's QSettings under the Association
 * group. load starts from the server copy and replaces each text whose setting is non-blank; save
 * writes all eight texts back. The remaining methods format those texts for the fee boxes and the
 * printed confirmations.
 */
#include "common/AssociationInfo.h"

#include <QSettings>
#include <QStringList>

#include <array>

namespace {

const QString kGroup = QStringLiteral("Association");

AssociationInfo &serverCopy()
{
    static AssociationInfo details;
    return details;
}

// Each text with its settings key.
std::array<std::pair<const char *, QString *>, 8> fields(AssociationInfo &a)
{
    // One key list shared by load and save through pointers into the given object; the seal is not
    // among the pairs, so it is neither overridden nor saved.
    return {{
        {"Name", &a.name},
        {"SparringAccount", &a.sparringAccount},
        {"PumsaeAccount", &a.pumsaeAccount},
        {"AccountHolder", &a.accountHolder},
        {"SupportContact", &a.supportContact},
        {"AddressLine1", &a.addressLine1},
        {"AddressLine2", &a.addressLine2},
        {"Telephone", &a.telephone},
    }};
}

} // namespace

AssociationInfo AssociationInfo::load()
{
    QSettings s;
    s.beginGroup(kGroup);
    AssociationInfo a = serverCopy();
    for (const auto &[key, field] : fields(a)) {
        const QString set = s.value(QLatin1String(key)).toString();
        // A blank or whitespace-only setting keeps the server's value, so clearing a setting
        // brings the server's text back.
        if (!set.trimmed().isEmpty())
            *field = set;
    }
    // The built-in name applies only when both the server's copy and the setting leave it blank.
    if (a.name.trimmed().isEmpty())
        a.name = QStringLiteral("누리태권도협회");
    return a;
}

void AssociationInfo::setServerDetails(const AssociationInfo &details)
{
    serverCopy() = details;
}

AssociationInfo AssociationInfo::serverDetails()
{
    return serverCopy();
}

void AssociationInfo::save() const
{
    QSettings s;
    s.beginGroup(kGroup);
    // A copy, because fields takes a non-const reference.
    AssociationInfo copy = *this;
    for (const auto &[key, field] : fields(copy))
        s.setValue(QLatin1String(key), *field);
}

bool AssociationInfo::hasAccounts() const
{
    return !(sparringAccount.trimmed().isEmpty() && pumsaeAccount.trimmed().isEmpty() &&
             accountHolder.trimmed().isEmpty());
}

QString AssociationInfo::accountsNotEnteredText()
{
    return QStringLiteral(
        "협회가 아직 입금계좌를 입력하지 않았습니다.\n입금하기 전에 협회 사무국에 문의하세요.");
}

QString AssociationInfo::printedAccountLine(bool pumsae) const
{
    // Only the account of the asked kind matters: a blank account gives an empty line even when a
    // holder is known, and a blank holder drops the bracketed holder part.
    const QString account = (pumsae ? pumsaeAccount : sparringAccount).trimmed();
    if (account.isEmpty())
        return {};
    const QString holder = accountHolder.trimmed();
    return QStringLiteral("%1 입금계좌: %2%3")
        .arg(pumsae ? QStringLiteral("품새") : QStringLiteral("겨루기"), account,
             holder.isEmpty() ? QString() : QStringLiteral(" (예금주: %1)").arg(holder));
}

QString AssociationInfo::printedContactLine() const
{
    QStringList parts;
    // Both lines are joined by one space and trimmed again, so a blank line leaves no stray space;
    // address and telephone are then separated by three spaces.
    const QString address =
        QStringList{addressLine1.trimmed(), addressLine2.trimmed()}.join(QLatin1Char(' '));
    if (!address.trimmed().isEmpty())
        parts << address.trimmed();
    if (!telephone.trimmed().isEmpty())
        parts << QStringLiteral("전화: %1").arg(telephone.trimmed());
    return parts.join(QStringLiteral("   "));
}

QString AssociationInfo::spacedHeadTitle() const
{
    QStringList chars;
    // Spaces in the name are removed before the suffix is added, then every character is separated
    // by three spaces; a name "A B" gives "A   B   장".
    const QString title = QString(name).remove(QLatin1Char(' ')) + QStringLiteral("장");
    for (const QChar c : title)
        chars << QString(c);
    return chars.join(QStringLiteral("   "));
}
