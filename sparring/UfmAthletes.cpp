#include "sparring/UfmAthletes.h"

#include "app/GlobalVars.h"
#include "common/EntryKey.h"
#include "common/Report.h"
#include "data/DbError.h"
#include "data/UDataModule1.h"
#include "sparring/UEntryConfirm.h"
#include "sparring/UfmAthleteEdit.h"
#include "widgets/CompetStatus.h"
#include "widgets/MessageService.h"
#include "widgets/ReportPreview.h"
#include "widgets/ResultGrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kClosed = QStringLiteral("접수마감된 대회자료는 추가/수정 작업을 할 수 없습니다.");
const QString kDuplicate = QStringLiteral("동일한 선수가 이미 등록되었습니다. 확인하신 후 다시하세요.");

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Today's date in the workstation's short format; ISO when that format is longer than REG_DATE holds.
QString todayText()
{
    const QString local = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    return local.size() <= 10 ? local : QDate::currentDate().toString(Qt::ISODate);
}

int yearValue(const QString &text)
{
    bool ok = false;
    const int y = text.trimmed().toInt(&ok);
    return ok ? y : 0;
}

} // namespace

void OpenOrRefresh(data::StoredProc &proc)
{
    if (proc.isOpen())
        proc.refresh();
    else
        proc.open();
}

TfmAthletes::TfmAthletes(QWidget *parent) : TfmAthletes(Variant::School, parent)
{
    setupSchoolGrid();
    connect(gridSchool, &ResultGrid::focusedRowChanged, this, [this] { gridSchoolFocusedRecordChanged(); });
}

TfmAthletes::TfmAthletes(Variant variant, QWidget *parent) : QWidget(parent)
{
    setObjectName(variant == Variant::School ? S("fmAthletes") : S("fmAthletesCenter"));
    setWindowTitle(S("대회접수(겨루기)"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1161, 676);

    SP_GET_ATHLETE_EXIST = new data::StoredProc(DataModule1->UniConnection1, S("SP_GET_ATHLETE_EXIST"), this);
    APPLIED_KIND_SELPRICE =
        new data::StoredProc(DataModule1->UniConnection1, S("APPLIED_KIND_SELPRICE"), this);

    report::installFontSubstitutions(); // "맑은 고딕", "굴림" on machines without them
    // Top bar.
    lblCompetName = new QLabel(S("온라인 대회접수(겨루기)"), this);
    lblCompetName->setObjectName(S("lblCompetName"));
    lblCompetName->setAlignment(Qt::AlignCenter);
    QFont title(S("맑은 고딕"));
    title.setPixelSize(19);
    title.setBold(true);
    lblCompetName->setFont(title);
    lblCompetName->setStyleSheet(S("color: blue;"));
    btnClose = new QToolButton(this);
    btnClose->setObjectName(S("btnClose"));
    btnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    btnClose->setToolTip(S("닫기"));
    btnClose->setAccessibleName(S("닫기"));
    auto *top = new QHBoxLayout;
    top->addWidget(lblCompetName, 1);
    top->addWidget(btnClose);

    // Left column.
    auto *grpCompet = new QGroupBox(S("대회리스트"), this);
    gridCompet = new ResultGrid(grpCompet);
    gridCompet->setObjectName(S("gridCompet"));
    gridCompet->setAccessibleName(S("대회리스트"));
    (new QVBoxLayout(grpCompet))->addWidget(gridCompet);
    grpSchool = new QGroupBox(S("소속학교(단체)"), this);
    gridSchool = new ResultGrid(grpSchool);
    gridSchool->setObjectName(S("gridSchool"));
    gridSchool->setAccessibleName(S("소속학교(단체)"));
    (new QVBoxLayout(grpSchool))->addWidget(gridSchool);
    feeBox = new TSparringFeeBox(variant == Variant::School ? TSparringFeeBox::Variant::School
                                                            : TSparringFeeBox::Variant::Dojang,
                                 this);
    auto *left = new QWidget(this);
    left->setFixedWidth(346);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(grpCompet, 3);
    leftLayout->addWidget(grpSchool, 2);
    leftLayout->addWidget(feeBox, 0);

    // Right: the athletes.
    grpAthlete = new QGroupBox(S("대회참가선수"), this);
    auto button = [this](const char *name, const char *text, const char *hint) {
        auto *b = new QPushButton(S(text), grpAthlete);
        b->setObjectName(S(name));
        if (hint)
            b->setStatusTip(S(hint)); // shown in the main window's status bar
        return b;
    };
    btnAthleteAdd = button("btnAthleteAdd", "추가", "신규 선수를 추가합니다.");
    btnAthleteEdit = button("btnAthleteEdit", "수정", "선택한 선수의 정보를 수정합니다.");
    btnAthleteDel = button("btnAthleteDel", "삭제", "선택한 선수를 삭제합니다.");
    btnPrint = button("btnPrint", "접수확인서출력", nullptr);
    gridAthlete = new ResultGrid(grpAthlete);
    gridAthlete->setObjectName(S("gridAthlete"));
    gridAthlete->setAccessibleName(S("대회참가선수"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAthleteAdd);
    buttons->addWidget(btnAthleteEdit);
    buttons->addWidget(btnAthleteDel);
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    auto *right = new QVBoxLayout(grpAthlete);
    right->addLayout(buttons);
    right->addWidget(gridAthlete, 1);

    auto *body = new QHBoxLayout;
    body->addWidget(left);
    body->addWidget(grpAthlete, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // Grids.
    TDataModule1 *dm = DataModule1;
    gridCompet->setup(dm->source(S("COMPETITIONS_SEL_SHOW")),
                      {
                          {.name = S("gridCompetC_NAME"),
                           .caption = S("대회명"),
                           .field = S("C_NAME"),
                           .sortable = false,
                           .line = 1},
                          {.name = S("gridCompetS_DATE"),
                           .caption = S("대회시작"),
                           .field = S("S_DATE"),
                           .width = 110,
                           .sortable = false,
                           .line = 2},
                          {.name = S("gridCompetE_DATE"),
                           .caption = S("대회종료"),
                           .field = S("E_DATE"),
                           .width = 110,
                           .sortable = false,
                           .line = 2},
                          {.name = S("gridCompetIS_ACTIVE"),
                           .caption = S("상태"),
                           .field = S("IS_ACTIVE"),
                           .display = GridDisplay::ValueIcon,
                           .width = 40,
                           .align = Qt::AlignCenter,
                           .texts = competStatusTexts(),
                           .icons = competStatusIcons(),
                           .line = 2},
                          {.name = S("gridCompetID"), .caption = S("No"), .field = S("ID"), .visible = false},
                          {.name = S("gridCompetC_KIND"), .field = S("C_KIND"), .visible = false},
                          {.name = S("gridCompetC_PLACE"),
                           .caption = S("대회장소"),
                           .field = S("C_PLACE"),
                           .visible = false},
                          {.name = S("gridCompetREG_SDATE"),
                           .caption = S("접수시작"),
                           .field = S("REG_SDATE"),
                           .display = GridDisplay::Date,
                           .visible = false,
                           .format = S("yy-MM-dd")},
                          {.name = S("gridCompetREG_EDATE"),
                           .caption = S("접수마감"),
                           .field = S("REG_EDATE"),
                           .display = GridDisplay::Date,
                           .visible = false,
                           .format = S("yy-MM-dd")},
                      });
    gridAthlete->setup(
        dm->source(S("APPLIED_ATHLETE_SEL")),
        {
            {.name = S("gridAthleteColumn1"),
             .caption = S("번호"),
             .display = GridDisplay::RowNumber,
             .width = 40,
             .align = Qt::AlignCenter,
             .sortable = false},
            {.name = S("gridAthleteCATEGORY_ID"),
             .caption = S("출전구분"),
             .field = S("PLAYER_GROUP"),
             .display = GridDisplay::Lookup,
             .width = 110,
             .lookup = &dm->proc(S("APPLIED_KIND_LOOKUP")),
             .lookupText = S("K_NAME"),
             .merge = mergeWhenEqual({S("PLAYER_GROUP")}),
             .sortIndex = 0},
            {.name = S("gridAthleteA_WEIGHT"),
             .caption = S("체급"),
             .field = S("A_WEIGHT"),
             .display = GridDisplay::Lookup,
             .width = 90,
             .lookup = &dm->proc(S("ATHLETE_WEIGHT_LOOKUP")),
             .lookupText = S("W_NAME"),
             .merge = mergeWhenEqual({S("A_WEIGHT")}),
             .sortIndex = 1},
            {.name = S("gridAthleteA_YEAR"),
             .caption = S("학년"),
             .field = S("A_YEAR"),
             .width = 50,
             .align = Qt::AlignCenter,
             .sortIndex = 2},
            {.name = S("gridAthleteA_NAME"), .caption = S("성명"), .field = S("A_NAME"), .width = 100},
            {.name = S("gridAthleteA_JUMIN"),
             .caption = S("주민번호"),
             .field = S("A_JUMIN"),
             .display = GridDisplay::ResidentNumber,
             .width = 130},
            {.name = S("gridAthleteA_PAYED"),
             .caption = S("승인"),
             .field = S("A_PAYED"),
             .display = GridDisplay::ValueIcon,
             .width = 50,
             .align = Qt::AlignCenter,
             .texts = approvalTexts(),
             .icons = approvalIcons()},
            {.name = S("gridAthleteA_PRICE"),
             .caption = S("참가비"),
             .field = S("A_PRICE"),
             .display = GridDisplay::Number,
             .width = 90,
             .align = Qt::AlignRight | Qt::AlignVCenter,
             .format = S("#,0"),
             .emphasis = true,
             .footerSum = true},
            {.name = S("gridAthleteID"), .field = S("ID"), .visible = false},
            {.name = S("gridAthleteA_IDX"), .caption = S("No"), .field = S("A_IDX"), .visible = false},
            {.name = S("gridAthleteA_SEX"), .field = S("A_SEX"), .visible = false},
            {.name = S("gridAthleteREG_DATE"), .field = S("REG_DATE"), .visible = false},
            {.name = S("gridAthleteHAS_PICTURE"),
             .caption = S("사진"),
             .field = S("HAS_PICTURE"),
             .display = GridDisplay::ValueText,
             .visible = false,
             .texts = {{0, S("아니오")}, {1, S("예")}}},
            {.name = S("gridAthleteA_GUID"), .field = S("A_GUID"), .visible = false},
            {.name = S("gridAthleteSCHOOL_ID"), .field = S("SCHOOL_ID"), .visible = false},
            {.name = S("gridAthleteCOMPET_ID"), .field = S("COMPET_ID"), .visible = false},
            {.name = S("gridAthletePLAYER_GROUP"), .field = S("PLAYER_GROUP"), .visible = false},
        });

    connect(btnClose, &QToolButton::clicked, this, &TfmAthletes::btnCloseClick);
    connect(gridCompet, &ResultGrid::focusedRowChanged, this, &TfmAthletes::gridCompetFocusedRecordChanged);
    connect(btnAthleteAdd, &QPushButton::clicked, this, &TfmAthletes::btnAthleteAddClick);
    connect(btnAthleteEdit, &QPushButton::clicked, this, &TfmAthletes::btnAthleteEditClick);
    connect(btnAthleteDel, &QPushButton::clicked, this, &TfmAthletes::btnAthleteDelClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfmAthletes::btnPrintClick);
    connect(feeBox->btnCalculate, &QPushButton::clicked, this, &TfmAthletes::btnCalculateClick);
}

void TfmAthletes::setupSchoolGrid()
{
    gridSchool->setup(
        DataModule1->source(S("DIRECTORS_ASSIGNSCHOOL_SEL")),
        {
            {.name = S("gridSchoolSCHOOL_NAME"),
             .caption = S("소속학교(단체)명"),
             .field = S("SCHOOL_NAME"),
             .width = 150},
            {.name = S("gridSchoolDIRECTOR_ID"),
             .caption = S("임원명"),
             .field = S("DIRECTOR_ID"),
             .display = GridDisplay::Lookup,
             .width = 80,
             .lookup = &DataModule1->proc(S("REGISTED_DIRECTOR_LOOK")),
             .lookupText = S("M_NAME")},
            {.name = S("gridSchoolD_JIGWI"),
             .caption = S("직위"),
             .field = S("D_JIGWI"),
             .display = GridDisplay::ValueText,
             .width = 50,
             .texts = {{1, S("감독")}, {2, S("코치")}}},
            {.name = S("gridSchoolID"), .field = S("ID"), .visible = false},
            {.name = S("gridSchoolSCHOOL_ID"), .field = S("SCHOOL_ID"), .visible = false},
            {.name = S("gridSchoolR_YEAR"), .caption = S("년도"), .field = S("R_YEAR"), .visible = false},
        });
}

void TfmAthletes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmAthletes::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        IS_OPENED = false;
}

void TfmAthletes::setCaption()
{
    lblCompetName->setText(S("온라인 대회접수(겨루기) - ") + CurCompetName);
}

void TfmAthletes::openCompetitions()
{
    data::StoredProc &compet = DataModule1->proc(S("COMPETITIONS_SEL_SHOW"));
    OpenOrRefresh(compet);
    compet.first();
    const bool any = compet.recordCount() > 0;
    CurCompetId = any ? compet.fieldInt(S("ID")) : 0;
    CurCompetName = any ? compet.fieldString(S("C_NAME")) : QString();
    CurCompetStatus = any ? compet.fieldInt(S("IS_ACTIVE")) : 0;
    setCaption();
}

void TfmAthletes::FormShow()
{
    openCompetitions();
    data::StoredProc &schools = DataModule1->proc(S("DIRECTORS_ASSIGNSCHOOL_SEL"));
    schools.setParam(S("REG_YEAR"), RegYear);
    schools.setParam(S("DIR_ID"), DirectorId);
    OpenOrRefresh(schools);
    schools.first();
    const bool any = schools.recordCount() > 0;
    CurAssignDirectorId = any ? schools.fieldInt(S("DIRECTOR_ID")) : 0;
    CurSchoolId = any ? schools.fieldInt(S("SCHOOL_ID")) : 0;
    LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
    IS_OPENED = true;
}

void TfmAthletes::btnCloseClick()
{
    close();
}

void TfmAthletes::gridCompetFocusedRecordChanged()
{
    if (gridCompet->rowCount() == 0)
        return;
    const data::StoredProc &compet = DataModule1->proc(S("COMPETITIONS_SEL_SHOW"));
    CurCompetId = compet.fieldInt(S("ID"));
    CurCompetName = compet.fieldString(S("C_NAME"));
    CurCompetStatus = compet.fieldInt(S("IS_ACTIVE"));
    setCaption();
    ApplyCompetStatus();
    if (IS_OPENED)
        LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
}

void TfmAthletes::gridSchoolFocusedRecordChanged()
{
    if (!IS_OPENED || gridSchool->rowCount() == 0)
        return;
    CurSchoolId = gridSchool->focusedValue(S("SCHOOL_ID")).toInt();
    CurAssignDirectorId = gridSchool->focusedValue(S("DIRECTOR_ID")).toInt();
    LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
}

void TfmAthletes::LoadAthleteList(int competId, int directorId, int schoolId)
{
    data::StoredProc &list = DataModule1->proc(S("APPLIED_ATHLETE_SEL"));
    list.setParam(S("COMPET"), competId);
    list.setParam(S("DIRECTOR"), directorId);
    list.setParam(S("SCHOOL"), schoolId);
    try {
        OpenOrRefresh(list);
    } catch (...) {
        // Nothing stale stays on screen, and choosing the same competition or school again loads it.
        btnCalculateClick();
        gridCompet->forgetFocus();
        gridSchool->forgetFocus();
        throw;
    }
    btnCalculateClick();
}

void TfmAthletes::RefreshList()
{
    LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
}

void TfmAthletes::ApplyCompetStatus()
{
    CompetStatus::apply(CurCompetStatus, {btnAthleteAdd, btnAthleteEdit, btnAthleteDel}, this);
}

double TfmAthletes::GetCategoryPrice(int categoryId)
{
    APPLIED_KIND_SELPRICE->setParam(S("ID"), categoryId);
    OpenOrRefresh(*APPLIED_KIND_SELPRICE);
    return APPLIED_KIND_SELPRICE->recordCount() > 0 ? APPLIED_KIND_SELPRICE->fieldDouble(S("UPRICE")) : 0.0;
}

bool TfmAthletes::refuseClosedCompetition()
{
    if (CurCompetStatus == 2 || CurCompetStatus == 0) {
        MessageService::show(this, kClosed);
        return true;
    }
    return false;
}

void TfmAthletes::showDuplicate()
{
    MessageService::show(this, kDuplicate);
}

bool TfmAthletes::saved(const std::function<void()> &save)
{
    try {
        save();
    } catch (const data::DbError &e) {
        // The same athlete entered meanwhile by someone else: the server's unique rule refused it.
        if (e.isDuplicateKey() && !e.constraint().endsWith(QLatin1String("_GUID"))) {
            showDuplicate();
            return false;
        }
        // The entry was deleted by someone else: say so and show the list as it is now.
        if (e.kind() == data::DbError::Kind::NotFound) {
            MessageService::show(this, e.message());
            RefreshList();
            return false;
        }
        throw;
    }
    return true;
}

bool TfmAthletes::athleteExists(const QString &jumin)
{
    SP_GET_ATHLETE_EXIST->setParam(S("C_ID"), CurCompetId);
    SP_GET_ATHLETE_EXIST->setParam(S("JUMIN"), jumin);
    OpenOrRefresh(*SP_GET_ATHLETE_EXIST);
    if (SP_GET_ATHLETE_EXIST->recordCount() > 0 && SP_GET_ATHLETE_EXIST->fieldInt(S("ID_CNT")) > 0) {
        showDuplicate();
        return true;
    }
    return false;
}

int TfmAthletes::newEntryDirectorId() const
{
    return gridSchool->focusedValue(S("DIRECTOR_ID")).toInt();
}

QString TfmAthletes::printCenterName() const
{
    return gridSchool->focusedValue(S("SCHOOL_NAME")).toString();
}

void TfmAthletes::btnAthleteAddClick()
{
    if (refuseClosedCompetition())
        return;
    if (gridSchool->rowCount() == 0) {
        MessageService::show(this, S("출전선수구분 항목을 먼저 등록하세요."));
        return;
    }
    TfmAthleteEdit editor(this);
    const QString guid = EntryGuid();
    if (editor.exec() != QDialog::Accepted)
        return;
    if (athleteExists(editor.EditJumin->text()))
        return;
    data::StoredProc &ins = DataModule1->proc(S("APPLIED_ATHLETE_INS"));
    ins.setParam(S("CATEGORY_ID"), 0);
    ins.setParam(S("A_NAME"), editor.EditName->text());
    ins.setParam(S("A_JUMIN"), editor.EditJumin->text());
    ins.setParam(S("A_WEIGHT"), editor.weightKey());
    ins.setParam(S("A_YEAR"), yearValue(editor.EditYear->text()));
    ins.setParam(S("REG_DATE"), todayText());
    ins.setParam(S("A_PAYED"), 0);
    ins.setParam(S("A_IDX"), 0);
    ins.setParam(S("HAS_PICTURE"), 0);
    ins.setParam(S("A_GUID"), guid);
    ins.setParam(S("SCHOOL_ID"), CurSchoolId);
    ins.setParam(S("COMPET_ID"), CurCompetId);
    ins.setParam(S("PLAYER_GROUP"), editor.categoryKey());
    ins.setParam(S("DIRECTOR_ID"), newEntryDirectorId());
    ins.setParam(S("A_PRICE"), GetCategoryPrice(editor.categoryKey()));
    if (!saved([&ins] { ins.executeWithFreshKey(S("A_GUID")); }))
        return;
    RefreshList();
    gridAthlete->locate(S("A_GUID"), ins.param(S("A_GUID")));
}

void TfmAthletes::btnAthleteEditClick()
{
    if (gridAthlete->rowCount() == 0)
        return;
    if (refuseClosedCompetition())
        return;
    TfmAthleteEdit editor(this);
    const QVariant id = gridAthlete->focusedValue(S("ID"));
    const QString storedJumin = gridAthlete->focusedValue(S("A_JUMIN")).toString();
    editor.setCategoryKey(gridAthlete->focusedValue(S("PLAYER_GROUP")).toInt());
    editor.EditName->setText(gridAthlete->focusedValue(S("A_NAME")).toString());
    editor.EditJumin->setText(storedJumin);
    editor.setWeightKey(gridAthlete->focusedValue(S("A_WEIGHT")).toInt());
    editor.EditYear->setText(gridAthlete->focusedValue(S("A_YEAR")).toString());
    // The update stores no category; a changed one would leave the entry with another
    // category's weight class and price.
    editor.lockCategory();
    if (editor.exec() != QDialog::Accepted)
        return;
    // The server counts the entry itself: test only a number that changed.
    if (editor.EditJumin->text().trimmed() != storedJumin.trimmed() &&
        athleteExists(editor.EditJumin->text()))
        return;
    data::StoredProc &upd = DataModule1->proc(S("APPLIED_ATHLETE_UPD"));
    upd.setParam(S("ID"), id);
    upd.setParam(S("A_NAME"), editor.EditName->text());
    upd.setParam(S("A_JUMIN"), editor.EditJumin->text());
    upd.setParam(S("A_WEIGHT"), editor.weightKey());
    upd.setParam(S("A_YEAR"), yearValue(editor.EditYear->text()));
    upd.setParam(S("A_PRICE"), GetCategoryPrice(editor.categoryKey()));
    if (!saved([&upd] { upd.execute(); }))
        return;
    RefreshList();
    gridAthlete->locate(S("ID"), id);
}

void TfmAthletes::btnAthleteDelClick()
{
    if (gridAthlete->rowCount() == 0)
        return;
    if (refuseClosedCompetition())
        return;
    if (!MessageService::confirmDelete(this))
        return;
    const QVariant id = gridAthlete->focusedValue(S("ID"));
    const QVariant guid = gridAthlete->focusedValue(S("A_GUID"));
    // The server removes the entry with its photo and numbers the rest of the list in one go; the
    // photo call finds nothing left and the renumbering only re-reads the list unless the numbers
    // are off.
    if (!saved([&] {
            data::StoredProc &del = DataModule1->proc(S("APPLIED_ATHLETE_DEL"));
            del.setParam(S("ID"), id);
            del.execute();
            data::StoredProc &pic = DataModule1->proc(S("APPLIED_ATHLETE_PICTURE_DEL"));
            pic.setParam(S("A_GUID"), guid);
            pic.execute();
        }))
        return;
    DataModule1->UpdateAthleteIndexNo();
    btnCalculateClick();
}

void TfmAthletes::btnCalculateClick()
{
    // An empty list owes nothing: keeping the last total would show another team's fee.
    feeBox->setTotal(gridAthlete->footerSum(S("gridAthleteA_PRICE")));
}

void TfmAthletes::btnPrintClick()
{
    report::Document doc = SparringConfirmation::build(*gridAthlete, printCenterName(), CurCompetName);
    ReportPreview::open(this, std::move(doc), S("대회접수 확인서"));
}
