#pragma once

#include "desk/DeskWindow.h"

class PhotoFrame;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class ResultGrid;

// "임원 승인": the officials of a registration year, filtered by approval and school; each one's
// record, photo and certificates (shown in the attachment viewer); approving and revoking (the
// only place approval changes) and clearing a login lock-out.
class TfmDeskOfficials : public TDeskWindow
{
    Q_OBJECT
public:
    explicit TfmDeskOfficials(data::Connection *connection, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void btnSearchClick();
    void edtYearChanged();
    void gridOfficialFocusedRecordChanged();
    void btnApproveClick();
    void btnRevokeClick();
    void btnUnlockClick();

private:
    QSpinBox *edtYear = nullptr;
    QComboBox *cbApproval = nullptr;
    QComboBox *cbSchool = nullptr;
    QPushButton *btnSearch = nullptr;
    ResultGrid *gridOfficial = nullptr;
    PhotoFrame *imgPhoto = nullptr;
    QLabel *lblRecord = nullptr;
    QPushButton *btnAttach1 = nullptr;
    QPushButton *btnAttach2 = nullptr;
    QPushButton *btnApprove = nullptr;
    QPushButton *btnRevoke = nullptr;
    QPushButton *btnUnlock = nullptr;

    void loadSchools();
    void setApproval(int approved);
    void viewAttachment(const char *column);

    data::StoredProc *DESK_OFFICIAL_SEL;
    data::StoredProc *DESK_SCHOOL_SEL;
    data::StoredProc *DESK_OFFICIAL_ATTACH_SEL;
    data::StoredProc *DESK_OFFICIAL_APPROVE;
    data::StoredProc *DESK_LOGIN_UNLOCK;
};
