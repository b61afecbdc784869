/*
 * Builds the fee group box. It holds a calculate button and a total label, which other code drives
 * through calculateButton() and setTotalText, followed by fixed payment notes and the account and
 * contact texts from AssociationInfo. The association details are loaded once, here, so the panel
 * keeps showing them as they were when it was built.
 */
#include "pumsae/UPumsaeFee.h"

#include "common/AssociationInfo.h"
#include "common/Money.h"
#include "widgets/Accessibility.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

TPumsaeFeePanel::TPumsaeFeePanel(QWidget *parent)
    : QGroupBox(QStringLiteral("대회참가비 및 입금계좌 안내"), parent)
{
    setObjectName(QStringLiteral("grpFee"));
    auto *v = new QVBoxLayout(this);

    btnCalculate = new QPushButton(QStringLiteral("참가비 계산"), this);
    btnCalculate->setObjectName(QStringLiteral("btnCalculate"));
    v->addWidget(btnCalculate);

    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("합계금액"), this);
    caption->setFrameShape(QFrame::Panel);
    caption->setFrameShadow(QFrame::Raised);
    caption->setAlignment(Qt::AlignCenter);
    caption->setMinimumHeight(28);
    pnlTotal = new QLabel(this);
    pnlTotal->setObjectName(QStringLiteral("pnlTotal"));
    pnlTotal->setAccessibleName(QStringLiteral("합계금액"));
    pnlTotal->setFrameShape(QFrame::Panel);
    pnlTotal->setFrameShadow(QFrame::Sunken);
    pnlTotal->setAlignment(Qt::AlignCenter);
    pnlTotal->setMinimumHeight(28);
    pnlTotal->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    row->addWidget(caption, 1);
    row->addWidget(pnlTotal, 2);
    v->addLayout(row);

    auto *notes = new QLabel(QStringLiteral("참가비는 태권도장명 또는 지도자명으로 입금하세요.\n"
                                            "겨루기, 품새 입금계좌번호는 각각 다릅니다.\n"
                                            "겨루기, 품새에 따라 입금계좌를 확인 하세요."),
                             this);
    notes->setObjectName(QStringLiteral("lblNotes"));
    notes->setStyleSheet(QStringLiteral("color: blue;"));
    notes->setWordWrap(true);
    v->addWidget(notes);

    const AssociationInfo info = AssociationInfo::load();
    // A blank or whitespace-only account shows accountsNotEnteredText instead of an account line
    // with the holder.
    auto *account = new QLabel(
        info.pumsaeAccount.trimmed().isEmpty()
            ? AssociationInfo::accountsNotEnteredText()
            : QStringLiteral("품새 입금계좌: %1\n예금주: %2").arg(info.pumsaeAccount, info.accountHolder),
        this);
    account->setObjectName(QStringLiteral("lbl3"));
    account->setStyleSheet(QStringLiteral("font-weight: bold;"));
    account->setWordWrap(true);
    // Lets the user select the account number with the mouse and copy it.
    account->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(account);

    // The contact label is added even when supportContact is empty.
    auto *contact = new QLabel(info.supportContact, this);
    contact->setObjectName(QStringLiteral("Label1"));
    contact->setStyleSheet(QStringLiteral("color: grey; font-weight: bold;"));
    contact->setWordWrap(true);
    v->addWidget(contact);
    v->addStretch();
}

QString TPumsaeFeePanel::totalText() const
{
    return pnlTotal->text();
}

void TPumsaeFeePanel::setTotalText(const QString &text)
{
    // Goes through Accessibility::setLabelledValue with the caption instead of only setting the
    // text; totalText reads back what the label shows.
    Accessibility::setLabelledValue(pnlTotal, QStringLiteral("합계금액"), text);
}
