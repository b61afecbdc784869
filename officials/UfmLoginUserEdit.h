#pragma once

#include "officials/OfficialForm.h"

#include <QDialog>

class PhotoFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TAppManager;

namespace data {
class Connection;
class StoredProc;
} // namespace data

// Sign-up of a new official for a registration year, opened from the login window. It runs on
// the login connection (the main one does not exist yet), stores the record and its attachment
// row in one transaction, puts the new official into the session and ends with OK.
class TfmLoginUserEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfmLoginUserEdit(data::Connection *connection, QWidget *parent = nullptr);
    ~TfmLoginUserEdit() override;

    bool PICTURED = false;

public slots:
    void FormShow();
    void btnSaveClick();
    void btnPictureClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    data::Connection *m_connection;
    data::StoredProc *REGISTED_DIRECTOR_EXEISTS;
    data::StoredProc *REGISTED_DIRECTOR_INS;
    data::StoredProc *REGISTED_DIRECTOR_ATTACH_INS;

    QLineEdit *edtRegYear;
    QRadioButton *mKind1;
    QRadioButton *mKind2;
    QLineEdit *edtName;
    QLineEdit *edtJumin;
    QLineEdit *edtPhone;
    QLineEdit *edtEmail;
    QLineEdit *edtAddress;
    QLineEdit *edtDan;
    QLineEdit *edtDanNo;
    QLineEdit *edtJudgeGub;
    QLineEdit *edtJudgeNo;
    QLineEdit *Approved;
    PhotoFrame *ImageEnVect1; // the photo
    QPushButton *btnPicture;
    QPushButton *btnSave;
    QPushButton *btnClose;
    TAppManager *appmgr = nullptr;
    // The record's boxes, in the order they are checked and written.
    OfficialForm::OfficialBoxes m_boxes{};
};
