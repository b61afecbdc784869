/*
 * Edits one category: it shows the values of the given Kind, checks that a name was typed, and
 * passes the edited values to the caller's save callback through saveAndClose. The two combo boxes
 * carry the stored codes as item data, so what goes back is read from that data and not from the
 * visible captions.
 */
#include "desk/UfmDeskKindEdit.h"

#include "desk/DeskWindow.h"
#include "widgets/MessageService.h"
#include "widgets/SlotGuard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

TfmDeskKindEdit::TfmDeskKindEdit(const Kind &kind, Save save, QWidget *parent)
    : QDialog(parent), m_save(std::move(save))
{
    setObjectName(QStringLiteral("fmDeskKindEdit"));
    setWindowTitle(QStringLiteral("출전구분"));
    edtKName = new QLineEdit(this);
    edtKName->setObjectName(QStringLiteral("edtKName"));
    // Names longer than 20 characters cannot be typed.
    edtKName->setMaxLength(20);
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    // The item data (0, 1) is what kind() returns and what findData matches against Kind::kind;
    // the group combo below works the same way for Kind::group.
    cbKind->addItem(QStringLiteral("겨루기"), 0);
    cbKind->addItem(QStringLiteral("품새"), 1);
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    cbGroup->addItem(QStringLiteral("개인"), 0);
    cbGroup->addItem(QStringLiteral("단체"), 1);
    edtPrice = new QSpinBox(this);
    edtPrice->setObjectName(QStringLiteral("edtPrice"));
    // Fees run from 0 to 10,000,000 in steps of 1,000; setValue clamps a stored price outside that
    // range to the nearest end.
    edtPrice->setRange(0, 10000000);
    edtPrice->setSingleStep(1000);
    edtPrice->setGroupSeparatorShown(true);
    edtPrice->setSuffix(QStringLiteral("원"));
    btnOk = new QPushButton(QStringLiteral("저장"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("출전구분명"), edtKName);
    form->addRow(QStringLiteral("종목"), cbKind);
    form->addRow(QStringLiteral("개인/단체"), cbGroup);
    form->addRow(QStringLiteral("참가비"), edtPrice);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    edtKName->setText(kind.name);
    // findData gives -1 for a code that has no item, and std::max turns that into index 0: a
    // stored kind of 2 opens as 겨루기, and saving writes back 0.
    cbKind->setCurrentIndex(std::max(0, cbKind->findData(kind.kind)));
    cbGroup->setCurrentIndex(std::max(0, cbGroup->findData(kind.group)));
    edtPrice->setValue(kind.price);

    SlotGuard::connect(btnOk, &QPushButton::clicked, this, &TfmDeskKindEdit::btnOkClick);
    SlotGuard::connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmDeskKindEdit::btnOkClick()
{
    // A name of only spaces counts as empty, because kind() saves the trimmed text.
    if (edtKName->text().trimmed().isEmpty()) {
        MessageService::refuse(edtKName, QStringLiteral("출전구분명을 입력하세요."));
        return;
    }
    // The lambda calls kind() only when saveAndClose runs it, so the save gets the values as they
    // are at that moment.
    saveAndClose(*this, [this] { return m_save(kind()); });
}

TfmDeskKindEdit::Kind TfmDeskKindEdit::kind() const
{
    return {edtKName->text().trimmed(), cbKind->currentData().toInt(), cbGroup->currentData().toInt(),
            edtPrice->value()};
}
