/*
 * The logged-in official's own record window: the personal record, the photo, the schools the
 * official is assigned to with a position, and two required attachment images. After the first
 * programmatic show, FormShow looks the record up asynchronously by the session's year, name and
 * resident number, fills the boxes, clears the three frames, queues the picture fetch and rereads
 * the assignments. Every action that reads or replaces pictures calls loadPictures first, and the
 * fetch runs at most once per load, so a late fetch never overwrites a picture picked since. A
 * save checks the shared rules, writes the record and changed images in one unit of work, and
 * moves the session to a changed name, number or year, which resets approval.
 */
#include "officials/UfmCoachRegist.h"

#include "app/GlobalVars.h"
#include "common/Jumin.h"
#include "data/Connection.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "officials/OfficialForm.h"
#include "officials/UfmRequestEdit2.h"
#include "officials/UfmSchoolSelect.h"
#include "widgets/BusyCover.h"
#include "widgets/MessageService.h"
#include "widgets/PhotoFrame.h"
#include "widgets/ResultGrid.h"
#include "widgets/SlotGuard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace GlobalVars;

using namespace OfficialForm;

TfmCoachRegist::TfmCoachRegist(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmCoachRegist"));
    setWindowTitle(QStringLiteral("임원등록/수정"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1046, 675);
    buildLayout();
}

// Procedures come by name from the data module; an unknown name is the data module's case.
data::StoredProc &TfmCoachRegist::proc(const char *name) const
{
    return DataModule1->proc(QLatin1String(name));
}

void TfmCoachRegist::buildLayout()
{
    // Title bar with the close button at the right.
    auto *title = new QLabel(QStringLiteral("임원 등록 정보"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: blue; font-weight: bold; font-size: 14pt;"));
    btnClose = button("btnClose", QStringLiteral("×"), this);
    btnClose->setToolTip(QStringLiteral("닫기"));
    btnClose->setAccessibleName(QStringLiteral("닫기"));
    btnClose->setFixedSize(24, 24);
    auto *titleBar = new QHBoxLayout;
    titleBar->addSpacing(24);
    titleBar->addWidget(title, 1);
    titleBar->addWidget(btnClose);

    // Left: the personal record.
    auto *info = new QGroupBox(QStringLiteral("임원정보"), this);
    auto *grid = new QGridLayout(info);
    int row = 0;
    // The year row and the shared record rows continue on one row counter. The record boxes are
    // limited by REGISTED_DIRECTOR_UPD, which the save runs.
    edtRegYear = addYearRow(grid, row, info);
    const RecordRows rows = addRecordRows(grid, row, info, "REGISTED_DIRECTOR_UPD", false);
    edtName = rows.name;
    edtJumin = rows.jumin;
    edtPhone = rows.phone;
    edtEmail = rows.email;
    edtAddress = rows.address;
    edtDan = rows.dan;
    edtDanNo = rows.danNo;
    edtJudgeGub = rows.judgeGub;
    edtJudgeNo = rows.judgeNo;
    // A narrowed window still shows a whole resident number and licence numbers.
    const auto digitsWide = [](QLineEdit *e, int chars) {
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 12);
    };
    digitsWide(edtJumin, 13);
    digitsWide(edtDanNo, 11);
    digitsWide(edtJudgeNo, 11);

    auto *photoGroup = new QGroupBox(QStringLiteral("사진"), info);
    auto *photoLayout = new QVBoxLayout(photoGroup);
    ImageEnVect1 = new PhotoFrame(photoGroup);
    ImageEnVect1->setObjectName(QStringLiteral("ImageEnVect1"));
    ImageEnVect1->setAccessibleName(QStringLiteral("사진"));
    ImageEnVect1->setFixedSize(131, 151);
    btnPicture = button("btnPicture", QStringLiteral("사진선택..."), photoGroup);
    photoLayout->addWidget(ImageEnVect1, 0, Qt::AlignHCenter);
    photoLayout->addWidget(btnPicture);
    // The year row and seven record rows leave row at 8, so the photo group spans rows 0 to 7 in
    // column 4.
    grid->addWidget(photoGroup, 0, 4, row, 1, Qt::AlignTop);

    btnSave = button("btnSave", QStringLiteral("변경저장"), info);
    btnReportNametag = button("btnReportNametag", QStringLiteral("임원증출력"), info);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSave);
    buttons->addWidget(btnReportNametag);
    buttons->addStretch();
    grid->addLayout(buttons, row++, 0, 1, 5);
    grid->addWidget(
        note(QStringLiteral("- 임원증출력은 승인이 완료된 임원만 가능합니다.\n"
                            "- 임원증출력은 컬러프린트를 이용하여 출력하세요.\n"
                            "- 임원증 출력을 하려면 소속학교(단체)가 하나 이상 등록되어 있어야 합니다.\n"
                            "- 소속학교(단체) 리스트에서 선택한 학교명과 직위로 출력됩니다."),
             "red", info),
        row++, 0, 1, 5);
    grid->setRowStretch(row, 1);

    // Hidden keys of the loaded record, sent back by the save.
    edtID = lineEdit("edtID", this);
    reg_date = lineEdit("reg_date", this);
    edtGuid = lineEdit("edtGuid", this);
    Approved = lineEdit("Approved", this);
    for (QLineEdit *hidden : {edtID, reg_date, edtGuid, Approved})
        hidden->hide();

    // Right, upper: school assignments.
    auto *schools = new QGroupBox(QStringLiteral("소속학교(단체)"), this);
    const QString gridName = QStringLiteral("gridSchool");
    // The position column shows "감독" for 1 and "코치" for 2, the same mapping JigwiText uses for the
    // card.
    GridColumn jigwi = gridColumn(gridName, "D_JIGWI", QStringLiteral("직위"), 60);
    jigwi.display = GridDisplay::ValueText;
    jigwi.texts = {{1, QStringLiteral("감독")}, {2, QStringLiteral("코치")}};
    gridSchool = new ResultGrid(schools);
    gridSchool->setObjectName(QStringLiteral("gridSchool"));
    gridSchool->setAccessibleName(QStringLiteral("소속학교(단체)"));
    // The grid shows DIRECTORS_ASSIGNSCHOOL_SEL's rows, which refreshAssignments requeries after
    // every change.
    gridSchool->setup(DataModule1->source(QStringLiteral("DIRECTORS_ASSIGNSCHOOL_SEL")),
                      {hiddenColumn(gridName, "ID"), hiddenColumn(gridName, "DIRECTOR_ID"),
                       gridColumn(gridName, "R_YEAR", QStringLiteral("등록년도"), 70),
                       hiddenColumn(gridName, "SCHOOL_ID", QStringLiteral("소속명")),
                       gridColumn(gridName, "SCHOOL_NAME", QStringLiteral("소속학교(단체)"), 200), jigwi});
    btnSchool = button("btnSchool", QStringLiteral("추가등록"), schools);
    cxButton1 = button("cxButton1", QStringLiteral("학교변경"), schools);
    cxButton3 = button("cxButton3", QStringLiteral("직위변경"), schools);
    cxButton2 = button("cxButton2", QStringLiteral("선택삭제"), schools);
    auto *schoolButtons = new QVBoxLayout;
    for (QPushButton *b : {btnSchool, cxButton1, cxButton3, cxButton2})
        schoolButtons->addWidget(b);
    schoolButtons->addStretch();
    auto *schoolRow = new QHBoxLayout;
    schoolRow->addWidget(gridSchool, 1);
    schoolRow->addLayout(schoolButtons);
    auto *schoolLayout = new QVBoxLayout(schools);
    schoolLayout->addLayout(schoolRow, 1);
    schoolLayout->addWidget(note(QStringLiteral("* 소속학교(단체)는 복수로 등록이 가능합니다.\n"
                                                "* 추가등록 후 직위변경 버튼으로 감독/코치를 변경하세요."),
                                 "blue", schools));

    // Right, lower: the two required attachments.
    auto *attachments = new QGroupBox(QStringLiteral("필수 첨부파일"), this);
    // The lambda builds one attachment group and hands back its frame and two buttons through the
    // reference parameters.
    auto makeAttachment = [attachments](const QString &caption, const char *frameName, const char *regName,
                                        const char *viewName, PhotoFrame *&frame, QPushButton *&reg,
                                        QPushButton *&view) {
        auto *g = new QGroupBox(caption, attachments);
        frame = new PhotoFrame(g);
        frame->setMaxSide(2000); // a scanned certificate stays readable
        frame->setObjectName(QLatin1String(frameName));
        frame->setAccessibleName(caption);
        frame->setMinimumSize(193, 232);
        reg = button(regName, QStringLiteral("등록"), g);
        reg->setAccessibleName(caption + QStringLiteral(" 등록"));
        view = button(viewName, QStringLiteral("조회"), g);
        view->setAccessibleName(caption + QStringLiteral(" 조회"));
        auto *h = new QHBoxLayout;
        h->addWidget(reg);
        h->addWidget(view);
        auto *v = new QVBoxLayout(g);
        v->addWidget(frame, 1);
        v->addLayout(h);
        return g;
    };
    auto *attachLayout = new QHBoxLayout(attachments);
    // Slot 1 is ImageEnVect2 with btnAttach1 to register and cxButton5 to view; slot 2 is
    // ImageEnVect3 with cxButton4 and cxButton6. The click handlers rely on this pairing.
    attachLayout->addWidget(makeAttachment(QStringLiteral("사범자격증"), "ImageEnVect2", "btnAttach1",
                                           "cxButton5", ImageEnVect2, btnAttach1, cxButton5));
    attachLayout->addWidget(makeAttachment(QStringLiteral("강습회수료증"), "ImageEnVect3", "cxButton4",
                                           "cxButton6", ImageEnVect3, cxButton4, cxButton6));

    auto *right = new QVBoxLayout;
    right->addWidget(schools, 1);
    right->addWidget(attachments, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(info, 1);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(titleBar);
    layout->addLayout(body, 1);

    // Positional aggregate: the order must follow OfficialBoxes' fields, from regYear to approved,
    // or checks and writes would read the wrong boxes.
    m_boxes = {edtRegYear, edtName,  edtJumin,    edtPhone,   edtEmail, edtAddress,
               edtDan,     edtDanNo, edtJudgeGub, edtJudgeNo, Approved};

    // Close is connected directly; the other buttons go through SlotGuard.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    SlotGuard::connect(btnSave, &QPushButton::clicked, this, &TfmCoachRegist::btnSaveClick);
    SlotGuard::connect(btnPicture, &QPushButton::clicked, this, &TfmCoachRegist::btnPictureClick);
    SlotGuard::connect(btnReportNametag, &QPushButton::clicked, this, &TfmCoachRegist::btnReportNametagClick);
    SlotGuard::connect(btnSchool, &QPushButton::clicked, this, &TfmCoachRegist::btnSchoolClick);
    SlotGuard::connect(cxButton1, &QPushButton::clicked, this, &TfmCoachRegist::cxButton1Click);
    SlotGuard::connect(cxButton3, &QPushButton::clicked, this, &TfmCoachRegist::cxButton3Click);
    SlotGuard::connect(cxButton2, &QPushButton::clicked, this, &TfmCoachRegist::cxButton2Click);
    SlotGuard::connect(btnAttach1, &QPushButton::clicked, this, &TfmCoachRegist::btnAttach1Click);
    SlotGuard::connect(cxButton4, &QPushButton::clicked, this, &TfmCoachRegist::cxButton4Click);
    SlotGuard::connect(cxButton5, &QPushButton::clicked, this, &TfmCoachRegist::cxButton5Click);
    SlotGuard::connect(cxButton6, &QPushButton::clicked, this, &TfmCoachRegist::cxButton6Click);
}

void TfmCoachRegist::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // As in the dojang window, only the first programmatic show posts the load.
    if (!event->spontaneous() && !m_loadPosted) {
        m_loadPosted = true;
        Busy::loadAfterShow(this, [this] { FormShow(); });
    }
}

void TfmCoachRegist::FormShow()
{
    // The flags are reset before the lookup, so a failed lookup leaves both attachment flags at 0.
    PICTURED = false;
    attach_val1 = 0;
    attach_val2 = 0;

    auto &search = proc("REGISTED_DIRECTOR_SEL_SEARCH");
    // The key is the session's year, name and resident number, which btnSaveClick moves after a
    // renaming save.
    search.setParam(QStringLiteral("RYEAR"), RegYear);
    search.setParam(QStringLiteral("NAME"), DirectorName);
    search.setParam(QStringLiteral("JUMIN"), DirectorJumin);
    Busy::watch(
        this,
        search.requeryAsync(this,
                            [this, &search] {
                                edtID->setText(intText(search.field(QStringLiteral("ID"))));
                                edtRegYear->setText(intText(search.field(QStringLiteral("REG_YEAR"))));
                                edtName->setText(search.fieldString(QStringLiteral("M_NAME")));
                                edtJumin->setText(search.fieldString(QStringLiteral("M_JUMIN")));
                                edtPhone->setText(search.fieldString(QStringLiteral("M_TEL")));
                                edtEmail->setText(search.fieldString(QStringLiteral("M_EMAIL")));
                                edtAddress->setText(search.fieldString(QStringLiteral("M_ADDR")));
                                edtDan->setText(intText(search.field(QStringLiteral("M_DAN"))));
                                edtDanNo->setText(search.fieldString(QStringLiteral("M_DANNO")));
                                edtJudgeGub->setText(intText(search.field(QStringLiteral("M_JUDGE"))));
                                edtJudgeNo->setText(search.fieldString(QStringLiteral("M_JUDGENO")));
                                reg_date->setText(search.fieldString(QStringLiteral("REG_DATE")));
                                edtGuid->setText(search.fieldString(QStringLiteral("GUID_NO")));
                                Approved->setText(intText(search.field(QStringLiteral("APPROVED"))));
                                // The attachment flags are kept in members and sent back unchanged
                                // by the save unless registerAttachment sets them.
                                attach_val1 = search.fieldInt(QStringLiteral("ATTACH1"));
                                attach_val2 = search.fieldInt(QStringLiteral("ATTACH2"));

                                // The card needs the approval text "1". A null flag reads "0"
                                // through intText, so the button stays off.
                                btnReportNametag->setEnabled(Approved->text() == QLatin1String("1"));

                                // Frames are emptied first, so a picture from before this load is
                                // never shown or saved as this record's.
                                for (PhotoFrame *frame : {ImageEnVect1, ImageEnVect2, ImageEnVect3})
                                    frame->loadFromBlob({});
                                m_picturesPending = true;
                                // Each load takes a new counter value. When the queued call runs,
                                // it fetches only if no later load has started since.
                                DataModule1->UniConnection1->afterCalls(this, [this, load = ++m_pictureLoad] {
                                    if (load == m_pictureLoad)
                                        SlotGuard::guarded([this] { loadPictures(); })();
                                });

                                // Assignments are read right away, keyed on the ID and year boxes
                                // just filled.
                                refreshAssignments();
                            }),
        Busy::loading(), Busy::closing(this));
}

void TfmCoachRegist::loadPictures()
{
    // Once the fetch has run for this load, later calls do nothing and pictures picked since are
    // kept.
    if (!m_picturesPending)
        return;
    auto &attach = proc("REGISTED_DIRECTOR_ATTACH_SEL");
    attach.setParam(QStringLiteral("GUID_NO"), edtGuid->text());
    attach.requery();
    // Only once read: after a failure the next action that needs the pictures tries again.
    m_picturesPending = false;
    // One row feeds all three frames: the photo, then attachment 1 and attachment 2.
    ImageEnVect1->loadFromBlob(attach.fieldBytes(QStringLiteral("A_PICTURE")));
    ImageEnVect2->loadFromBlob(attach.fieldBytes(QStringLiteral("ATTACH1")));
    ImageEnVect3->loadFromBlob(attach.fieldBytes(QStringLiteral("ATTACH2")));
}

void TfmCoachRegist::refreshAssignments()
{
    auto &sel = proc("DIRECTORS_ASSIGNSCHOOL_SEL");
    // The key is the year as typed now, not as loaded; empty or non-numeric boxes give 0.
    sel.setParam(QStringLiteral("REG_YEAR"), numberOrZero(edtRegYear));
    sel.setParam(QStringLiteral("DIR_ID"), numberOrZero(edtID));
    sel.requery();
}

void TfmCoachRegist::btnPictureClick()
{
    loadPictures(); // a late arrival must not replace the picture picked now
    // PICTURED is set only on an accepted pick; unlike the dojang window, the photo is stored only
    // by the next save.
    if (ImageEnVect1->pickFile(this))
        PICTURED = true;
}

void TfmCoachRegist::btnSaveClick()
{
    loadPictures(); // what the record says about its photo depends on it
    int year = 0;
    int dan = 0;
    // year and dan are filled only by a passing check and are used for the update and the key
    // comparison below.
    if (!checkOfficial(m_boxes, year, dan))
        return;

    auto &upd = proc("REGISTED_DIRECTOR_UPD");
    putOfficial(upd, m_boxes, year, dan);
    // This window's own inputs follow the shared ones: the loaded ID and registration date text,
    // and kind 1.
    upd.setParam(QStringLiteral("ID"), numberOrZero(edtID));
    upd.setParam(QStringLiteral("REG_DATE"), reg_date->text());
    upd.setParam(QStringLiteral("M_KIND"), 1);
    // No window reads an official's HAS_PICTURE; it tells whether the saved photo exists.
    upd.setParam(QStringLiteral("HAS_PICTURE"), ImageEnVect1->hasImage() ? 1 : 0);
    // The flags are those loaded, or 1 after registerAttachment stored that slot's image.
    upd.setParam(QStringLiteral("ATTACH1"), attach_val1);
    upd.setParam(QStringLiteral("ATTACH2"), attach_val2);
    upd.setParam(QStringLiteral("GUID_NO"), edtGuid->text());

    // Only pictures that changed travel (null keeps the stored one): a photo is hundreds of
    // kilobytes, the record a few hundred bytes.
    const QList<QPair<const char *, PhotoFrame *>> frames{
        {"A_PICTURE", ImageEnVect1}, {"ATTACH1", ImageEnVect2}, {"ATTACH2", ImageEnVect3}};
    bool anyChanged = false;
    auto &images = proc("REGISTED_DIRECTOR_ATTACH_UPD");
    // Parameters are cleared first, so a column set by an earlier save is null again unless its
    // frame changed.
    images.clearParams();
    images.setParam(QStringLiteral("A_GUID"), edtGuid->text());
    for (const auto &[column, frame] : frames) {
        if (frame->isChanged()) {
            images.setParam(QLatin1String(column), frame->toJpeg());
            anyChanged = true;
        }
    }

    // The record and its images together, so a failure leaves both as they were.
    if (!savedOrRefused(this, m_boxes, [&] {
            data::UnitOfWork work(*DataModule1->UniConnection1);
            upd.execute();
            if (anyChanged)
                images.execute();
            work.commit();
        }))
        return;
    // Frames are marked saved only after the commit succeeded.
    for (const auto &[column, frame] : frames)
        frame->markSaved();

    // The login's key changed: the session goes on with the new values (a reconnect looks the
    // record up by them), and the association approves the changed person anew.
    const QString name = edtName->text();
    const QString jumin = CleanJumin(edtJumin->text());
    // Both numbers are cleaned before comparison, so a difference in format alone does not count.
    // Same name and number with year 2024 changed to 2025 still counts as renamed.
    const bool renamed = name != DirectorName || jumin != CleanJumin(DirectorJumin) || year != RegYear;
    if (renamed) {
        DirectorName = name;
        DirectorJumin = jumin;
        RegYear = year;
        // Approval is reset on this side as well, in the session value, the hidden box and the
        // card button, to match the message below.
        DirectorApproved = 0;
        DataModule1->UniConnection1->setBinding(GlobalVars::SessionBinding());
        Approved->setText(QStringLiteral("0"));
        btnReportNametag->setEnabled(false);
        MessageService::show(
            this, QStringLiteral("자료가 정상적으로 저장 되었습니다.\n이름, 주민번호 또는 등록년도가 "
                                 "바뀌어 협회의 승인을 다시 받아야 합니다. 승인될 때까지 선수를 "
                                 "등록할 수 없습니다."));
        // Returning here keeps the plain saved message from following.
        return;
    }
    MessageService::show(this, QStringLiteral("자료가 정상적으로 저장 되었습니다."));
}

bool TfmCoachRegist::chooseSchool(int &schoolId, QString &schoolName)
{
    // The school picker runs modally on its own search connection; on cancel the outputs are left
    // untouched.
    TfmSchoolSelect dialog(SchoolSearchConnection(), this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    schoolId = dialog.selectedId();
    schoolName = dialog.selectedName();
    return true;
}

bool TfmCoachRegist::assignmentYear(int &year)
{
    // An assignment of year 0 would hide the real ones: the year is checked as the save does.
    if (edtRegYear->text().isEmpty())
        return MessageService::refuse(edtRegYear, QStringLiteral("등록년도를 입력하세요."));
    // Only the number format is checked here, not the 2000 to 2100 range the save enforces: "202a"
    // is refused, "1999" passes.
    return readNumber(edtRegYear, QStringLiteral("등록년도는 숫자로 입력하세요."), year);
}

void TfmCoachRegist::btnSchoolClick()
{
    // The year is checked before the picker opens, so a bad year does not waste a selection.
    int year = 0;
    if (!assignmentYear(year))
        return;
    int schoolId = 0;
    QString schoolName;
    if (!chooseSchool(schoolId, schoolName))
        return;
    auto &ins = proc("DIRECTORS_ASSIGNSCHOOL_INS");
    ins.setParam(QStringLiteral("DIRECTOR_ID"), numberOrZero(edtID));
    ins.setParam(QStringLiteral("SCHOOL_ID"), schoolId);
    // A new assignment always starts as position 1; the blue note tells the user to switch it
    // afterwards.
    ins.setParam(QStringLiteral("D_JIGWI"), 1);
    ins.setParam(QStringLiteral("R_YEAR"), year);
    ins.setParam(QStringLiteral("SCHOOL_NAME"), schoolName);
    ins.execute();
    refreshAssignments();
}

void TfmCoachRegist::cxButton1Click()
{
    // Nothing happens without a focused assignment row.
    if (gridSchool->focusedRow() < 0)
        return;
    int year = 0;
    if (!assignmentYear(year))
        return;
    // The row's ID and position are read before the modal picker opens.
    const int id = gridSchool->focusedValue(QStringLiteral("ID")).toInt();
    const int jigwi = gridSchool->focusedValue(QStringLiteral("D_JIGWI")).toInt();
    int schoolId = 0;
    QString schoolName;
    if (!chooseSchool(schoolId, schoolName))
        return;
    auto &upd = proc("DIRECTORS_ASSIGNSCHOOL_UPD");
    upd.setParam(QStringLiteral("ID"), id);
    upd.setParam(QStringLiteral("DIRECTOR_ID"), numberOrZero(edtID));
    upd.setParam(QStringLiteral("SCHOOL_ID"), schoolId);
    upd.setParam(QStringLiteral("D_JIGWI"), jigwi);
    // The year comes from the box, not the row, so changing the school also moves the assignment
    // to the typed year.
    upd.setParam(QStringLiteral("R_YEAR"), year);
    upd.setParam(QStringLiteral("SCHOOL_NAME"), schoolName);
    changeAssignment(upd);
}

void TfmCoachRegist::cxButton3Click()
{
    if (gridSchool->focusedRow() < 0)
        return;
    auto &upd = proc("DIRECTORS_ASSIGNSCHOOL_UPD");
    // The other fields are copied from the focused row as stored, so only the position changes.
    for (const char *field : {"ID", "DIRECTOR_ID", "SCHOOL_ID", "R_YEAR", "SCHOOL_NAME"})
        upd.setParam(QLatin1String(field), gridSchool->focusedValue(QLatin1String(field)));
    // 1 becomes 2, and any other value becomes 1: 2 gives 1, and 0 gives 1.
    upd.setParam(QStringLiteral("D_JIGWI"),
                 gridSchool->focusedValue(QStringLiteral("D_JIGWI")).toInt() == 1 ? 2 : 1);
    changeAssignment(upd);
}

void TfmCoachRegist::cxButton2Click()
{
    // The row index is remembered so focus can return to the same place after the list is reread.
    const int row = gridSchool->focusedRow();
    if (row < 0)
        return;
    // Only Ok continues; Cancel is the default, so Enter does not delete.
    if (MessageService::ask(
            this, QStringLiteral("자료삭제"),
            QStringLiteral("자료를 삭제합니다. 삭제한 후에는 되돌릴 수 없습니다.\n그래도 삭제할까요?"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    auto &del = proc("DIRECTORS_ASSIGNSCHOOL_DEL");
    del.setParam(QStringLiteral("ID"), gridSchool->focusedValue(QStringLiteral("ID")));
    changeAssignment(del);
    // The same index is focused after the refresh, so the row that followed the deleted one takes
    // its place.
    gridSchool->focusRow(row);
}

void TfmCoachRegist::changeAssignment(data::StoredProc &change)
{
    // Removed meanwhile (the same official on another PC): said, and what is there now is shown.
    MessageService::changeUnlessRemoved(
        this, [&change] { change.execute(); }, [] {});
    // The list is reread whether or not the row still existed, as long as changeUnlessRemoved
    // returns.
    refreshAssignments();
}

void TfmCoachRegist::registerAttachment(PhotoFrame *frame, int slot)
{
    // The pending fetch runs before the picker, so it cannot overwrite the image about to be
    // picked.
    loadPictures();
    // Key values are read before the modal picker opens.
    const QString guid = edtGuid->text();
    const int id = numberOrZero(edtID);
    if (!frame->pickFile(this))
        return;
    // The same name, "ATTACH1" or "ATTACH2", serves as the image parameter and as the flag
    // parameter.
    const QString blob = QStringLiteral("ATTACH%1").arg(slot);
    // Any slot other than 1 uses the second slot's procedures.
    auto &image = proc(slot == 1 ? "REGISTED_DIRECTOR_ATTACH_UPD1" : "REGISTED_DIRECTOR_ATTACH_UPD2");
    image.setParam(QStringLiteral("A_GUID"), guid);
    image.setParam(blob, frame->toJpeg());
    auto &flag = proc(slot == 1 ? "REGISTED_DIRECTOR_UPDATTACH1" : "REGISTED_DIRECTOR_UPDATTACH2");
    flag.setParam(QStringLiteral("ID"), id);
    flag.setParam(blob, 1);
    {
        // The image and its flag together: a flag never claims an image that was not stored.
        data::UnitOfWork work(*DataModule1->UniConnection1);
        image.execute();
        flag.execute();
        work.commit();
    }
    // After the commit the frame is marked saved and the slot's flag set, so the next save sends 1
    // rather than the loaded value.
    frame->markSaved();
    (slot == 1 ? attach_val1 : attach_val2) = 1;
}

void TfmCoachRegist::btnAttach1Click()
{
    registerAttachment(ImageEnVect2, 1);
}

void TfmCoachRegist::cxButton4Click()
{
    registerAttachment(ImageEnVect3, 2);
}

void TfmCoachRegist::viewAttachment(const PhotoFrame *frame)
{
    // Runs the pending fetch, so a frame never loaded still shows the stored image.
    loadPictures();
    // An attachment is stored the moment it is registered, so the frame holds what the server
    // has: shown without fetching every image again.
    TfmRequestEdit2 viewer(this);
    // The viewer gets the frame's current image as JPEG.
    viewer.loadImage(frame->toJpeg());
    viewer.exec();
}

void TfmCoachRegist::cxButton5Click()
{
    viewAttachment(ImageEnVect2);
}

void TfmCoachRegist::cxButton6Click()
{
    viewAttachment(ImageEnVect3);
}

bool TfmCoachRegist::nameTagData(NameTagData &out)
{
    loadPictures();
    // Without any assignment row there is no school to print: message and false.
    if (gridSchool->rowCount() == 0) {
        MessageService::show(this, QStringLiteral("소속학교(단체) 정보가 없습니다."));
        return false;
    }
    // Name and year come from the loaded record, not the boxes, so unsaved edits never reach the
    // card.
    const auto &record = proc("REGISTED_DIRECTOR_SEL_SEARCH");
    // A lookup that found nothing gives year 0 and an empty name.
    out.reg_year = record.recordCount() > 0 ? record.fieldInt(QStringLiteral("REG_YEAR")) : 0;
    out.d_name = record.recordCount() > 0 ? record.fieldString(QStringLiteral("M_NAME")) : QString();
    // The position and school are those of the focused assignment row.
    out.d_jigwi = JigwiText(gridSchool->focusedValue(QStringLiteral("D_JIGWI")).toInt());
    out.d_school = gridSchool->focusedValue(QStringLiteral("SCHOOL_NAME")).toString();
    // The photo is taken from the frame as it is, including a pick not yet saved.
    out.d_picture = ImageEnVect1->toJpeg();
    out = FittedNameTag(out);
    return true;
}

void TfmCoachRegist::btnReportNametagClick()
{
    NameTagData row;
    // The card is shown only when a row was built; a missing assignment has been reported already.
    if (nameTagData(row))
        ShowNameTag(this, row, CardKind::Official);
}
