/*
 * Edits a weight's name and description in a dialog and passes them to the Save callback the
 * caller supplies. The constructor fills the fields from the given Weight. btnOkClick checks the
 * name, then lets saveAndClose run the callback with the trimmed values from weight().
 */
#include "desk/UfmDeskWeightEdit.h"

#include "desk/DeskWindow.h"
#include "widgets/MessageService.h"
#include "widgets/SlotGuard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TfmDeskWeightEdit::TfmDeskWeightEdit(const Weight &weight, Save save, QWidget *parent)
    : QDialog(parent), m_save(std::move(save))
{
    setObjectName(QStringLiteral("fmDeskWeightEdit"));
    setWindowTitle(QStringLiteral("체급(종목)"));
    edtWName = new QLineEdit(this);
    edtWName->setObjectName(QStringLiteral("edtWName"));
    // Typed input is capped at 10 characters for the name and 15 for the description.
    edtWName->setMaxLength(10);
    edtWDesc = new QLineEdit(this);
    edtWDesc->setObjectName(QStringLiteral("edtWDesc"));
    edtWDesc->setMaxLength(15);
    btnOk = new QPushButton(QStringLiteral("저장"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Being the default button, Enter in either field triggers btnOkClick.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("체급(종목)명"), edtWName);
    form->addRow(QStringLiteral("설명"), edtWDesc);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    edtWName->setText(weight.name);
    edtWDesc->setText(weight.description);
    SlotGuard::connect(btnOk, &QPushButton::clicked, this, &TfmDeskWeightEdit::btnOkClick);
    // Cancel rejects at once without calling the save.
    SlotGuard::connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmDeskWeightEdit::btnOkClick()
{
    // A blank or all-space name is refused, and the dialog stays open as typed.
    if (edtWName->text().trimmed().isEmpty()) {
        MessageService::refuse(edtWName, QStringLiteral("체급(종목)명을 입력하세요."));
        return;
    }
    saveAndClose(*this, [this] { return m_save(weight()); });
}

TfmDeskWeightEdit::Weight TfmDeskWeightEdit::weight() const
{
    return {edtWName->text().trimmed(), edtWDesc->text().trimmed()};
}
