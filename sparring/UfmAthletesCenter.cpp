#include "sparring/UfmAthletesCenter.h"

#include "app/GlobalVars.h"
#include "common/EntryKey.h"
#include "data/ResultSetModel.h"
#include "data/UDataModule1.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"

#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString S(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

TfmAthletesCenter::TfmAthletesCenter(QWidget *parent) : TfmAthletes(Variant::Dojang, parent)
{
    data::Connection *conn = DataModule1->UniConnection1;
    SCHOOL_MEMBER_SEL_CENTERID = new data::StoredProc(conn, S("SCHOOL_MEMBER_SEL_CENTERID"), this);
    REGISTED_DIRECTOR_SEL_CENTERID = new data::StoredProc(conn, S("REGISTED_DIRECTOR_SEL_CENTERID"), this);
    SCHOOL_MEMBER_INS = new data::StoredProc(conn, S("SCHOOL_MEMBER_INS"), this);
    REGISTED_DIRECTOR_INS_CENTER = new data::StoredProc(conn, S("REGISTED_DIRECTOR_INS_CENTER"), this);
    d_SCHOOL_MEMBER_SEL_CENTERID = new data::ResultSetModel(SCHOOL_MEMBER_SEL_CENTERID, this);

    gridSchool->setup(
        d_SCHOOL_MEMBER_SEL_CENTERID,
        {
            {.name = S("gridSchoolS_NAME"), .caption = S("도장명"), .field = S("S_NAME"), .width = 170},
            {.name = S("gridSchoolC_NAME"), .caption = S("관장명"), .field = S("C_NAME"), .width = 100},
            {.name = S("gridSchoolID"), .field = S("ID"), .visible = false},
            {.name = S("gridSchoolJIGWI"), .field = S("JIGWI"), .visible = false},
            {.name = S("gridSchoolCENTER_ID"), .field = S("CENTER_ID"), .visible = false},
        });
    connect(gridSchool, &ResultGrid::focusedRowChanged, this, [this] { gridSchoolFocusedRecordChanged(); });

    // The registration notice lies over the athlete grid.
    PanelMSG = new QFrame(grpAthlete);
    PanelMSG->setObjectName(S("PanelMSG"));
    PanelMSG->setFixedSize(478, 165);
    PanelMSG->setAutoFillBackground(true);
    PanelMSG->setStyleSheet(S("QFrame#PanelMSG { background: #C00000; border: 1px solid #800000; }"));
    auto *caption = new QLabel(S("[ 겨루기 참가도장 등록 알림 ]"), PanelMSG);
    caption->setObjectName(S("lblPanelCaption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(S("background: navy; color: yellow; font-weight: bold; padding: 4px;"));
    auto *text = new QLabel(S("도장명으로 겨루기에 참가 하려면 로그인한 사용자의\n"
                              "도장을 겨루기 참가 도장으로 등록해야 합니다.\n"
                              "아래 겨루기 참가도장 등록버튼을 눌러 도장을 등록하세요."),
                            PanelMSG);
    text->setObjectName(S("lblPanelText"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(S("color: white; font-weight: bold;"));
    btnRegistCenter = new QPushButton(S("겨루기 참가도장 등록"), PanelMSG);
    btnRegistCenter->setObjectName(S("btnRegistCenter"));
    auto *panelLayout = new QVBoxLayout(PanelMSG);
    panelLayout->setContentsMargins(0, 0, 0, 8);
    panelLayout->addWidget(caption);
    panelLayout->addWidget(text, 1);
    panelLayout->addWidget(btnRegistCenter, 0, Qt::AlignHCenter);
    PanelMSG->raise();
    gridAthlete->installEventFilter(this);
    connect(btnRegistCenter, &QPushButton::clicked, this, &TfmAthletesCenter::btnRegistCenterClick);
}

void TfmAthletesCenter::placePanel()
{
    const QRect g = gridAthlete->geometry();
    PanelMSG->move(g.center().x() - PanelMSG->width() / 2, g.center().y() - PanelMSG->height() / 2);
    PanelMSG->raise();
}

void TfmAthletesCenter::resizeEvent(QResizeEvent *event)
{
    TfmAthletes::resizeEvent(event);
    placePanel();
}

bool TfmAthletesCenter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == gridAthlete && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placePanel();
    return TfmAthletes::eventFilter(watched, event);
}

void TfmAthletesCenter::loadCenterIds()
{
    SCHOOL_MEMBER_SEL_CENTERID->setParam(S("CENTER_NO"), CenterId);
    OpenOrRefresh(*SCHOOL_MEMBER_SEL_CENTERID);
    REGISTED_DIRECTOR_SEL_CENTERID->setParam(S("CENTER_NO"), CenterId);
    OpenOrRefresh(*REGISTED_DIRECTOR_SEL_CENTERID);
    CurAssignDirectorId = REGISTED_DIRECTOR_SEL_CENTERID->recordCount() > 0
                              ? REGISTED_DIRECTOR_SEL_CENTERID->value(0, S("ID")).toInt()
                              : 0;
    CurSchoolId = SCHOOL_MEMBER_SEL_CENTERID->recordCount() > 0
                      ? SCHOOL_MEMBER_SEL_CENTERID->value(0, S("ID")).toInt()
                      : 0;
}

void TfmAthletesCenter::FormShow()
{
    openCompetitions();
    loadCenterIds();
    LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
    IS_OPENED = true;
    PanelMSG->setVisible(gridSchool->rowCount() == 0);
    placePanel();
}

void TfmAthletesCenter::gridSchoolFocusedRecordChanged()
{
    if (IS_OPENED)
        LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
}

int TfmAthletesCenter::newEntryDirectorId() const
{
    return CurAssignDirectorId;
}

QString TfmAthletesCenter::printCenterName() const
{
    return gridSchool->focusedValue(S("S_NAME")).toString();
}

void TfmAthletesCenter::btnRegistCenterClick()
{
    const QString guid = EntryGuid();
    const QDate today = QDate::currentDate();
    {
        // Both records or neither: a team record without its official would leave the dojang stuck.
        data::UnitOfWork work(*DataModule1->UniConnection1);
        SCHOOL_MEMBER_INS->setParam(S("REG_DATE"), today);
        SCHOOL_MEMBER_INS->setParam(S("M_KIND"), 4);
        SCHOOL_MEMBER_INS->setParam(S("S_NAME"), CenterName);
        SCHOOL_MEMBER_INS->setParam(S("C_NAME"), CenterOwner);
        SCHOOL_MEMBER_INS->setParam(S("JIGWI"), S("관장"));
        SCHOOL_MEMBER_INS->setParam(S("CENTER_ID"), CenterId);
        SCHOOL_MEMBER_INS->execute();

        data::StoredProc &d = *REGISTED_DIRECTOR_INS_CENTER;
        d.setParam(S("SCHOOL_ID"), 0);
        d.setParam(S("REG_YEAR"), today.year());
        d.setParam(S("REG_DATE"), today);
        d.setParam(S("M_KIND"), 1);
        d.setParam(S("M_NAME"), CenterOwner);
        d.setParam(S("M_JIGWI"), 3);
        for (const char *empty : {"M_JUMIN", "M_TEL", "M_EMAIL", "M_ADDR", "M_DANNO", "M_JUDGENO"})
            d.setParam(S(empty), QString(""));
        d.setParam(S("SCHOOL_KIND"), 4);
        d.setParam(S("M_DAN"), 0);
        d.setParam(S("M_JUDGE"), 0);
        d.setParam(S("HAS_PICTURE"), 0);
        for (const char *attach : {"ATTACH1", "ATTACH2", "ATTACH3", "ATTACH4"})
            d.setParam(S(attach), 0);
        d.setParam(S("GUID_NO"), guid);
        d.setParam(S("APPROVED"), 1);
        d.setParam(S("CENTER_ID"), CenterId);
        d.executeWithFreshKey(S("GUID_NO"));
        work.commit();
    }
    loadCenterIds();
    // The list was loaded for "no team"; show the new team's (empty) list, so entries added now appear.
    LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
    PanelMSG->hide();
    MessageService::show(this, S("겨루기참가도장 등록완료."));
}
