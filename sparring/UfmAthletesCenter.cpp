/*
 * Adapts the athlete entry window to a dojang: the middle grid lists the dojang's own team record,
 * read by CENTER_NO, instead of a director's school assignments. The official and school ids come
 * from the first rows of two lookups read with the competitions, not from the focused grid row.
 * When the dojang has no team record, a notice panel centred over the athlete grid offers a
 * button. That button inserts the team record and its official in one unit of work, rereads both
 * ids and loads the new team's list.
 */
#include "sparring/UfmAthletesCenter.h"

#include "app/GlobalVars.h"
#include "common/EntryKey.h"
#include "data/ResultSetModel.h"
#include "data/UDataModule1.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"
#include "widgets/SlotGuard.h"

#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace GlobalVars;

TfmAthletesCenter::TfmAthletesCenter(QWidget *parent) : TfmAthletes(Variant::Dojang, parent)
{
    // These four procedures belong to this window; the two lookups get CENTER_NO in centerLookups
    // before every read.
    data::Connection *conn = DataModule1->UniConnection1;
    SCHOOL_MEMBER_SEL_CENTERID =
        new data::StoredProc(conn, QStringLiteral("SCHOOL_MEMBER_SEL_CENTERID"), this);
    REGISTED_DIRECTOR_SEL_CENTERID =
        new data::StoredProc(conn, QStringLiteral("REGISTED_DIRECTOR_SEL_CENTERID"), this);
    SCHOOL_MEMBER_INS = new data::StoredProc(conn, QStringLiteral("SCHOOL_MEMBER_INS"), this);
    REGISTED_DIRECTOR_INS_CENTER =
        new data::StoredProc(conn, QStringLiteral("REGISTED_DIRECTOR_INS_CENTER"), this);
    // The grid shows the team-record lookup through this model, so requerying the procedure
    // refreshes the grid.
    d_SCHOOL_MEMBER_SEL_CENTERID = new data::ResultSetModel(SCHOOL_MEMBER_SEL_CENTERID, this);

    gridSchool->setup(
        d_SCHOOL_MEMBER_SEL_CENTERID,
        {
            {.name = QStringLiteral("gridSchoolS_NAME"),
             .caption = QStringLiteral("도장명"),
             .field = QStringLiteral("S_NAME"),
             .width = 170},
            {.name = QStringLiteral("gridSchoolC_NAME"),
             .caption = QStringLiteral("관장명"),
             .field = QStringLiteral("C_NAME"),
             .width = 100},
            {.name = QStringLiteral("gridSchoolID"), .field = QStringLiteral("ID"), .visible = false},
            {.name = QStringLiteral("gridSchoolJIGWI"), .field = QStringLiteral("JIGWI"), .visible = false},
            {.name = QStringLiteral("gridSchoolCENTER_ID"),
             .field = QStringLiteral("CENTER_ID"),
             .visible = false},
        });
    // This connects the override. The base school-grid connection is made only by the public base
    // constructor, which this class does not use.
    SlotGuard::connect(gridSchool, &ResultGrid::focusedRowChanged, this,
                       &TfmAthletesCenter::gridSchoolFocusedRecordChanged);

    // The registration notice lies over the athlete grid.
    PanelMSG = new QFrame(grpAthlete);
    PanelMSG->setObjectName(QStringLiteral("PanelMSG"));
    PanelMSG->setFixedSize(478, 165);
    PanelMSG->setAutoFillBackground(true);
    PanelMSG->setStyleSheet(
        QStringLiteral("QFrame#PanelMSG { background: #C00000; border: 1px solid #800000; }"));
    auto *caption = new QLabel(QStringLiteral("[ 겨루기 참가도장 등록 알림 ]"), PanelMSG);
    caption->setObjectName(QStringLiteral("lblPanelCaption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(
        QStringLiteral("background: navy; color: yellow; font-weight: bold; padding: 4px;"));
    auto *text = new QLabel(QStringLiteral("도장명으로 겨루기에 참가 하려면 로그인한 사용자의\n"
                                           "도장을 겨루기 참가 도장으로 등록해야 합니다.\n"
                                           "아래 겨루기 참가도장 등록버튼을 눌러 도장을 등록하세요."),
                            PanelMSG);
    text->setObjectName(QStringLiteral("lblPanelText"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    btnRegistCenter = new QPushButton(QStringLiteral("겨루기 참가도장 등록"), PanelMSG);
    btnRegistCenter->setObjectName(QStringLiteral("btnRegistCenter"));
    auto *panelLayout = new QVBoxLayout(PanelMSG);
    panelLayout->setContentsMargins(0, 0, 0, 8);
    panelLayout->addWidget(caption);
    panelLayout->addWidget(text, 1);
    panelLayout->addWidget(btnRegistCenter, 0, Qt::AlignHCenter);
    PanelMSG->raise();
    // The filter follows the grid's own moves and resizes, which do not always come with a window
    // resize.
    gridAthlete->installEventFilter(this);
    SlotGuard::connect(btnRegistCenter, &QPushButton::clicked, this,
                       &TfmAthletesCenter::btnRegistCenterClick);
}

void TfmAthletesCenter::placePanel()
{
    const QRect g = gridAthlete->geometry();
    // For example, with the grid at x 10, y 20, width 600, height 400, the centre is (309, 219),
    // so the 478 by 165 panel goes to (70, 137).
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
    // The event is always passed on; the filter only repositions and never consumes.
    return TfmAthletes::eventFilter(watched, event);
}

QList<data::StoredProc *> TfmAthletesCenter::centerLookups()
{
    // The parameters are set on both lookups before returning, so every caller reads them for the
    // current CenterId.
    for (data::StoredProc *p : {SCHOOL_MEMBER_SEL_CENTERID, REGISTED_DIRECTOR_SEL_CENTERID})
        p->setParam(QStringLiteral("CENTER_NO"), CenterId);
    return {SCHOOL_MEMBER_SEL_CENTERID, REGISTED_DIRECTOR_SEL_CENTERID};
}

void TfmAthletesCenter::loadCenterIds()
{
    // This is a synchronous requery, unlike the one done during opening, so the ids are current
    // when the next line runs.
    data::StoredProc::requeryTogether(centerLookups());
    takeCenterIds();
}

void TfmAthletesCenter::takeCenterIds()
{
    // The first row's ID is used; an empty result gives 0.
    CurAssignDirectorId = REGISTED_DIRECTOR_SEL_CENTERID->recordCount() > 0
                              ? REGISTED_DIRECTOR_SEL_CENTERID->value(0, QStringLiteral("ID")).toInt()
                              : 0;
    CurSchoolId = SCHOOL_MEMBER_SEL_CENTERID->recordCount() > 0
                      ? SCHOOL_MEMBER_SEL_CENTERID->value(0, QStringLiteral("ID")).toInt()
                      : 0;
}

void TfmAthletesCenter::FormShow()
{
    // The competitions and the dojang's team record in one request.
    openCompetitions(centerLookups(), [this] {
        takeCenterIds();
        LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
        IS_OPENED = true;
        // The notice shows only when the dojang has no team record.
        PanelMSG->setVisible(gridSchool->rowCount() == 0);
        placePanel();
    });
}

void TfmAthletesCenter::gridSchoolFocusedRecordChanged()
{
    // The ids are not read from the focused row; they stay as takeCenterIds set them.
    if (IS_OPENED)
        LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
}

int TfmAthletesCenter::newEntryDirectorId() const
{
    // This is the registered official's id from the lookup, not the focused grid row.
    return CurAssignDirectorId;
}

QString TfmAthletesCenter::printCenterName() const
{
    return gridSchool->focusedValue(QStringLiteral("S_NAME")).toString();
}

void TfmAthletesCenter::btnRegistCenterClick()
{
    const QString guid = EntryGuid();
    const QDate today = QDate::currentDate();
    {
        // Both records or neither: a team record without its official would leave the dojang stuck.
        data::UnitOfWork work(*DataModule1->UniConnection1);
        SCHOOL_MEMBER_INS->setParam(QStringLiteral("REG_DATE"), today);
        // The numeric and text codes here are passed as the procedures expect; only the names, the
        // owner and CenterId come from the session.
        SCHOOL_MEMBER_INS->setParam(QStringLiteral("M_KIND"), 4);
        SCHOOL_MEMBER_INS->setParam(QStringLiteral("S_NAME"), CenterName);
        SCHOOL_MEMBER_INS->setParam(QStringLiteral("C_NAME"), CenterOwner);
        SCHOOL_MEMBER_INS->setParam(QStringLiteral("JIGWI"), QStringLiteral("관장"));
        SCHOOL_MEMBER_INS->setParam(QStringLiteral("CENTER_ID"), CenterId);
        SCHOOL_MEMBER_INS->execute();

        data::StoredProc &d = *REGISTED_DIRECTOR_INS_CENTER;
        d.setParam(QStringLiteral("SCHOOL_ID"), 0);
        d.setParam(QStringLiteral("REG_YEAR"), today.year());
        d.setParam(QStringLiteral("REG_DATE"), today);
        d.setParam(QStringLiteral("M_KIND"), 1);
        d.setParam(QStringLiteral("M_NAME"), CenterOwner);
        d.setParam(QStringLiteral("M_JIGWI"), 3);
        // These six text inputs are sent as empty strings.
        for (const char *empty : {"M_JUMIN", "M_TEL", "M_EMAIL", "M_ADDR", "M_DANNO", "M_JUDGENO"})
            d.setParam(QLatin1String(empty), QString(QLatin1String("")));
        d.setParam(QStringLiteral("SCHOOL_KIND"), 4);
        d.setParam(QStringLiteral("M_DAN"), 0);
        d.setParam(QStringLiteral("M_JUDGE"), 0);
        d.setParam(QStringLiteral("HAS_PICTURE"), 0);
        for (const char *attach : {"ATTACH1", "ATTACH2", "ATTACH3", "ATTACH4"})
            d.setParam(QLatin1String(attach), 0);
        d.setParam(QStringLiteral("GUID_NO"), guid);
        d.setParam(QStringLiteral("APPROVED"), 1);
        d.setParam(QStringLiteral("CENTER_ID"), CenterId);
        // The official record gets the GUID made at the start; commit follows only after both
        // executions return.
        d.executeWithFreshKey(QStringLiteral("GUID_NO"));
        work.commit();
    }
    // The new ids are read after the commit, so the list and later inserts use the new team record
    // and official.
    loadCenterIds();
    // The list was loaded for "no team"; show the new team's (empty) list, so entries added now appear.
    LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
    // Once the dojang has a team record, the notice is hidden.
    PanelMSG->hide();
    MessageService::show(this, QStringLiteral("겨루기참가도장 등록완료."));
}
