#pragma once

#include "desk/DeskWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "업데이트 배포": the version the clubs' programs are offered now, and publishing a new one
// with the same signature checks as the staff's tool vorn-publish: nothing is written for an
// installer the clients would refuse.
class TfmDeskPublish : public TDeskWindow
{
    Q_OBJECT
public:
    explicit TfmDeskPublish(data::Connection *connection, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void btnKeyFileClick();
    void btnInstallerClick();
    void btnPublishClick();

private:
    QLabel *lblPublished = nullptr;
    QLineEdit *edtKeyFile = nullptr;
    QPushButton *btnKeyFile = nullptr;
    QLineEdit *edtInstaller = nullptr;
    QPushButton *btnInstaller = nullptr;
    QLineEdit *edtVersion = nullptr;
    QLineEdit *edtMessage = nullptr;
    QPushButton *btnPublish = nullptr;

    data::StoredProc *VERSION_MANAGER_SEL;
};
