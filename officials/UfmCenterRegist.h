#pragma once

#include "officials/NameTag.h"

#include <QWidget>

class PhotoFrame;
class QLineEdit;
class QPushButton;

namespace data {
class StoredProc;
} // namespace data

// The logged-in dojang's own record: its data, its photo (stored at once when picked and again
// on every save) and its registration card. A work window of the main window.
class TfmCenterRegist : public QWidget
{
    Q_OBJECT
public:
    explicit TfmCenterRegist(QWidget *parent = nullptr);

    bool EditMode = false;
    bool PICTURED = false;

    // The card row from the boxes as they are now and the photo frame; false (after the
    // message) when the year is not a number.
    bool nameTagData(NameTagData &out);

public slots:
    void FormShow();
    void btnSaveClick();
    void btnPictureClick();
    void btnReportNametagClick();
    void btnCloseClick() { close(); }

protected:
    void showEvent(QShowEvent *event) override;
    bool m_loadPosted = false;

private:
    void buildLayout();
    void LoadCenterPicture();
    void SaveCenter();
    // After a committed save: the session, the lists' copy and this window follow the record.
    void CenterSaved();
    void SaveCenterPicture();

    data::StoredProc *REGISTED_CENTER_SEL_SEARCHALL;
    data::StoredProc *REGISTED_CENTER_UPD;
    data::StoredProc *REGISTED_CENTER_PICTURE_SEL;
    data::StoredProc *REGISTED_CENTER_PICTURE_IU;

    int m_centerId = 0; // the dojang's ID as loaded when the window opened

    QLineEdit *edtID;
    QLineEdit *edtPictureID;
    QLineEdit *edtRegYear;
    QLineEdit *edtCenterName;
    QLineEdit *edtLocation;
    QLineEdit *edtName;
    QLineEdit *edtJumin;
    QLineEdit *edtPhone;
    QLineEdit *edtTel;
    QLineEdit *edtEmail;
    QLineEdit *edtAddress;
    QLineEdit *edtBigo;
    PhotoFrame *ImageEnVect1; // the photo
    QPushButton *btnPicture;
    QPushButton *btnSave;
    QPushButton *btnReportNametag;
    QPushButton *btnClose;
};
