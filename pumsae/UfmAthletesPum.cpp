#include "pumsae/UfmAthletesPum.h"

#include "app/GlobalVars.h"
#include "common/EntryKey.h"
#include "common/Money.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/ResultSetModel.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "pumsae/UPumsaeFee.h"
#include "pumsae/UPumsaeReceipt.h"
#include "pumsae/UfmAthletePumEdit.h"
#include "widgets/CompetStatus.h"
#include "widgets/MessageService.h"
#include "widgets/ReportPreview.h"
#include "widgets/ResultGrid.h"
#include "widgets/ResultGridView.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kTitle = QStringLiteral("온라인 대회접수(품새)");
const QString kClosedMessage = QStringLiteral("접수마감된 대회자료는 추가/수정 작업을 할 수 없습니다.");
const QString kDuplicateMessage =
    QStringLiteral("동일한 선수가 이미 등록되었습니다. 확인하신 후 다시하세요.");

GridColumn column(const QString &grid, const QString &field, const QString &caption, int width = 80)
{
    GridColumn c;
    c.name = grid + field;
    c.field = field;
    c.caption = caption;
    c.width = width;
    return c;
}

GridColumn hidden(const QString &grid, const QString &field, const QString &caption = {})
{
    GridColumn c = column(grid, field, caption);
    c.visible = false;
    return c;
}

// Today in the workstation's short date format; a format longer than the stored ten characters
// falls back to the ISO date rather than being cut.
QString entryDate()
{
    const QDate today = QDate::currentDate();
    const QString text = QLocale::system().toString(today, QLocale::ShortFormat);
    return text.size() <= 10 ? text : today.toString(Qt::ISODate);
}

} // namespace

TfmAthletesPum::TfmAthletesPum(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmAthletesPum"));
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose);

    data::Connection *conn = DataModule1->UniConnection1;
    auto make = [&](const char *name) { return new data::StoredProc(conn, QLatin1String(name), this); };
    REGISTED_CENTER_SEL_SEARCH = make("REGISTED_CENTER_SEL_SEARCH");
    APPLIED_ATHLETE2_SEL = make("APPLIED_ATHLETE2_SEL");
    APPLIED_ATHLETE2_INS = make("APPLIED_ATHLETE2_INS");
    APPLIED_ATHLETE2_UPD = make("APPLIED_ATHLETE2_UPD");
    APPLIED_ATHLETE2_DEL = make("APPLIED_ATHLETE2_DEL");
    APPLIED_TEAM_ATHLETE_SEL = make("APPLIED_TEAM_ATHLETE_SEL");
    APPLIED_TEAM_ATHLETE_INS = make("APPLIED_TEAM_ATHLETE_INS");
    APPLIED_TEAM_ATHLETE_DEL = make("APPLIED_TEAM_ATHLETE_DEL");
    SP_GET_ATHLETE2_EXIST = make("SP_GET_ATHLETE2_EXIST");
    d_REGISTED_CENTER_SEL_SEARCH = new data::ResultSetModel(REGISTED_CENTER_SEL_SEARCH, this);
    d_APPLIED_ATHLETE2_SEL = new data::ResultSetModel(APPLIED_ATHLETE2_SEL, this);
    d_APPLIED_TEAM_ATHLETE_SEL = new data::ResultSetModel(APPLIED_TEAM_ATHLETE_SEL, this);

    buildLayout();
}

TfmAthletesPum::~TfmAthletesPum() = default;

void TfmAthletesPum::buildLayout()
{
    auto *root = new QVBoxLayout(this);

    // Top bar: title and close button.
    auto *top = new QHBoxLayout;
    lblCompetName = new QLabel(kTitle, this);
    lblCompetName->setObjectName(QStringLiteral("lblCompetName"));
    lblCompetName->setAlignment(Qt::AlignCenter);
    {
        QFont f(QStringLiteral("NanumBarunGothic"));
        f.setPixelSize(19);
        f.setBold(true);
        lblCompetName->setFont(f);
        QPalette pal = lblCompetName->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
        lblCompetName->setPalette(pal);
    }
    btnClose = new QPushButton(QStringLiteral("✕"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setToolTip(QStringLiteral("닫기"));
    btnClose->setAccessibleName(QStringLiteral("닫기"));
    btnClose->setFixedWidth(32);
    top->addWidget(lblCompetName, 1);
    top->addWidget(btnClose);
    root->addLayout(top);
    connect(btnClose, &QPushButton::clicked, this, &TfmAthletesPum::btnCloseClick);

    auto *body = new QHBoxLayout;
    root->addLayout(body, 1);

    // Left column: competitions, dojang records, fee panel.
    auto *left = new QVBoxLayout;
    auto *leftBox = new QWidget(this);
    leftBox->setLayout(left);
    leftBox->setFixedWidth(346);
    left->setContentsMargins(0, 0, 0, 0);
    body->addWidget(leftBox);

    auto *competBox = new QGroupBox(QStringLiteral("대회리스트"), this);
    gridCompet = new ResultGrid(competBox);
    gridCompet->setObjectName(QStringLiteral("gridCompet"));
    gridCompet->setAccessibleName(QStringLiteral("대회리스트"));
    {
        const QString g = QStringLiteral("gridCompet");
        QVector<GridColumn> cols;
        GridColumn c = column(g, QStringLiteral("C_NAME"), QStringLiteral("대회명"));
        c.line = 1;
        cols << c;
        c = column(g, QStringLiteral("S_DATE"), QStringLiteral("대회시작"), 110);
        c.line = 2;
        cols << c;
        c = column(g, QStringLiteral("E_DATE"), QStringLiteral("대회종료"), 110);
        c.line = 2;
        cols << c;
        c = column(g, QStringLiteral("IS_ACTIVE"), QStringLiteral("상태"), 60);
        c.line = 2;
        c.display = GridDisplay::ValueIcon;
        c.icons = competStatusIcons();
        c.texts = competStatusTexts();
        c.align = Qt::AlignCenter;
        cols << c;
        cols << hidden(g, QStringLiteral("ID")) << hidden(g, QStringLiteral("C_KIND"))
             << hidden(g, QStringLiteral("C_PLACE"), QStringLiteral("대회장소"));
        for (const auto &[field, caption] :
             {std::pair{"REG_SDATE", "접수시작"}, std::pair{"REG_EDATE", "접수마감"}}) {
            c = hidden(g, QLatin1String(field), QString::fromUtf8(caption));
            c.display = GridDisplay::Date;
            c.format = QStringLiteral("yy-MM-dd");
            cols << c;
        }
        for (GridColumn &col : cols)
            col.sortable = false;
        gridCompet->setup(DataModule1->source(QStringLiteral("COMPETITIONS_SEL_SHOW")), cols);
    }
    (new QVBoxLayout(competBox))->addWidget(gridCompet);
    left->addWidget(competBox, 3);

    auto *centerBox = new QGroupBox(QStringLiteral("소속도장(체육관)"), this);
    gridCenter = new ResultGrid(centerBox);
    gridCenter->setObjectName(QStringLiteral("gridCenter"));
    gridCenter->setAccessibleName(QStringLiteral("소속도장(체육관)"));
    {
        const QString g = QStringLiteral("gridCenter");
        QVector<GridColumn> cols;
        cols << column(g, QStringLiteral("CENTER_NAME"), QStringLiteral("도장(체육관)명"), 110)
             << column(g, QStringLiteral("C_AREA"), QStringLiteral("지역명"), 60)
             << column(g, QStringLiteral("C_NAME"), QStringLiteral("성명"), 60)
             << column(g, QStringLiteral("MOBILE"), QStringLiteral("휴대전화"), 100)
             << hidden(g, QStringLiteral("ID")) << hidden(g, QStringLiteral("BIRTH_DAY"))
             << hidden(g, QStringLiteral("TEL"), QStringLiteral("전화번호"));
        gridCenter->setup(d_REGISTED_CENTER_SEL_SEARCH, cols);
    }
    (new QVBoxLayout(centerBox))->addWidget(gridCenter);
    left->addWidget(centerBox, 1);

    m_fee = new TPumsaeFeePanel(this);
    left->addWidget(m_fee);
    connect(m_fee->calculateButton(), &QPushButton::clicked, this, &TfmAthletesPum::btnCalculateClick);

    // Right: entries and the members of the focused team.
    auto *athleteBox = new QGroupBox(QStringLiteral("대회참가선수"), this);
    body->addWidget(athleteBox, 1);
    auto *right = new QVBoxLayout(athleteBox);
    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &text, const QString &hint = {}) {
        auto *b = new QPushButton(text, athleteBox);
        b->setObjectName(QLatin1String(name));
        if (!hint.isEmpty())
            b->setStatusTip(hint);
        buttons->addWidget(b);
        return b;
    };
    btnAthleteAdd =
        button("btnAthleteAdd", QStringLiteral("추가"), QStringLiteral("신규 선수를 추가합니다."));
    btnAthleteEdit =
        button("btnAthleteEdit", QStringLiteral("수정"), QStringLiteral("선택한 선수의 정보를 수정합니다."));
    btnAthleteDel =
        button("btnAthleteDel", QStringLiteral("삭제"), QStringLiteral("선택한 선수를 삭제합니다."));
    btnPrint = button("btnPrint", QStringLiteral("접수확인서출력"));
    buttons->addStretch();
    right->addLayout(buttons);
    connect(btnAthleteAdd, &QPushButton::clicked, this, &TfmAthletesPum::btnAthleteAddClick);
    connect(btnAthleteEdit, &QPushButton::clicked, this, &TfmAthletesPum::btnAthleteEditClick);
    connect(btnAthleteDel, &QPushButton::clicked, this, &TfmAthletesPum::btnAthleteDelClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfmAthletesPum::btnPrintClick);

    gridAthlete = new ResultGrid(athleteBox);
    gridAthlete->setObjectName(QStringLiteral("gridAthlete"));
    gridAthlete->setAccessibleName(QStringLiteral("대회참가선수"));
    {
        const QString g = QStringLiteral("gridAthlete");
        QVector<GridColumn> cols;
        GridColumn c;
        c.name = QStringLiteral("gridAthleteColumn1");
        c.caption = QStringLiteral("번호");
        c.display = GridDisplay::RowNumber;
        c.align = Qt::AlignCenter;
        c.width = 40;
        cols << c;
        c = column(g, QStringLiteral("A_GROUP"), QStringLiteral("조별"), 50);
        c.display = GridDisplay::ValueText;
        c.texts = {{0, QStringLiteral("A조")}, {1, QStringLiteral("B조")}};
        c.align = Qt::AlignCenter;
        c.merge = mergeWhenEqual({QStringLiteral("A_GROUP"), QStringLiteral("PLAYER_GROUP")});
        c.sortIndex = 0;
        cols << c;
        c = column(g, QStringLiteral("PLAYER_GROUP"), QStringLiteral("출전선수구분"), 110);
        c.display = GridDisplay::Lookup;
        c.lookup = &DataModule1->proc(QStringLiteral("APPLIED_KIND_LOOKUP"));
        c.lookupText = QStringLiteral("K_NAME");
        c.merge = mergeWhenEqual({QStringLiteral("PLAYER_GROUP")});
        c.sortIndex = 1;
        cols << c;
        c = column(g, QStringLiteral("A_WEIGHT"), QStringLiteral("종목 및 부별"), 110);
        c.display = GridDisplay::Lookup;
        c.lookup = &DataModule1->proc(QStringLiteral("ATHLETE_WEIGHT_LOOKUP"));
        c.lookupText = QStringLiteral("W_NAME");
        c.merge = mergeWhenEqual({QStringLiteral("A_WEIGHT"), QStringLiteral("PLAYER_GROUP")});
        c.sortIndex = 2;
        cols << c;
        c = column(g, QStringLiteral("TEAM_NO"), QStringLiteral("팀No"), 44);
        c.display = GridDisplay::Number;
        c.format = QStringLiteral("#");
        c.align = Qt::AlignCenter;
        c.merge = mergeWhenEqual({QStringLiteral("TEAM_NO"), QStringLiteral("A_WEIGHT")});
        cols << c;
        cols << column(g, QStringLiteral("A_NAME"), QStringLiteral("선수명"), 90);
        c = column(g, QStringLiteral("A_JUMIN"), QStringLiteral("주민번호"), 110);
        c.display = GridDisplay::ResidentNumber;
        cols << c;
        c = column(g, QStringLiteral("A_PAYED"), QStringLiteral("승인"), 40);
        c.display = GridDisplay::ValueIcon;
        c.icons = approvalIcons();
        c.texts = approvalTexts();
        c.align = Qt::AlignCenter;
        cols << c;
        c = column(g, QStringLiteral("A_PRICE"), QStringLiteral("참가비"), 70);
        c.display = GridDisplay::Number;
        c.format = QStringLiteral("#,0");
        c.align = Qt::AlignRight | Qt::AlignVCenter;
        c.emphasis = true;
        c.footerSum = true;
        cols << c;
        cols << column(g, QStringLiteral("SCHOOL_NAME"), QStringLiteral("학교명"), 120);
        cols << hidden(g, QStringLiteral("ID")) << hidden(g, QStringLiteral("CATEGORY_ID"))
             << hidden(g, QStringLiteral("A_IDX"), QStringLiteral("번호"))
             << hidden(g, QStringLiteral("A_YEAR"), QStringLiteral("학년"))
             << hidden(g, QStringLiteral("REG_DATE"));
        c = hidden(g, QStringLiteral("HAS_PICTURE"), QStringLiteral("사진"));
        c.display = GridDisplay::ValueText;
        c.texts = {{0, QStringLiteral("아니오")}, {1, QStringLiteral("예")}};
        cols << c;
        cols << hidden(g, QStringLiteral("A_GUID")) << hidden(g, QStringLiteral("SCHOOL_ID"))
             << hidden(g, QStringLiteral("COMPET_ID")) << hidden(g, QStringLiteral("DIRECTOR_NAME"))
             << hidden(g, QStringLiteral("LOCATION_NAME"));
        gridAthlete->setup(d_APPLIED_ATHLETE2_SEL, cols);
    }
    right->addWidget(gridAthlete, 3);

    auto *teamLabel = new QLabel(QStringLiteral("단체전  팀별 출전 선수리스트"), athleteBox);
    teamLabel->setObjectName(QStringLiteral("lblTeam"));
    right->addWidget(teamLabel);
    gridTeam = new ResultGrid(athleteBox);
    gridTeam->setObjectName(QStringLiteral("gridTeam"));
    gridTeam->setAccessibleName(QStringLiteral("단체전 팀별 출전 선수리스트"));
    {
        const QString g = QStringLiteral("gridTeam");
        QVector<GridColumn> cols;
        cols << column(g, QStringLiteral("TEAM_NAME"), QStringLiteral("팀명"), 120);
        GridColumn c = column(g, QStringLiteral("TEAM_NO"), QStringLiteral("팀번호"), 60);
        c.align = Qt::AlignCenter;
        cols << c;
        c = column(g, QStringLiteral("A_IDX"), QStringLiteral("순번"), 50);
        c.align = Qt::AlignCenter;
        cols << c;
        cols << column(g, QStringLiteral("A_NAME"), QStringLiteral("선수명"), 100);
        c = column(g, QStringLiteral("A_JUMIN"), QStringLiteral("주민번호"), 120);
        c.display = GridDisplay::ResidentNumber;
        cols << c << hidden(g, QStringLiteral("ID")) << hidden(g, QStringLiteral("JONGMOK"))
             << hidden(g, QStringLiteral("TEAM_ID")) << hidden(g, QStringLiteral("A_GUID"));
        gridTeam->setup(d_APPLIED_TEAM_ATHLETE_SEL, cols);
        // Long team names wrap instead of being cut.
        gridTeam->view()->setWordWrap(true);
        gridTeam->view()->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    right->addWidget(gridTeam, 1);

    connect(gridCompet, &ResultGrid::focusedRowChanged, this,
            &TfmAthletesPum::gridCompetFocusedRecordChanged);
    connect(gridCenter, &ResultGrid::focusedRowChanged, this,
            &TfmAthletesPum::gridCenterFocusedRecordChanged);
    connect(gridAthlete, &ResultGrid::focusedRowChanged, this,
            &TfmAthletesPum::gridAthleteFocusedRecordChanged);
}

void TfmAthletesPum::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmAthletesPum::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        IS_OPENED = false;
}

void TfmAthletesPum::takeCompetRow()
{
    data::StoredProc &compet = DataModule1->proc(QStringLiteral("COMPETITIONS_SEL_SHOW"));
    CurCompetId = compet.fieldInt(QStringLiteral("ID"));
    CurCompetName = compet.fieldString(QStringLiteral("C_NAME"));
    CurCompetStatus = compet.fieldInt(QStringLiteral("IS_ACTIVE"));
    lblCompetName->setText(kTitle + QStringLiteral(" - ") + CurCompetName);
}

void TfmAthletesPum::FormShow()
{
    data::StoredProc &compet = DataModule1->proc(QStringLiteral("COMPETITIONS_SEL_SHOW"));
    compet.requery();
    gridCompet->focusRow(0);
    takeCompetRow();

    REGISTED_CENTER_SEL_SEARCH->setParam(QStringLiteral("NAME"), LoginName);
    REGISTED_CENTER_SEL_SEARCH->setParam(QStringLiteral("JUMIN"), LoginBirth);
    REGISTED_CENTER_SEL_SEARCH->requery();
    gridCenter->focusRow(0);
    CurSchoolId = gridCenter->focusedValue(QStringLiteral("ID")).toInt();

    ApplyCompetStatus();
    LoadAthleteList(CurCompetId, CurSchoolId);
    IS_OPENED = true;
}

void TfmAthletesPum::gridCompetFocusedRecordChanged()
{
    if (!IS_OPENED)
        return;
    takeCompetRow();
    ApplyCompetStatus();
    LoadAthleteList(CurCompetId, CurSchoolId);
}

void TfmAthletesPum::gridCenterFocusedRecordChanged()
{
    if (!IS_OPENED)
        return;
    CurSchoolId = gridCenter->focusedValue(QStringLiteral("ID")).toInt();
    LoadAthleteList(CurCompetId, CurSchoolId);
}

void TfmAthletesPum::gridAthleteFocusedRecordChanged()
{
    LoadTeamMembers();
}

void TfmAthletesPum::LoadAthleteList(int competId, int centerId)
{
    APPLIED_ATHLETE2_SEL->setParam(QStringLiteral("COMPET"), competId);
    APPLIED_ATHLETE2_SEL->setParam(QStringLiteral("SCHOOL"), centerId);
    RefreshList();
}

void TfmAthletesPum::RefreshList()
{
    // Members are fetched again for what the new list holds: another client may have changed them.
    APPLIED_TEAM_ATHLETE_SEL->clearCache();
    try {
        APPLIED_ATHLETE2_SEL->requery();
    } catch (...) {
        // Nothing stale stays on screen, and choosing the same competition or dojang again loads it.
        btnCalculateClick();
        gridCompet->forgetFocus();
        gridCenter->forgetFocus();
        throw;
    }
    btnCalculateClick();
}

void TfmAthletesPum::ApplyCompetStatus()
{
    CompetStatus::apply(CurCompetStatus, {btnAthleteAdd, btnAthleteEdit, btnAthleteDel}, this);
}

void TfmAthletesPum::LoadTeamMembers()
{
    APPLIED_TEAM_ATHLETE_SEL->setParam(QStringLiteral("T_JONGMOK"), 1);
    APPLIED_TEAM_ATHLETE_SEL->setParam(QStringLiteral("T_A_GUID"),
                                       gridAthlete->focusedValue(QStringLiteral("A_GUID")).toString());
    // A team seen before shows from the cache: moving through the list costs no round trip.
    APPLIED_TEAM_ATHLETE_SEL->requeryCached();
}

bool TfmAthletesPum::saved(const std::function<void()> &save, bool individual)
{
    try {
        // An entry and its members are stored together or not at all; another user's change in
        // the way is waited for and tried again.
        data::runInUnit(*DataModule1->UniConnection1, save);
        return true;
    } catch (const data::DbError &e) {
        // Someone entered the same athlete in the meantime: the server's unique rule refused it.
        if (individual && e.isDuplicateKey() && !e.constraint().endsWith(QLatin1String("_GUID"))) {
            MessageService::show(this, kDuplicateMessage);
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
}

bool TfmAthletesPum::statusAllows()
{
    if (CurCompetStatus == 2 || CurCompetStatus == 0) {
        MessageService::show(this, kClosedMessage);
        return false;
    }
    return true;
}

int TfmAthletesPum::runEditor(TfmAthletePumEdit &editor)
{
    if (EditorRunner)
        return EditorRunner(editor);
    return editor.exec();
}

void TfmAthletesPum::insertMembers(const TfmAthletePumEdit &editor, const QString &guid)
{
    const TMemberGrid *members = editor.memberGrid();
    for (int r = 0; r < TMemberGrid::kRows; ++r) {
        const QString name = members->memberName(r);
        const QString jumin = members->memberJumin(r);
        if (name.isEmpty() || jumin.isEmpty())
            continue;
        APPLIED_TEAM_ATHLETE_INS->setParam(QStringLiteral("JONGMOK"), 1);
        APPLIED_TEAM_ATHLETE_INS->setParam(QStringLiteral("TEAM_ID"), 0);
        APPLIED_TEAM_ATHLETE_INS->setParam(QStringLiteral("A_NAME"), name);
        APPLIED_TEAM_ATHLETE_INS->setParam(QStringLiteral("A_JUMIN"), jumin);
        APPLIED_TEAM_ATHLETE_INS->setParam(QStringLiteral("A_IDX"), r + 1);
        APPLIED_TEAM_ATHLETE_INS->setParam(QStringLiteral("TEAM_NO"), editor.edtTeamNo->value());
        APPLIED_TEAM_ATHLETE_INS->setParam(QStringLiteral("TEAM_NAME"), editor.edtTeamName->text());
        APPLIED_TEAM_ATHLETE_INS->setParam(QStringLiteral("A_GUID"), guid);
        APPLIED_TEAM_ATHLETE_INS->execute();
    }
}

void TfmAthletesPum::btnAthleteAddClick()
{
    if (!statusAllows())
        return;
    if (gridCenter->rowCount() == 0) {
        MessageService::show(this, QStringLiteral("출전선수구분 항목을 먼저 등록하세요."));
        return;
    }
    // Freed on every path, also when a server call fails.
    auto editor = std::make_unique<TfmAthletePumEdit>(this);
    const QString guid = EntryGuid();
    const int result = runEditor(*editor);
    if (result != TfmAthletePumEdit::ResultOk && result != TfmAthletePumEdit::ResultYes)
        return;
    const bool team = result == TfmAthletePumEdit::ResultYes;

    if (!team) {
        SP_GET_ATHLETE2_EXIST->setParam(QStringLiteral("C_ID"), CurCompetId);
        SP_GET_ATHLETE2_EXIST->setParam(QStringLiteral("JUMIN"), editor->EditJumin->text());
        SP_GET_ATHLETE2_EXIST->setParam(QStringLiteral("P_GROUP"),
                                        TfmAthletePumEdit::groupValue(editor->cbJo));
        SP_GET_ATHLETE2_EXIST->requery();
        if (SP_GET_ATHLETE2_EXIST->fieldInt(QStringLiteral("ID_CNT")) > 0) {
            MessageService::show(this, kDuplicateMessage);
            return;
        }
    }

    auto &ins = *APPLIED_ATHLETE2_INS;
    ins.setParam(QStringLiteral("CATEGORY_ID"), 0);
    ins.setParam(QStringLiteral("A_NAME"), team ? editor->edtTeamName->text() : editor->EditName->text());
    ins.setParam(QStringLiteral("A_JUMIN"), team ? QString(QLatin1String("")) : editor->EditJumin->text());
    ins.setParam(QStringLiteral("A_WEIGHT"), editor->weightId());
    ins.setParam(QStringLiteral("A_YEAR"), 0);
    ins.setParam(QStringLiteral("REG_DATE"), entryDate());
    ins.setParam(QStringLiteral("A_PAYED"), 0);
    ins.setParam(QStringLiteral("A_IDX"), 0);
    ins.setParam(QStringLiteral("HAS_PICTURE"), 0);
    ins.setParam(QStringLiteral("SCHOOL_ID"), gridCenter->focusedValue(QStringLiteral("ID")));
    ins.setParam(QStringLiteral("COMPET_ID"), CurCompetId);
    ins.setParam(QStringLiteral("PLAYER_GROUP"), editor->categoryId());
    ins.setParam(QStringLiteral("A_GROUP"),
                 TfmAthletePumEdit::groupValue(team ? editor->cbJo2 : editor->cbJo));
    ins.setParam(QStringLiteral("DIRECTOR_NAME"), gridCenter->focusedValue(QStringLiteral("C_NAME")));
    ins.setParam(QStringLiteral("LOCATION_NAME"), gridCenter->focusedValue(QStringLiteral("C_AREA")));
    ins.setParam(QStringLiteral("TEAM_NO"), team ? editor->edtTeamNo->value() : 0);
    ins.setParam(QStringLiteral("SCHOOL_NAME"), editor->EditSchoolName->text());
    ins.setParam(QStringLiteral("A_PRICE"), editor->categoryPrice());

    QString stored;
    if (!saved(
            [&] {
                ins.setParam(QStringLiteral("A_GUID"), guid);
                ins.executeWithFreshKey(QStringLiteral("A_GUID"));
                stored = ins.param(QStringLiteral("A_GUID")).toString();
                if (team)
                    insertMembers(*editor, stored);
            },
            !team))
        return;

    RefreshList();
    gridAthlete->locate(QStringLiteral("A_GUID"), stored);
}

void TfmAthletesPum::btnAthleteEditClick()
{
    if (gridAthlete->rowCount() == 0)
        return;
    if (!statusAllows())
        return;
    auto editor = std::make_unique<TfmAthletePumEdit>(this);
    const int position = gridAthlete->focusedRow();
    const QVariant id = gridAthlete->focusedValue(QStringLiteral("ID"));
    const QString guid = gridAthlete->focusedValue(QStringLiteral("A_GUID")).toString();

    editor->IS_EDIT_MODE = true;
    editor->ATHLETE_GUID = guid;
    editor->CATEGORY_ID = gridAthlete->focusedValue(QStringLiteral("PLAYER_GROUP")).toInt();
    editor->WEIGHT_ID = gridAthlete->focusedValue(QStringLiteral("A_WEIGHT")).toInt();
    const QString name = gridAthlete->focusedValue(QStringLiteral("A_NAME")).toString();
    const int group = gridAthlete->focusedValue(QStringLiteral("A_GROUP")).toInt();
    editor->EditName->setText(name);
    editor->EditJumin->setText(gridAthlete->focusedValue(QStringLiteral("A_JUMIN")).toString());
    TfmAthletePumEdit::setGroupValue(editor->cbJo, group);
    TfmAthletePumEdit::setGroupValue(editor->cbJo2, group);
    editor->edtTeamName->setText(name);
    editor->edtTeamNo->setValue(gridAthlete->focusedValue(QStringLiteral("TEAM_NO")).toInt());
    editor->EditSchoolName->setText(gridAthlete->focusedValue(QStringLiteral("SCHOOL_NAME")).toString());

    const int result = runEditor(*editor);
    if (result != TfmAthletePumEdit::ResultOk && result != TfmAthletePumEdit::ResultYes)
        return;
    const bool team = result == TfmAthletePumEdit::ResultYes;

    auto &upd = *APPLIED_ATHLETE2_UPD;
    upd.setParam(QStringLiteral("ID"), id);
    upd.setParam(QStringLiteral("A_NAME"), team ? editor->edtTeamName->text() : editor->EditName->text());
    upd.setParam(QStringLiteral("A_JUMIN"), team ? QString(QLatin1String("")) : editor->EditJumin->text());
    upd.setParam(QStringLiteral("A_WEIGHT"), editor->weightId());
    upd.setParam(QStringLiteral("TEAM_NO"), editor->edtTeamNo->value());
    upd.setParam(QStringLiteral("PLAYER_GROUP"), editor->categoryId());
    upd.setParam(QStringLiteral("A_GROUP"),
                 TfmAthletePumEdit::groupValue(team ? editor->cbJo2 : editor->cbJo));
    upd.setParam(QStringLiteral("SCHOOL_NAME"), editor->EditSchoolName->text());
    upd.setParam(QStringLiteral("A_PRICE"), editor->categoryPrice());

    // The entry and its replaced members change together: a failure keeps the old team.
    if (!saved(
            [&] {
                upd.execute();
                if (team) {
                    APPLIED_TEAM_ATHLETE_DEL->setParam(QStringLiteral("AGUID"), guid);
                    APPLIED_TEAM_ATHLETE_DEL->execute();
                    insertMembers(*editor, guid);
                }
            },
            !team))
        return;

    RefreshList();
    if (!gridAthlete->locate(QStringLiteral("ID"), id))
        gridAthlete->focusRow(position);
}

void TfmAthletesPum::btnAthleteDelClick()
{
    if (gridAthlete->rowCount() == 0)
        return;
    if (!statusAllows())
        return;
    if (!MessageService::confirmDelete(this))
        return;
    // The server removes a team's members with the entry.
    APPLIED_ATHLETE2_DEL->setParam(QStringLiteral("ID"), gridAthlete->focusedValue(QStringLiteral("ID")));
    if (saved([this] { APPLIED_ATHLETE2_DEL->execute(); }, false))
        RefreshList();
}

void TfmAthletesPum::btnCalculateClick()
{
    // An empty list owes nothing: a total left over from another dojang or competition would
    // tell the user to pay for entries this list does not hold.
    m_fee->setTotalText(FeeText(gridAthlete->footerSum(QStringLiteral("gridAthleteA_PRICE"))));
}

void TfmAthletesPum::btnPrintClick()
{
    report::Record center;
    center.insert(QStringLiteral("center_name"),
                  gridCenter->focusedValue(QStringLiteral("CENTER_NAME")).toString());
    center.insert(QStringLiteral("chief_name"),
                  gridCenter->focusedValue(QStringLiteral("C_NAME")).toString());
    center.insert(QStringLiteral("compet_name"), CurCompetName);
    QVector<report::Record> rows = pumsae::ReceiptRows(*gridAthlete);
    m_preview = ReportPreview::open(
        this, report::Document(pumsae::ReceiptTemplate(), std::move(center), std::move(rows)),
        QStringLiteral("대회접수 확인서"));
}

void TfmAthletesPum::btnCloseClick()
{
    close();
}
