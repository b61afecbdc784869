#include "desk/UfmDeskOfficials.h"

#include "officials/UfmRequestEdit2.h"
#include "widgets/MessageService.h"
#include "widgets/PhotoFrame.h"
#include "widgets/ResultGrid.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

QLabel *caption(const char *text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(S(text), parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

TfmDeskOfficials::TfmDeskOfficials(data::Connection *connection, QWidget *parent)
    : TDeskWindow(connection, parent)
{
    setObjectName(S("fmDeskOfficials"));
    setWindowTitle(S("임원 승인"));
    DESK_OFFICIAL_SEL = proc("DESK_OFFICIAL_SEL");
    DESK_SCHOOL_SEL = proc("DESK_SCHOOL_SEL");
    DESK_OFFICIAL_ATTACH_SEL = proc("DESK_OFFICIAL_ATTACH_SEL");
    DESK_OFFICIAL_APPROVE = proc("DESK_OFFICIAL_APPROVE");
    DESK_LOGIN_UNLOCK = proc("DESK_LOGIN_UNLOCK");

    edtYear = new QSpinBox(this);
    edtYear->setObjectName(S("edtYear"));
    edtYear->setRange(2000, 2100);
    edtYear->setValue(QDate::currentDate().year());
    edtYear->setAccessibleName(S("등록년도"));
    cbApproval = new QComboBox(this);
    cbApproval->setObjectName(S("cbApproval"));
    cbApproval->addItem(S("전체"), -1);
    cbApproval->addItem(S("미승인"), 0);
    cbApproval->addItem(S("승인"), 1);
    cbApproval->setAccessibleName(S("승인 여부"));
    cbSchool = new QComboBox(this);
    cbSchool->setObjectName(S("cbSchool"));
    cbSchool->setAccessibleName(S("소속학교"));
    cbSchool->setMinimumContentsLength(16);
    btnSearch = new QPushButton(S("조회"), this);
    btnSearch->setObjectName(S("btnSearch"));
    auto *filters = new QHBoxLayout;
    filters->addWidget(caption("등록년도", edtYear, this));
    filters->addWidget(edtYear);
    filters->addWidget(caption("승인", cbApproval, this));
    filters->addWidget(cbApproval);
    filters->addWidget(caption("소속학교", cbSchool, this));
    filters->addWidget(cbSchool, 1);
    filters->addWidget(btnSearch);

    gridOfficial = new ResultGrid(this);
    gridOfficial->setObjectName(S("gridOfficial"));
    gridOfficial->setAccessibleName(S("임원 목록"));
    gridOfficial->setup(
        source(DESK_OFFICIAL_SEL),
        {
            {.name = S("gridOfficialColumn1"),
             .caption = S("번호"),
             .display = GridDisplay::RowNumber,
             .width = 40,
             .align = Qt::AlignCenter,
             .sortable = false},
            {.name = S("gridOfficialM_NAME"), .caption = S("성명"), .field = S("M_NAME"), .width = 90},
            {.name = S("gridOfficialM_JUMIN"), .caption = S("주민번호"), .field = S("M_JUMIN"), .width = 120},
            {.name = S("gridOfficialSCHOOLS"),
             .caption = S("소속학교(단체)"),
             .field = S("SCHOOLS"),
             .width = 200},
            {.name = S("gridOfficialM_TEL"), .caption = S("전화"), .field = S("M_TEL"), .width = 110},
            {.name = S("gridOfficialREG_DATE"), .caption = S("등록일"), .field = S("REG_DATE"), .width = 90},
            {.name = S("gridOfficialAPPROVED"),
             .caption = S("승인"),
             .field = S("APPROVED"),
             .display = GridDisplay::ValueIcon,
             .width = 50,
             .align = Qt::AlignCenter,
             .texts = approvalTexts(),
             .icons = approvalIcons()},
            {.name = S("gridOfficialLOCKED"),
             .caption = S("로그인"),
             .field = S("LOCKED"),
             .display = GridDisplay::ValueText,
             .width = 70,
             .texts = {{0, S("정상")}, {1, S("잠김")}}},
            {.name = S("gridOfficialID"), .field = S("ID"), .visible = false},
        });

    // The record of the focused official.
    auto *record = new QGroupBox(S("임원정보"), this);
    imgPhoto = new PhotoFrame(record);
    imgPhoto->setObjectName(S("imgPhoto"));
    imgPhoto->setAccessibleName(S("사진"));
    lblRecord = new QLabel(record);
    lblRecord->setObjectName(S("lblRecord"));
    lblRecord->setWordWrap(true);
    lblRecord->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblRecord->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    btnAttach1 = new QPushButton(S("사범자격증 보기"), record);
    btnAttach1->setObjectName(S("btnAttach1"));
    btnAttach2 = new QPushButton(S("강습회수료증 보기"), record);
    btnAttach2->setObjectName(S("btnAttach2"));
    btnApprove = new QPushButton(S("승인"), record);
    btnApprove->setObjectName(S("btnApprove"));
    btnRevoke = new QPushButton(S("승인취소"), record);
    btnRevoke->setObjectName(S("btnRevoke"));
    btnUnlock = new QPushButton(S("로그인 잠금 해제"), record);
    btnUnlock->setObjectName(S("btnUnlock"));
    auto *recordLayout = new QVBoxLayout(record);
    recordLayout->addWidget(imgPhoto, 0, Qt::AlignHCenter);
    recordLayout->addWidget(lblRecord, 1);
    for (QPushButton *b : {btnAttach1, btnAttach2, btnApprove, btnRevoke, btnUnlock})
        recordLayout->addWidget(b);

    auto *body = new QHBoxLayout;
    body->addWidget(gridOfficial, 1);
    record->setFixedWidth(300);
    body->addWidget(record);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(body, 1);

    connect(btnSearch, &QPushButton::clicked, this, &TfmDeskOfficials::btnSearchClick);
    connect(edtYear, &QSpinBox::editingFinished, this, &TfmDeskOfficials::edtYearChanged);
    connect(cbApproval, &QComboBox::activated, this, &TfmDeskOfficials::btnSearchClick);
    connect(cbSchool, &QComboBox::activated, this, &TfmDeskOfficials::btnSearchClick);
    connect(gridOfficial, &ResultGrid::focusedRowChanged, this,
            &TfmDeskOfficials::gridOfficialFocusedRecordChanged);
    connect(btnAttach1, &QPushButton::clicked, this, [this] { viewAttachment("ATTACH1"); });
    connect(btnAttach2, &QPushButton::clicked, this, [this] { viewAttachment("ATTACH2"); });
    connect(btnApprove, &QPushButton::clicked, this, &TfmDeskOfficials::btnApproveClick);
    connect(btnRevoke, &QPushButton::clicked, this, &TfmDeskOfficials::btnRevokeClick);
    connect(btnUnlock, &QPushButton::clicked, this, &TfmDeskOfficials::btnUnlockClick);
    gridOfficialFocusedRecordChanged();
}

void TfmDeskOfficials::FormShow()
{
    loadSchools();
    btnSearchClick();
}

void TfmDeskOfficials::loadSchools()
{
    const int current = cbSchool->currentData().toInt();
    DESK_SCHOOL_SEL->setParam(S("R_YEAR"), edtYear->value());
    Requery(*DESK_SCHOOL_SEL);
    cbSchool->clear();
    cbSchool->addItem(S("전체"), 0);
    for (int r = 0; r < DESK_SCHOOL_SEL->recordCount(); ++r)
        cbSchool->addItem(DESK_SCHOOL_SEL->value(r, S("S_NAME")).toString(),
                          DESK_SCHOOL_SEL->value(r, S("ID")));
    cbSchool->setCurrentIndex(std::max(0, cbSchool->findData(current)));
}

void TfmDeskOfficials::edtYearChanged()
{
    if (DESK_SCHOOL_SEL->isOpen() && DESK_SCHOOL_SEL->param(S("R_YEAR")).toInt() == edtYear->value())
        return;
    loadSchools();
    btnSearchClick();
}

void TfmDeskOfficials::btnSearchClick()
{
    DESK_OFFICIAL_SEL->setParam(S("R_YEAR"), edtYear->value());
    DESK_OFFICIAL_SEL->setParam(S("APPROVAL"), cbApproval->currentData());
    DESK_OFFICIAL_SEL->setParam(S("SCHOOL_ID"), cbSchool->currentData().toInt());
    Requery(*DESK_OFFICIAL_SEL);
    gridOfficialFocusedRecordChanged();
}

void TfmDeskOfficials::gridOfficialFocusedRecordChanged()
{
    const bool any = gridOfficial->rowCount() > 0;
    for (QPushButton *b : {btnAttach1, btnAttach2, btnApprove, btnRevoke, btnUnlock})
        b->setEnabled(any);
    if (!any) {
        lblRecord->clear();
        imgPhoto->Blank();
        return;
    }
    auto value = [this](const char *field) { return gridOfficial->focusedValue(S(field)); };
    const bool approved = value("APPROVED").toInt() == 1;
    btnApprove->setEnabled(!approved);
    btnRevoke->setEnabled(approved);
    btnUnlock->setEnabled(value("LOCKED").toInt() == 1);
    btnAttach1->setEnabled(value("ATTACH1").toInt() == 1);
    btnAttach2->setEnabled(value("ATTACH2").toInt() == 1);
    QStringList lines;
    lines << S("성명: %1").arg(value("M_NAME").toString())
          << S("등록년도: %1 (%2 등록)").arg(value("REG_YEAR").toString(), value("REG_DATE").toString())
          << S("주민번호: %1").arg(value("M_JUMIN").toString())
          << S("전화: %1").arg(value("M_TEL").toString())
          << S("전자우편: %1").arg(value("M_EMAIL").toString())
          << S("주소: %1").arg(value("M_ADDR").toString())
          << S("단: %1 (%2)").arg(value("M_DAN").toString(), value("M_DANNO").toString())
          << S("심판: %1 (%2)").arg(value("M_JUDGE").toString(), value("M_JUDGENO").toString())
          << S("소속: %1").arg(value("SCHOOLS").toString())
          << S("상태: %1%2")
                 .arg(approved ? S("승인") : S("미승인"),
                      value("LOCKED").toInt() == 1 ? S(", 로그인 잠김") : QString());
    lblRecord->setText(lines.join(QLatin1Char('\n')));
    DESK_OFFICIAL_ATTACH_SEL->setParam(S("ID"), value("ID"));
    Requery(*DESK_OFFICIAL_ATTACH_SEL);
    imgPhoto->loadFromBlob(DESK_OFFICIAL_ATTACH_SEL->recordCount() > 0
                               ? DESK_OFFICIAL_ATTACH_SEL->fieldBytes(S("A_PICTURE"))
                               : QByteArray());
}

void TfmDeskOfficials::viewAttachment(const char *column)
{
    if (gridOfficial->rowCount() == 0)
        return;
    TfmRequestEdit2 viewer(this);
    viewer.loadImage(DESK_OFFICIAL_ATTACH_SEL->recordCount() > 0
                         ? DESK_OFFICIAL_ATTACH_SEL->fieldBytes(QLatin1String(column))
                         : QByteArray());
    viewer.exec();
}

void TfmDeskOfficials::setApproval(int approved)
{
    if (gridOfficial->rowCount() == 0)
        return;
    const QVariant id = gridOfficial->focusedValue(S("ID"));
    DESK_OFFICIAL_APPROVE->setParam(S("ID"), id);
    DESK_OFFICIAL_APPROVE->setParam(S("APPROVED"), approved);
    DESK_OFFICIAL_APPROVE->execute();
    DESK_OFFICIAL_SEL->refresh();
    gridOfficial->locate(S("ID"), id);
    gridOfficialFocusedRecordChanged();
}

void TfmDeskOfficials::btnApproveClick()
{
    setApproval(1);
}

void TfmDeskOfficials::btnRevokeClick()
{
    if (gridOfficial->rowCount() == 0)
        return;
    const QString name = gridOfficial->focusedValue(S("M_NAME")).toString();
    if (MessageService::ask(this, S("승인취소"),
                            S("%1 임원의 승인을 취소합니다. 이 임원은 겨루기 선수를 더 접수할 수 없습니다.\n"
                              "그래도 취소할까요?")
                                .arg(name),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    setApproval(0);
}

void TfmDeskOfficials::btnUnlockClick()
{
    if (gridOfficial->rowCount() == 0)
        return;
    const QVariant id = gridOfficial->focusedValue(S("ID"));
    const QString name = gridOfficial->focusedValue(S("M_NAME")).toString();
    DESK_LOGIN_UNLOCK->setParam(S("LOGIN_KIND"), S("D"));
    DESK_LOGIN_UNLOCK->setParam(S("LOGIN_NAME"), name);
    DESK_LOGIN_UNLOCK->execute();
    DESK_OFFICIAL_SEL->refresh();
    gridOfficial->locate(S("ID"), id);
    gridOfficialFocusedRecordChanged();
    MessageService::show(
        this, S("%1 임원의 로그인 잠금을 해제했습니다. 지금부터 다시 로그인할 수 있습니다.").arg(name));
}
