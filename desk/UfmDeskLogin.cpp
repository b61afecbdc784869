/*
 * Asks for a staff name and password and hands both to the caller's login callback. Empty fields
 * are refused before the callback is called. The dialog is accepted only when the callback returns
 * true; otherwise it stays open with the password selected for retyping.
 */
#include "desk/UfmDeskLogin.h"

#include "widgets/MessageService.h"
#include "widgets/SlotGuard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmDeskLogin::TfmDeskLogin(TryLogin tryLogin, QWidget *parent)
    : QDialog(parent), m_tryLogin(std::move(tryLogin))
{
    setObjectName(QStringLiteral("fmDeskLogin"));
    setWindowTitle(QStringLiteral("협회 사무국 로그인"));
    edtStaffName = new QLineEdit(this);
    edtStaffName->setObjectName(QStringLiteral("edtStaffName"));
    edtStaffName->setAccessibleName(QStringLiteral("이름"));
    // Name input is limited to 30 characters and password input to 128.
    edtStaffName->setMaxLength(30);
    edtStaffPassword = new QLineEdit(this);
    edtStaffPassword->setObjectName(QStringLiteral("edtStaffPassword"));
    edtStaffPassword->setAccessibleName(QStringLiteral("비밀번호"));
    // Password mode hides the typed characters.
    edtStaffPassword->setEchoMode(QLineEdit::Password);
    edtStaffPassword->setMaxLength(128);
    btnLogin = new QPushButton(QStringLiteral("로그인"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("이름"), edtStaffName);
    form->addRow(QStringLiteral("비밀번호"), edtStaffPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("사무국 직원 계정으로 로그인하세요."), this));
    layout->addLayout(form);
    layout->addLayout(buttons);
    SlotGuard::connect(btnLogin, &QPushButton::clicked, this, &TfmDeskLogin::btnLoginClick);
    SlotGuard::connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmDeskLogin::btnLoginClick()
{
    // Only the name is trimmed; a password of spaces is not empty and is passed on exactly as
    // typed.
    if (edtStaffName->text().trimmed().isEmpty()) {
        MessageService::refuse(edtStaffName, QStringLiteral("이름을 입력하세요."));
        return;
    }
    if (edtStaffPassword->text().isEmpty()) {
        MessageService::refuse(edtStaffPassword, QStringLiteral("비밀번호를 입력하세요."));
        return;
    }
    // The trimmed name is sent, so spaces typed before or after the name never reach the login.
    if (m_tryLogin(edtStaffName->text().trimmed(), edtStaffPassword->text())) {
        accept();
        return;
    }
    // On a refused login the name stays as it is, and the password is selected so that typing
    // replaces it.
    edtStaffPassword->selectAll();
    edtStaffPassword->setFocus();
}
