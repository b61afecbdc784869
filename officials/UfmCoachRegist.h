#pragma once

#include "officials/OfficialForm.h"

#include "officials/NameTag.h"

#include <QWidget>

class PhotoFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class ResultGrid;

namespace data {
class Connection;
class StoredProc;
} // namespace data

// The logged-in official's own record: personal data and photo, school assignments with the
// position in each, the two required attachments, and the registration card. A work window of
// the main window; everything goes through the shared data module.
class TfmCoachRegist : public QWidget
{
    Q_OBJECT
public:
    explicit TfmCoachRegist(QWidget *parent = nullptr);

    bool PICTURED = false;
    int attach_val1 = 0;
    int attach_val2 = 0;

    // The card row from the focused assignment, the record as loaded and the photo frame;
    // false (after the message) when the official has no school assignment.
    bool nameTagData(NameTagData &out);

    // The record shows first; its photo and attachments follow once the window has painted (a
    // photo stored before pictures were scaled takes dozens of round trips). Whatever reads or
    // replaces a picture calls this first, so nothing works on a frame still empty.
    bool picturesPending() const { return m_picturesPending; }
    void loadPictures();

public slots:
    void FormShow();
    void btnSaveClick();
    void btnPictureClick();
    void btnSchoolClick();
    void cxButton1Click();  // 학교변경
    void cxButton3Click();  // 직위변경
    void cxButton2Click();  // 선택삭제
    void btnAttach1Click(); // registers the instructor licence (사범자격증)
    void cxButton4Click();  // registers the course certificate (강습회수료증)
    void cxButton5Click();  // shows the instructor licence
    void cxButton6Click();  // shows the course certificate
    void btnReportNametagClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool m_loadPosted = false;

private:
    void buildLayout();
    data::StoredProc &proc(const char *name) const;
    void refreshAssignments();
    // Picks a file into an attachment frame and stores it at once with its flag.
    void registerAttachment(PhotoFrame *frame, int slot);
    // Runs a change of a school assignment and shows the list again; an assignment removed
    // meanwhile is told, not reported as changed.
    void changeAssignment(data::StoredProc &change);
    void viewAttachment(const PhotoFrame *frame);
    // Runs the school search; true with the chosen school on OK.
    bool chooseSchool(int &schoolId, QString &schoolName);
    // The year box as a number for an assignment; false (after the save's message, with the
    // focus on the box) when it is empty or not a number.
    bool assignmentYear(int &year);
    bool m_picturesPending = false;
    quint64 m_pictureLoad = 0; // counts the record's loads, so a late call for old pictures does nothing

    QLineEdit *edtRegYear;
    QLineEdit *edtName;
    QLineEdit *edtJumin;
    QLineEdit *edtPhone;
    QLineEdit *edtEmail;
    QLineEdit *edtAddress;
    QLineEdit *edtDan;
    QLineEdit *edtDanNo;
    QLineEdit *edtJudgeGub;
    QLineEdit *edtJudgeNo;
    QLineEdit *edtID;
    QLineEdit *reg_date;
    QLineEdit *edtGuid;
    QLineEdit *Approved;
    PhotoFrame *ImageEnVect1; // the official's photo (A_PICTURE)
    PhotoFrame *ImageEnVect2; // the instructor licence, 사범자격증 (ATTACH1)
    PhotoFrame *ImageEnVect3; // the course certificate, 강습회수료증 (ATTACH2)
    QPushButton *btnPicture;
    QPushButton *btnSave;
    QPushButton *btnReportNametag;
    QPushButton *btnClose;
    ResultGrid *gridSchool;
    QPushButton *btnSchool;
    QPushButton *cxButton1;
    QPushButton *cxButton3;
    QPushButton *cxButton2;
    QPushButton *btnAttach1;
    QPushButton *cxButton5; // "조회" of the instructor licence
    QPushButton *cxButton4; // "등록" of the course certificate
    QPushButton *cxButton6; // "조회" of the course certificate
    // The record's boxes, in the order they are checked and written.
    OfficialForm::OfficialBoxes m_boxes{};
};
