/*
 * Builds and runs the sign-up dialog for a new official. The constructor lays out the year, member
 * kind, shared record rows and photo, and binds three stored procedures to the connection it is
 * given. Showing the dialog fills in the current year. Save checks the boxes through the shared
 * form helpers and refuses a name and resident number already registered for that year. It then
 * writes the record and an attachment row holding only the photo in one unit of work, copies the
 * year, name and number into the global session values and closes with accept.
 */
#include "officials/UfmLoginUserEdit.h"

#include "app/GlobalVars.h"
#include "app/qarnApp.h"
#include "common/EntryKey.h"
#include "data/Connection.h"
#include "data/StoredProc.h"
#include "officials/OfficialForm.h"
#include "widgets/MessageService.h"
#include "widgets/PhotoFrame.h"
#include "widgets/SlotGuard.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace GlobalVars;

using namespace OfficialForm;

TfmLoginUserEdit::TfmLoginUserEdit(data::Connection *connection, QWidget *parent)
    : QDialog(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("fmLoginUserEdit"));
    setWindowTitle(QStringLiteral("임원 등록/수정"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // All three procedures run on the connection the caller passed in, not on any other
    // connection.
    REGISTED_DIRECTOR_EXEISTS =
        new data::StoredProc(connection, QStringLiteral("REGISTED_DIRECTOR_EXEISTS"), this);
    REGISTED_DIRECTOR_INS = new data::StoredProc(connection, QStringLiteral("REGISTED_DIRECTOR_INS"), this);
    REGISTED_DIRECTOR_ATTACH_INS =
        new data::StoredProc(connection, QStringLiteral("REGISTED_DIRECTOR_ATTACH_INS"), this);

    auto *group = new QGroupBox(QStringLiteral("임원등록정보"), this);
    auto *grid = new QGridLayout(group);
    int row = 0;

    edtRegYear = addYearRow(grid, row, group);

    mKind1 = new QRadioButton(QStringLiteral("정회원"), group);
    mKind1->setObjectName(QStringLiteral("mKind1"));
    mKind1->setChecked(true);
    mKind2 = new QRadioButton(QStringLiteral("준회원"), group);
    mKind2->setObjectName(QStringLiteral("mKind2"));
    // 준회원 is disabled and never enabled in this dialog, so 정회원 stays checked and the M_KIND
    // written on save is 1.
    mKind2->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("회원구분"), group), row, 0);
    {
        auto *h = new QHBoxLayout;
        h->addWidget(mKind1);
        h->addWidget(mKind2);
        h->addStretch();
        grid->addLayout(h, row++, 1, 1, 3);
    }

    // The shared helper builds the record's rows and is given the insert procedure's name. The
    // boxes it returns are kept in members so the save can read them.
    const RecordRows rows = addRecordRows(grid, row, group, "REGISTED_DIRECTOR_INS", true);
    edtName = rows.name;
    edtJumin = rows.jumin;
    edtPhone = rows.phone;
    edtEmail = rows.email;
    edtAddress = rows.address;
    edtDan = rows.dan;
    edtDanNo = rows.danNo;
    edtJudgeGub = rows.judgeGub;
    edtJudgeNo = rows.judgeNo;

    auto *photoGroup = new QGroupBox(QStringLiteral("사진"), group);
    auto *photoLayout = new QVBoxLayout(photoGroup);
    ImageEnVect1 = new PhotoFrame(photoGroup);
    ImageEnVect1->setObjectName(QStringLiteral("ImageEnVect1"));
    ImageEnVect1->setAccessibleName(QStringLiteral("사진"));
    ImageEnVect1->setFixedSize(140, 151);
    btnPicture = new QPushButton(QStringLiteral("사진선택..."), photoGroup);
    btnPicture->setObjectName(QStringLiteral("btnPicture"));
    btnPicture->setAutoDefault(false);
    photoLayout->addWidget(ImageEnVect1, 0, Qt::AlignHCenter);
    photoLayout->addWidget(btnPicture);
    // The photo group spans every row added so far, because row has counted them, and it sits in
    // column 4 beside the record.
    grid->addWidget(photoGroup, 0, 4, row, 1, Qt::AlignTop);

    // Approved is hidden and fixed at "0", but it is part of m_boxes, so it goes through the same
    // check and write as the visible boxes.
    Approved = lineEdit("Approved", this);
    Approved->setText(QStringLiteral("0"));
    Approved->hide();

    auto *noteLabel =
        note(QStringLiteral("임원의 기본정보를 등록한 후 임원등록정보에서 소속학교와 직책등을 \n"
                            "추가로 등록하세요."),
             "red", this);

    btnSave = new QPushButton(QStringLiteral(" 등록"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("종료"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(noteLabel, 1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // This is aggregate initialization, so the order must follow the members of OfficialBoxes.
    m_boxes = {edtRegYear, edtName,  edtJumin,    edtPhone,   edtEmail, edtAddress,
               edtDan,     edtDanNo, edtJudgeGub, edtJudgeNo, Approved};

    SlotGuard::connect(btnSave, &QPushButton::clicked, this, &TfmLoginUserEdit::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    SlotGuard::connect(btnPicture, &QPushButton::clicked, this, &TfmLoginUserEdit::btnPictureClick);
}

TfmLoginUserEdit::~TfmLoginUserEdit() = default;

void TfmLoginUserEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show caused by the program runs FormShow. A spontaneous one from the window system
    // does not reset the year.
    if (!event->spontaneous())
        FormShow();
}

void TfmLoginUserEdit::FormShow()
{
    // The manager is created on the first show only, with the dialog as its parent.
    if (!appmgr)
        appmgr = new TAppManager(true, true, this);
    edtRegYear->setText(QString::number(QDate::currentDate().year()));
}

void TfmLoginUserEdit::btnSaveClick()
{
    int year = 0;
    int dan = 0;
    // checkOfficial turns the year and dan into numbers. When it returns false, the method returns
    // before any database call.
    if (!checkOfficial(m_boxes, year, dan))
        return;

    REGISTED_DIRECTOR_EXEISTS->setParam(QStringLiteral("R_YEAR"), year);
    REGISTED_DIRECTOR_EXEISTS->setParam(QStringLiteral("U_NAME"), edtName->text());
    REGISTED_DIRECTOR_EXEISTS->setParam(QStringLiteral("U_JUMIN"), edtJumin->text());
    // Any row returned means a duplicate, for example the same person signing up twice for one
    // year with the same name and resident number.
    REGISTED_DIRECTOR_EXEISTS->requery();
    if (REGISTED_DIRECTOR_EXEISTS->recordCount() > 0) {
        MessageService::show(this, QStringLiteral("동일한 임원이 이미 등록되어 있습니다."));
        return;
    }

    // The guid is set on both rows here, but inside the transaction the attachment's A_GUID is
    // read back from the insert after it runs. That way both rows share whatever GUID_NO the
    // insert ends with.
    const QString guid = EntryGuid();
    auto &ins = *REGISTED_DIRECTOR_INS;
    putOfficial(ins, m_boxes, year, dan);
    ins.setParam(QStringLiteral("REG_DATE"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    ins.setParam(QStringLiteral("M_KIND"), mKind2->isChecked() ? 2 : 1);
    ins.setParam(QStringLiteral("HAS_PICTURE"), PICTURED ? 1 : 0);
    // A new sign-up starts with all four attachment flags at 0 and, below, all four blobs empty;
    // only the photo is stored.
    for (const char *flag : {"ATTACH1", "ATTACH2", "ATTACH3", "ATTACH4"})
        ins.setParam(QLatin1String(flag), 0);
    ins.setParam(QStringLiteral("GUID_NO"), guid);

    auto &attach = *REGISTED_DIRECTOR_ATTACH_INS;
    attach.setParam(QStringLiteral("A_GUID"), guid);
    attach.setParam(QStringLiteral("A_PICTURE"), ImageEnVect1->toJpeg());
    for (const char *blob : {"ATTACH1", "ATTACH2", "ATTACH3", "ATTACH4"})
        attach.setParam(QLatin1String(blob), QByteArray());

    // Record and attachment row together: a half-made sign-up could never be repeated.
    if (!savedOrRefused(this, m_boxes, [&] {
            // commit is reached only after both the record insert and the attachment insert have
            // run.
            data::UnitOfWork work(*m_connection);
            ins.executeWithFreshKey(QStringLiteral("GUID_NO"));
            attach.setParam(QStringLiteral("A_GUID"), ins.param(QStringLiteral("GUID_NO")));
            attach.execute();
            work.commit();
        }))
        return;

    // The session values change only after savedOrRefused reports success, so a refused save
    // leaves them as they were.
    RegYear = year;
    DirectorName = edtName->text();
    DirectorJumin = edtJumin->text();

    MessageService::show(this, QStringLiteral("자료가 정상적으로 등록 되었습니다."));
    accept();
}

void TfmLoginUserEdit::btnPictureClick()
{
    // PICTURED becomes true only when a file is actually picked. Cancelling keeps the earlier
    // value, and nothing here sets it back to false.
    if (ImageEnVect1->pickFile(this))
        PICTURED = true;
}
