/*
 * Lists the officials registered for one year, filtered by approval state and school, and shows
 * the focused official's details, photo and attachment buttons. Approving, revoking and unlocking
 * a login each run a stored procedure, then refresh the list, move the focus back to the same ID
 * and redraw the details. The attachment query is run again each time the focus changes, and the
 * attachment viewer reads from the rows it left behind. FormShow loads the school list before the
 * first search, so the school filter is valid by then.
 */
#include "desk/UfmDeskOfficials.h"

#include "officials/UfmRequestEdit2.h"
#include "widgets/MessageService.h"
#include "widgets/PhotoFrame.h"
#include "widgets/ResultGrid.h"
#include "widgets/SlotGuard.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The buddy link lets a mnemonic or a click on the label move focus to its field.
QLabel *caption(const char *text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

TfmDeskOfficials::TfmDeskOfficials(data::Connection *connection, QWidget *parent)
    : TDeskWindow(connection, parent)
{
    setObjectName(QStringLiteral("fmDeskOfficials"));
    setWindowTitle(QStringLiteral("임원 승인"));
    DESK_OFFICIAL_SEL = proc("DESK_OFFICIAL_SEL");
    DESK_SCHOOL_SEL = proc("DESK_SCHOOL_SEL");
    DESK_OFFICIAL_ATTACH_SEL = proc("DESK_OFFICIAL_ATTACH_SEL");
    DESK_OFFICIAL_APPROVE = proc("DESK_OFFICIAL_APPROVE");
    DESK_LOGIN_UNLOCK = proc("DESK_LOGIN_UNLOCK");

    edtYear = new QSpinBox(this);
    edtYear->setObjectName(QStringLiteral("edtYear"));
    // The year spin box takes 2000 to 2100 and starts at the current year.
    edtYear->setRange(2000, 2100);
    edtYear->setValue(QDate::currentDate().year());
    edtYear->setAccessibleName(QStringLiteral("등록년도"));
    cbApproval = new QComboBox(this);
    cbApproval->setObjectName(QStringLiteral("cbApproval"));
    // The item data goes straight into the APPROVAL parameter: -1 for all, 0 for not approved, 1
    // for approved.
    cbApproval->addItem(QStringLiteral("전체"), -1);
    cbApproval->addItem(QStringLiteral("미승인"), 0);
    cbApproval->addItem(QStringLiteral("승인"), 1);
    cbApproval->setAccessibleName(QStringLiteral("승인 여부"));
    cbSchool = new QComboBox(this);
    cbSchool->setObjectName(QStringLiteral("cbSchool"));
    cbSchool->setAccessibleName(QStringLiteral("소속학교"));
    cbSchool->setMinimumContentsLength(16);
    btnSearch = new QPushButton(QStringLiteral("조회"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    auto *filters = new QHBoxLayout;
    filters->addWidget(caption("등록년도", edtYear, this));
    filters->addWidget(edtYear);
    filters->addWidget(caption("승인", cbApproval, this));
    filters->addWidget(cbApproval);
    filters->addWidget(caption("소속학교", cbSchool, this));
    filters->addWidget(cbSchool, 1);
    filters->addWidget(btnSearch);

    gridOfficial = new ResultGrid(this);
    gridOfficial->setObjectName(QStringLiteral("gridOfficial"));
    gridOfficial->setAccessibleName(QStringLiteral("임원 목록"));
    // The number column shows row positions, so sorting on it is off; the ID column is hidden but
    // is what locate() uses to find a row again after a refresh.
    gridOfficial->setup(
        source(DESK_OFFICIAL_SEL),
        {
            {.name = QStringLiteral("gridOfficialColumn1"),
             .caption = QStringLiteral("번호"),
             .display = GridDisplay::RowNumber,
             .width = 40,
             .align = Qt::AlignCenter,
             .sortable = false},
            {.name = QStringLiteral("gridOfficialM_NAME"),
             .caption = QStringLiteral("성명"),
             .field = QStringLiteral("M_NAME"),
             .width = 90},
            {.name = QStringLiteral("gridOfficialM_JUMIN"),
             .caption = QStringLiteral("주민번호"),
             .field = QStringLiteral("M_JUMIN"),
             .width = 120},
            {.name = QStringLiteral("gridOfficialSCHOOLS"),
             .caption = QStringLiteral("소속학교(단체)"),
             .field = QStringLiteral("SCHOOLS"),
             .width = 200},
            {.name = QStringLiteral("gridOfficialM_TEL"),
             .caption = QStringLiteral("전화"),
             .field = QStringLiteral("M_TEL"),
             .width = 110},
            {.name = QStringLiteral("gridOfficialREG_DATE"),
             .caption = QStringLiteral("등록일"),
             .field = QStringLiteral("REG_DATE"),
             .width = 90},
            {.name = QStringLiteral("gridOfficialAPPROVED"),
             .caption = QStringLiteral("승인"),
             .field = QStringLiteral("APPROVED"),
             .display = GridDisplay::ValueIcon,
             .width = 50,
             .align = Qt::AlignCenter,
             .texts = approvalTexts(),
             .icons = approvalIcons()},
            {.name = QStringLiteral("gridOfficialLOCKED"),
             .caption = QStringLiteral("로그인"),
             .field = QStringLiteral("LOCKED"),
             .display = GridDisplay::ValueText,
             .width = 70,
             .texts = {{0, QStringLiteral("정상")}, {1, QStringLiteral("잠김")}}},
            {.name = QStringLiteral("gridOfficialID"), .field = QStringLiteral("ID"), .visible = false},
        });

    // The record of the focused official.
    auto *record = new QGroupBox(QStringLiteral("임원정보"), this);
    imgPhoto = new PhotoFrame(record);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setAccessibleName(QStringLiteral("사진"));
    lblRecord = new QLabel(record);
    lblRecord->setObjectName(QStringLiteral("lblRecord"));
    lblRecord->setWordWrap(true);
    // The details can be selected with the mouse, so they can be copied, but not edited.
    lblRecord->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblRecord->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    btnAttach1 = new QPushButton(QStringLiteral("사범자격증 보기"), record);
    btnAttach1->setObjectName(QStringLiteral("btnAttach1"));
    btnAttach2 = new QPushButton(QStringLiteral("강습회수료증 보기"), record);
    btnAttach2->setObjectName(QStringLiteral("btnAttach2"));
    btnApprove = new QPushButton(QStringLiteral("승인"), record);
    btnApprove->setObjectName(QStringLiteral("btnApprove"));
    btnRevoke = new QPushButton(QStringLiteral("승인취소"), record);
    btnRevoke->setObjectName(QStringLiteral("btnRevoke"));
    btnUnlock = new QPushButton(QStringLiteral("로그인 잠금 해제"), record);
    btnUnlock->setObjectName(QStringLiteral("btnUnlock"));
    auto *recordLayout = new QVBoxLayout(record);
    recordLayout->addWidget(imgPhoto, 0, Qt::AlignHCenter);
    recordLayout->addWidget(lblRecord, 1);
    for (QPushButton *b : {btnAttach1, btnAttach2, btnApprove, btnRevoke, btnUnlock})
        recordLayout->addWidget(b);

    auto *body = new QHBoxLayout;
    body->addWidget(gridOfficial, 1);
    // The details panel stays 300 pixels wide, and all extra width goes to the grid.
    record->setFixedWidth(300);
    body->addWidget(record);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(body, 1);

    SlotGuard::connect(btnSearch, &QPushButton::clicked, this, &TfmDeskOfficials::btnSearchClick);
    // editingFinished also fires when the box just loses focus without a change; edtYearChanged
    // checks for that case.
    SlotGuard::connect(edtYear, &QSpinBox::editingFinished, this, &TfmDeskOfficials::edtYearChanged);
    // activated fires only when the user picks an item, so the clear() and addItem() calls in
    // loadSchools do not start a search.
    SlotGuard::connect(cbApproval, &QComboBox::activated, this, &TfmDeskOfficials::btnSearchClick);
    SlotGuard::connect(cbSchool, &QComboBox::activated, this, &TfmDeskOfficials::btnSearchClick);
    SlotGuard::connect(gridOfficial, &ResultGrid::focusedRowChanged, this,
                       &TfmDeskOfficials::gridOfficialFocusedRecordChanged);
    SlotGuard::connect(btnAttach1, &QPushButton::clicked, this, [this] { viewAttachment("ATTACH1"); });
    SlotGuard::connect(btnAttach2, &QPushButton::clicked, this, [this] { viewAttachment("ATTACH2"); });
    SlotGuard::connect(btnApprove, &QPushButton::clicked, this, &TfmDeskOfficials::btnApproveClick);
    SlotGuard::connect(btnRevoke, &QPushButton::clicked, this, &TfmDeskOfficials::btnRevokeClick);
    SlotGuard::connect(btnUnlock, &QPushButton::clicked, this, &TfmDeskOfficials::btnUnlockClick);
    // At this point the grid has no rows, so this call disables every button and blanks the
    // details.
    gridOfficialFocusedRecordChanged();
}

void TfmDeskOfficials::FormShow()
{
    // The schools come first because btnSearchClick reads the school filter.
    loadSchools();
    btnSearchClick();
}

void TfmDeskOfficials::loadSchools()
{
    // The selected school is remembered by ID, so a reload keeps it when the new year still has
    // that school.
    const int current = cbSchool->currentData().toInt();
    DESK_SCHOOL_SEL->setParam(QStringLiteral("R_YEAR"), edtYear->value());
    Requery(*DESK_SCHOOL_SEL);
    cbSchool->clear();
    // The 전체 item carries 0, and that value becomes SCHOOL_ID when no school is picked.
    cbSchool->addItem(QStringLiteral("전체"), 0);
    for (int r = 0; r < DESK_SCHOOL_SEL->recordCount(); ++r)
        cbSchool->addItem(DESK_SCHOOL_SEL->value(r, QStringLiteral("S_NAME")).toString(),
                          DESK_SCHOOL_SEL->value(r, QStringLiteral("ID")));
    // If the remembered ID is missing (say ID 12 has no row for the new year), findData gives -1
    // and max selects 전체.
    cbSchool->setCurrentIndex(std::max(0, cbSchool->findData(current)));
}

void TfmDeskOfficials::edtYearChanged()
{
    // This skips the reload when the school list is already loaded for the shown year, for example
    // when the spin box loses focus without a change.
    if (DESK_SCHOOL_SEL->isOpen() &&
        DESK_SCHOOL_SEL->param(QStringLiteral("R_YEAR")).toInt() == edtYear->value())
        return;
    loadSchools();
    btnSearchClick();
}

void TfmDeskOfficials::btnSearchClick()
{
    DESK_OFFICIAL_SEL->setParam(QStringLiteral("R_YEAR"), edtYear->value());
    DESK_OFFICIAL_SEL->setParam(QStringLiteral("APPROVAL"), cbApproval->currentData());
    DESK_OFFICIAL_SEL->setParam(QStringLiteral("SCHOOL_ID"), cbSchool->currentData().toInt());
    Requery(*DESK_OFFICIAL_SEL);
    // The details are redrawn directly, since a requery may keep the focused row index and send no
    // focus-change signal.
    gridOfficialFocusedRecordChanged();
}

void TfmDeskOfficials::gridOfficialFocusedRecordChanged()
{
    // Without rows, all five buttons are disabled and the details and photo are cleared.
    const bool any = gridOfficial->rowCount() > 0;
    for (QPushButton *b : {btnAttach1, btnAttach2, btnApprove, btnRevoke, btnUnlock})
        b->setEnabled(any);
    if (!any) {
        lblRecord->clear();
        imgPhoto->Blank();
        return;
    }
    auto value = [this](const char *field) { return gridOfficial->focusedValue(QString::fromUtf8(field)); };
    // Exactly one of Approve and Revoke is enabled. Unlock needs LOCKED = 1, and each attachment
    // button needs its ATTACH flag to be 1.
    const bool approved = value("APPROVED").toInt() == 1;
    btnApprove->setEnabled(!approved);
    btnRevoke->setEnabled(approved);
    btnUnlock->setEnabled(value("LOCKED").toInt() == 1);
    btnAttach1->setEnabled(value("ATTACH1").toInt() == 1);
    btnAttach2->setEnabled(value("ATTACH2").toInt() == 1);
    QStringList lines;
    lines << QStringLiteral("성명: %1").arg(value("M_NAME").toString())
          << QStringLiteral("등록년도: %1 (%2 등록)")
                 .arg(value("REG_YEAR").toString(), value("REG_DATE").toString())
          << QStringLiteral("주민번호: %1").arg(value("M_JUMIN").toString())
          << QStringLiteral("전화: %1").arg(value("M_TEL").toString())
          << QStringLiteral("전자우편: %1").arg(value("M_EMAIL").toString())
          << QStringLiteral("주소: %1").arg(value("M_ADDR").toString())
          << QStringLiteral("단: %1 (%2)").arg(value("M_DAN").toString(), value("M_DANNO").toString())
          << QStringLiteral("심판: %1 (%2)").arg(value("M_JUDGE").toString(), value("M_JUDGENO").toString())
          << QStringLiteral("소속: %1").arg(value("SCHOOLS").toString())
          << QStringLiteral("상태: %1%2")
                 .arg(approved ? QStringLiteral("승인") : QStringLiteral("미승인"),
                      value("LOCKED").toInt() == 1 ? QStringLiteral(", 로그인 잠김") : QString());
    lblRecord->setText(lines.join(QLatin1Char('\n')));
    // The attachment row is fetched by the focused ID; when it returns no rows the photo gets an
    // empty blob.
    DESK_OFFICIAL_ATTACH_SEL->setParam(QStringLiteral("ID"), value("ID"));
    Requery(*DESK_OFFICIAL_ATTACH_SEL);
    imgPhoto->loadFromBlob(DESK_OFFICIAL_ATTACH_SEL->recordCount() > 0
                               ? DESK_OFFICIAL_ATTACH_SEL->fieldBytes(QStringLiteral("A_PICTURE"))
                               : QByteArray());
}

// This relies on DESK_OFFICIAL_ATTACH_SEL still holding the focused official's row, which
// gridOfficialFocusedRecordChanged loaded; with no row the viewer gets empty bytes.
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
    // The ID is read before the refresh, because the refresh can move the focus to another row.
    const QVariant id = gridOfficial->focusedValue(QStringLiteral("ID"));
    DESK_OFFICIAL_APPROVE->setParam(QStringLiteral("ID"), id);
    DESK_OFFICIAL_APPROVE->setParam(QStringLiteral("APPROVED"), approved);
    DESK_OFFICIAL_APPROVE->execute();
    // Refresh, then locate by ID, then redraw: the details and button states then match the stored
    // values of the same official.
    DESK_OFFICIAL_SEL->refresh();
    gridOfficial->locate(QStringLiteral("ID"), id);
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
    const QString name = gridOfficial->focusedValue(QStringLiteral("M_NAME")).toString();
    // No is the default button, so pressing Enter does not revoke.
    if (MessageService::ask(
            this, QStringLiteral("승인취소"),
            QStringLiteral("%1 임원의 승인을 취소합니다. 이 임원은 겨루기 선수를 더 접수할 수 없습니다.\n"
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
    // ID and name are both read before the refresh; the name is what the unlock procedure receives
    // and also what the message shows.
    const QVariant id = gridOfficial->focusedValue(QStringLiteral("ID"));
    const QString name = gridOfficial->focusedValue(QStringLiteral("M_NAME")).toString();
    // The unlock finds the login by kind and name, not by ID.
    DESK_LOGIN_UNLOCK->setParam(QStringLiteral("LOGIN_KIND"), QStringLiteral("D"));
    DESK_LOGIN_UNLOCK->setParam(QStringLiteral("LOGIN_NAME"), name);
    DESK_LOGIN_UNLOCK->execute();
    // After the refresh, the row is found again by ID and the buttons are updated, so Unlock is
    // disabled once LOCKED reads 0.
    DESK_OFFICIAL_SEL->refresh();
    gridOfficial->locate(QStringLiteral("ID"), id);
    gridOfficialFocusedRecordChanged();
    MessageService::show(
        this, QStringLiteral("%1 임원의 로그인 잠금을 해제했습니다. 지금부터 다시 로그인할 수 있습니다.")
                  .arg(name));
}
