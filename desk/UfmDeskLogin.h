#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// The staff member's own name and password for the association's service. The caller tries the
// login; a refused one keeps the dialog open with the name as typed.
class TfmDeskLogin : public QDialog
{
    Q_OBJECT
public:
    using TryLogin = std::function<bool(const QString &name, const QString &password)>;
    TfmDeskLogin(TryLogin tryLogin, QWidget *parent = nullptr);

public slots:
    void btnLoginClick();

private:
    QLineEdit *edtStaffName = nullptr;
    QLineEdit *edtStaffPassword = nullptr;
    QPushButton *btnLogin = nullptr;
    QPushButton *btnCancel = nullptr;

    TryLogin m_tryLogin;
};
