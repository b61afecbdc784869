#pragma once

#include "data/ConnectionSettings.h"

#include <QDialog>
#include <memory>

class AppError;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TAppManager;

namespace data {
class Connection;
class StoredProc;
} // namespace data

// The modal login window: one of three kinds of user logs in, or a new official signs up.
// It owns the login connection (attached only for each call) and lives, hidden, until exit.
// Page 0 is the login, page 1 the update notice, page 2 the download notice.
class TfmLogin : public QDialog
{
    Q_OBJECT
public:
    // Uses the stored connection settings.
    explicit TfmLogin(QWidget *parent = nullptr);
    TfmLogin(const data::ConnectionSettings &settings, QWidget *parent = nullptr);
    ~TfmLogin() override;

    // The login connection and its four components (REGISTED_DIRECTOR_SEL_SEARCH2,
    // REGISTED_CENTER_SEL_SEARCH, VERSION_MANAGER_SEL, UPDATE_FILE_SEL); the sign-up and
    // school search windows run on the same connection.
    data::Connection *connection() const { return UniConnectServer; }
    data::StoredProc &proc(const QString &name) const;

    // The program file whose folder and version FormShow records; the running program unless
    // set before showing.
    void setProgramFile(const QString &fileName) { m_programFile = fileName; }
    QString programFile() const;

public slots:
    void FormShow();
    void btnLoginClick();
    void btnAddUserClick();
    void cxButton1Click() { DownloadUpdate(); }

public:
    // Last step of FormShow, and again before a login goes ahead: shows the update notice with
    // the new version when the server publishes a newer one; true when it did.
    bool CheckServerVersion();
    // Fetches and starts the installer, then ends the program.
    void DownloadUpdate();

protected:
    void showEvent(QShowEvent *event) override;
    // Escape does not end the program: only the window's close box cancels the login.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildLayout();
    // A failure of the start-up check: logged in full, told in Korean once the window shows.
    void tellStartupFailure(const AppError &error);
    QWidget *buildLoginPage();
    QWidget *buildUpdatePage();
    QWidget *buildDownloadPage();
    // A click that came while the window's own call was out, answered once it is back.
    void answerAfterCalls(void (TfmLogin::*click)());

    data::Connection *UniConnectServer = nullptr;
    data::StoredProc *REGISTED_DIRECTOR_SEL_SEARCH2 = nullptr;
    data::StoredProc *REGISTED_CENTER_SEL_SEARCH = nullptr;
    data::StoredProc *VERSION_MANAGER_SEL = nullptr;
    data::StoredProc *UPDATE_FILE_SEL = nullptr;

    QLabel *imgBanner = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QStackedWidget *cxPageControl1 = nullptr;
    QRadioButton *rbSchool = nullptr;
    QRadioButton *rbCenter2 = nullptr;
    QRadioButton *rbCenter = nullptr;
    QLineEdit *edtRegYear = nullptr;
    QLineEdit *edtSearchName = nullptr;
    QLineEdit *edtSearchBirth = nullptr;
    QPushButton *btnAddUser = nullptr;
    QPushButton *btnLogin = nullptr;
    QLabel *lblUpdateMessage = nullptr;
    QLabel *lblUpdateVersion = nullptr;
    QPushButton *cxButton1 = nullptr;
    QLabel *lblDownloadMessage = nullptr;

    std::unique_ptr<TAppManager> appmgr;
    QString m_programFile;
    bool m_clickWaiting = false;
};

// The login window of the running program (null before it exists and after it is freed).
extern TfmLogin *fmLogin;
