/*
 * Shows a dojang's pumsae entries for a competition, with the members of the focused team below
 * them, and adds, edits, deletes, totals and prints those entries. FormShow fills the grids in a
 * chain: competitions first, then the dojang (from the login's rows or a new query), then the
 * entry list. IS_OPENED stays false until that chain ends, so the focus handlers do not reload
 * anything while it runs. m_listLoading and m_membersDeferred link the list load to the member
 * fetch, so that only one member query runs after a list arrives. Each change goes through the
 * TfmAthletePumEdit dialog and then through stored procedures run as one unit; the list is then
 * read again and the changed row is focused.
 */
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
#include "widgets/BusyCover.h"
#include "widgets/MessageService.h"
#include "widgets/ReportPreview.h"
#include "widgets/ResultGrid.h"
#include "widgets/ResultGridView.h"
#include "widgets/SlotGuard.h"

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
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>
#include <memory>

using namespace GlobalVars;

namespace {

// Used both by the base window and as the window title.
const QString kTitle = QStringLiteral("온라인 대회접수(품새)");

// Today in the workstation's short date format; a format longer than the stored ten characters
// falls back to the ISO date rather than being cut.
QString entryDate()
{
    const QDate today = QDate::currentDate();
    const QString text = QLocale::system().toString(today, QLocale::ShortFormat);
    // A short text of up to ten characters is kept as it is; one of eleven or more is replaced by
    // the ISO form, which has ten characters for a four-digit year.
    return text.size() <= 10 ? text : today.toString(Qt::ISODate);
}

} // namespace

// Creates every stored procedure on the shared connection with this window as parent, so they are
// freed with it. The three models must exist before buildLayout, because each grid's setup binds
// to one of them.
TfmAthletesPum::TfmAthletesPum(QWidget *parent) : EntryListWindow(kTitle, parent)
{
    setObjectName(QStringLiteral("fmAthletesPum"));
    setWindowTitle(kTitle);

    data::Connection *conn = DataModule1->UniConnection1;
    // Captures conn by reference; this is only safe because the lambda is used inside the
    // constructor.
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
    // Only the center, entry and team-member procedures get a model; the insert, update, delete
    // and exist procedures are only executed.
    d_REGISTED_CENTER_SEL_SEARCH = new data::ResultSetModel(REGISTED_CENTER_SEL_SEARCH, this);
    d_APPLIED_ATHLETE2_SEL = new data::ResultSetModel(APPLIED_ATHLETE2_SEL, this);
    d_APPLIED_TEAM_ATHLETE_SEL = new data::ResultSetModel(APPLIED_TEAM_ATHLETE_SEL, this);

    buildLayout();
}

TfmAthletesPum::~TfmAthletesPum() = default;

// Declares each grid's columns and binds the grid to its model, puts the grids into the columns of
// the base window, and wires the buttons and the focus changes to this window's slots.
void TfmAthletesPum::buildLayout()
{
    // Left column, below the competitions: dojang records, fee panel.
    auto *centerBox = new QGroupBox(QStringLiteral("소속도장(체육관)"), this);
    gridCenter = new ResultGrid(centerBox);
    gridCenter->setObjectName(QStringLiteral("gridCenter"));
    gridCenter->setAccessibleName(QStringLiteral("소속도장(체육관)"));
    {
        const QString g = QStringLiteral("gridCenter");
        QVector<GridColumn> cols;
        cols << gridColumn(g, "CENTER_NAME", QStringLiteral("도장(체육관)명"), 110)
             << gridColumn(g, "C_AREA", QStringLiteral("지역명"), 60)
             << gridColumn(g, "C_NAME", QStringLiteral("성명"), 60)
             << gridColumn(g, "MOBILE", QStringLiteral("휴대전화"), 100) << hiddenColumn(g, "ID")
             << hiddenColumn(g, "BIRTH_DAY") << hiddenColumn(g, "TEL", QStringLiteral("전화번호"));
        gridCenter->setup(d_REGISTED_CENTER_SEL_SEARCH, cols);
    }
    (new QVBoxLayout(centerBox))->addWidget(gridCenter);
    // A stretch of 1 lets the dojang box take the spare height above the fee panel.
    leftColumn()->addWidget(centerBox, 1);

    m_fee = new TPumsaeFeePanel(this);
    leftColumn()->addWidget(m_fee);
    SlotGuard::connect(m_fee->calculateButton(), &QPushButton::clicked, this,
                       &TfmAthletesPum::btnCalculateClick);

    // Right: entries and the members of the focused team.
    QGroupBox *athleteBox = grpAthlete;
    QVBoxLayout *right = athleteColumn();
    SlotGuard::connect(btnAthleteAdd, &QPushButton::clicked, this, &TfmAthletesPum::btnAthleteAddClick);
    SlotGuard::connect(btnAthleteEdit, &QPushButton::clicked, this, &TfmAthletesPum::btnAthleteEditClick);
    SlotGuard::connect(btnAthleteDel, &QPushButton::clicked, this, &TfmAthletesPum::btnAthleteDelClick);
    SlotGuard::connect(btnPrint, &QPushButton::clicked, this, &TfmAthletesPum::btnPrintClick);

    gridAthlete = new ResultGrid(athleteBox);
    gridAthlete->setObjectName(QStringLiteral("gridAthlete"));
    gridAthlete->setAccessibleName(QStringLiteral("대회참가선수"));
    {
        const QString g = QStringLiteral("gridAthlete");
        QVector<GridColumn> cols;
        GridColumn c;
        c.name = QStringLiteral("gridAthleteColumn1");
        c.caption = QStringLiteral("번호");
        // A row-number column has no field, so it sets its name by hand instead of through
        // gridColumn.
        c.display = GridDisplay::RowNumber;
        c.align = Qt::AlignCenter;
        c.width = 40;
        cols << c;
        c = gridColumn(g, "A_GROUP", QStringLiteral("조별"), 50);
        c.display = GridDisplay::ValueText;
        c.texts = {{0, QStringLiteral("A조")}, {1, QStringLiteral("B조")}};
        c.align = Qt::AlignCenter;
        // A group cell merges with its neighbour only when both the group and the category match.
        // sortIndex 0, 1 and 2 order the list by group, then category, then event.
        c.merge = mergeWhenEqual({QStringLiteral("A_GROUP"), QStringLiteral("PLAYER_GROUP")});
        c.sortIndex = 0;
        cols << c;
        c = gridColumn(g, "PLAYER_GROUP", QStringLiteral("출전선수구분"), 110);
        c.display = GridDisplay::Lookup;
        c.lookup = &DataModule1->proc(QStringLiteral("APPLIED_KIND_LOOKUP"));
        c.lookupText = QStringLiteral("K_NAME");
        c.merge = mergeWhenEqual({QStringLiteral("PLAYER_GROUP")});
        c.sortIndex = 1;
        cols << c;
        c = gridColumn(g, "A_WEIGHT", QStringLiteral("종목 및 부별"), 110);
        c.display = GridDisplay::Lookup;
        c.lookup = &DataModule1->proc(QStringLiteral("ATHLETE_WEIGHT_LOOKUP"));
        c.lookupText = QStringLiteral("W_NAME");
        c.merge = mergeWhenEqual({QStringLiteral("A_WEIGHT"), QStringLiteral("PLAYER_GROUP")});
        c.sortIndex = 2;
        cols << c;
        c = gridColumn(g, "TEAM_NO", QStringLiteral("팀No"), 44);
        c.display = GridDisplay::Number;
        c.format = QStringLiteral("#");
        c.align = Qt::AlignCenter;
        // Team numbers merge only inside one event, so team 1 of two different events stays as two
        // cells.
        c.merge = mergeWhenEqual({QStringLiteral("TEAM_NO"), QStringLiteral("A_WEIGHT")});
        cols << c;
        cols << gridColumn(g, "A_NAME", QStringLiteral("선수명"), 90);
        c = gridColumn(g, "A_JUMIN", QStringLiteral("주민번호"), 110);
        c.display = GridDisplay::ResidentNumber;
        cols << c;
        c = gridColumn(g, "A_PAYED", QStringLiteral("승인"), 40);
        c.display = GridDisplay::ValueIcon;
        c.icons = approvalIcons();
        c.texts = approvalTexts();
        c.align = Qt::AlignCenter;
        cols << c;
        // btnCalculateClick reads this column's footer sum under the key gridAthleteA_PRICE, so
        // that key has to follow any rename of this field or grid.
        c = gridColumn(g, "A_PRICE", QStringLiteral("참가비"), 70);
        c.display = GridDisplay::Number;
        c.format = QStringLiteral("#,0");
        c.align = Qt::AlignRight | Qt::AlignVCenter;
        c.emphasis = true;
        c.footerSum = true;
        cols << c;
        cols << gridColumn(g, "SCHOOL_NAME", QStringLiteral("학교명"), 120);
        // These fields are not shown but are still read from the focused row: ID and A_GUID by
        // edit, delete and the member fetch, PLAYER_GROUP and A_WEIGHT to prefill the editor.
        cols << hiddenColumn(g, "ID") << hiddenColumn(g, "CATEGORY_ID")
             << hiddenColumn(g, "A_IDX", QStringLiteral("번호"))
             << hiddenColumn(g, "A_YEAR", QStringLiteral("학년")) << hiddenColumn(g, "REG_DATE");
        c = hiddenColumn(g, "HAS_PICTURE", QStringLiteral("사진"));
        c.display = GridDisplay::ValueText;
        c.texts = {{0, QStringLiteral("아니오")}, {1, QStringLiteral("예")}};
        cols << c;
        cols << hiddenColumn(g, "A_GUID") << hiddenColumn(g, "SCHOOL_ID") << hiddenColumn(g, "COMPET_ID")
             << hiddenColumn(g, "DIRECTOR_NAME") << hiddenColumn(g, "LOCATION_NAME");
        gridAthlete->setup(d_APPLIED_ATHLETE2_SEL, cols);
    }
    // The stretches 3 and 1 give the entry list three quarters of the spare height and the team
    // grid one quarter.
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
        cols << gridColumn(g, "TEAM_NAME", QStringLiteral("팀명"), 120);
        GridColumn c = gridColumn(g, "TEAM_NO", QStringLiteral("팀번호"), 60);
        c.align = Qt::AlignCenter;
        cols << c;
        c = gridColumn(g, "A_IDX", QStringLiteral("순번"), 50);
        c.align = Qt::AlignCenter;
        cols << c;
        cols << gridColumn(g, "A_NAME", QStringLiteral("선수명"), 100);
        c = gridColumn(g, "A_JUMIN", QStringLiteral("주민번호"), 120);
        c.display = GridDisplay::ResidentNumber;
        cols << c << hiddenColumn(g, "ID") << hiddenColumn(g, "JONGMOK") << hiddenColumn(g, "TEAM_ID")
             << hiddenColumn(g, "A_GUID");
        gridTeam->setup(d_APPLIED_TEAM_ATHLETE_SEL, cols);
        // Long team names wrap instead of being cut.
        gridTeam->view()->setWordWrap(true);
        // Rows grow to fit wrapped names; without this the word wrap above would be cut at the
        // default row height.
        gridTeam->view()->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    right->addWidget(gridTeam, 1);

    // These three connections drive every reload after opening; the first two return early until
    // IS_OPENED is set.
    SlotGuard::connect(gridCompet, &ResultGrid::focusedRowChanged, this,
                       &TfmAthletesPum::gridCompetFocusedRecordChanged);
    SlotGuard::connect(gridCenter, &ResultGrid::focusedRowChanged, this,
                       &TfmAthletesPum::gridCenterFocusedRecordChanged);
    SlotGuard::connect(gridAthlete, &ResultGrid::focusedRowChanged, this,
                       &TfmAthletesPum::gridAthleteFocusedRecordChanged);
}

// IS_OPENED is cleared only when the close is accepted. A refused close keeps the focus handlers
// working.
void TfmAthletesPum::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        IS_OPENED = false;
}

void TfmAthletesPum::takeCompetRow()
{
    readCompetition(CurCompetId, CurCompetName, CurCompetStatus);
}

// Runs in order: competitions are queried, the first competition is focused and read, the search
// parameters are set from the login, and the dojang rows are shown. centerShown then loads the
// list. If any step fails, openingFailed is called, and the error is thrown on unless it was a
// cancel.
void TfmAthletesPum::FormShow()
{
    const auto failed = [this](const data::DbError &e) {
        openingFailed();
        // A cancelled load ends quietly. Any other DbError goes on to the caller after
        // openingFailed has run.
        if (e.kind() != data::DbError::Kind::Cancelled)
            throw e;
    };
    const auto centerShown = [this] {
        // Focusing row 0 before reading ID makes CurSchoolId the first dojang's ID, or whatever
        // focusedValue gives when there is no row.
        gridCenter->focusRow(0);
        CurSchoolId = gridCenter->focusedValue(QStringLiteral("ID")).toInt();
        ApplyCompetStatus();
        LoadAthleteList(CurCompetId, CurSchoolId);
        // Set last, so the status change and the list load above do not trigger the focus handlers
        // a second time.
        IS_OPENED = true;
    };
    data::StoredProc &compet = DataModule1->proc(QStringLiteral("COMPETITIONS_SEL_SHOW"));
    watch(compet.requeryAsync(this,
                              [this, failed, centerShown] {
                                  gridCompet->focusRow(0);
                                  takeCompetRow();
                                  REGISTED_CENTER_SEL_SEARCH->setParam(QStringLiteral("NAME"), LoginName);
                                  REGISTED_CENTER_SEL_SEARCH->setParam(QStringLiteral("JUMIN"), LoginBirth);
                                  // The dojang as the login found it: the login lookup is not run again.
                                  if (!CenterRows.isEmpty()) {
                                      REGISTED_CENTER_SEL_SEARCH->showRows({CenterColumns, CenterRows});
                                      centerShown();
                                  } else {
                                      watch(REGISTED_CENTER_SEL_SEARCH->requeryAsync(this, centerShown),
                                            Busy::loading(), failed);
                                  }
                              }),
          Busy::loading(), failed);
}

// A new competition may have a different status, so the buttons are updated before the list is
// read again for the same dojang.
void TfmAthletesPum::gridCompetFocusedRecordChanged()
{
    if (!IS_OPENED)
        return;
    takeCompetRow();
    ApplyCompetStatus();
    LoadAthleteList(CurCompetId, CurSchoolId);
}

// Only the dojang changed, so the competition status stays as it is and only the list is reloaded.
void TfmAthletesPum::gridCenterFocusedRecordChanged()
{
    if (!IS_OPENED)
        return;
    CurSchoolId = gridCenter->focusedValue(QStringLiteral("ID")).toInt();
    LoadAthleteList(CurCompetId, CurSchoolId);
}

// For example, a load that moves the focus over rows 0, 1 and 2 only sets the flag three times,
// and RefreshList then fetches the members once, for the row the load left focused.
void TfmAthletesPum::gridAthleteFocusedRecordChanged()
{
    // While the list is being read the focus follows its rows: the members wait for the list.
    if (m_listLoading)
        m_membersDeferred = true;
    else
        LoadTeamMembers();
}

void TfmAthletesPum::LoadAthleteList(int competId, int centerId)
{
    APPLIED_ATHLETE2_SEL->setParam(QStringLiteral("COMPET"), competId);
    APPLIED_ATHLETE2_SEL->setParam(QStringLiteral("SCHOOL"), centerId);
    RefreshList();
}

// then runs only after a successful load, once the deferred member fetch has started.
// savedAndShown uses it to focus the changed row.
void TfmAthletesPum::RefreshList(std::function<void()> then)
{
    // Members are fetched again for what the new list holds: another client may have changed them.
    APPLIED_TEAM_ATHLETE_SEL->clearCache();
    m_listLoading = true;
    loadAthletes(
        APPLIED_ATHLETE2_SEL, gridCenter,
        [this, then = std::move(then)] {
            m_listLoading = false;
            // std::exchange reads the flag and clears it in one step, so a later load does not
            // fetch the members again because of an old request.
            if (std::exchange(m_membersDeferred, false))
                LoadTeamMembers();
            if (then)
                then();
        },
        [this] {
            // No list, no members: nothing stale stays on screen.
            m_listLoading = false;
            m_membersDeferred = false;
            // Closing the member query empties the team grid, so members of a team from the old
            // list cannot stay on screen.
            APPLIED_TEAM_ATHLETE_SEL->close();
        });
}

void TfmAthletesPum::ApplyCompetStatus()
{
    applyCompetStatus(CurCompetStatus);
}

// Fetches the members of the focused entry by its A_GUID. The JONGMOK value 1 is the same one
// insertMembers writes, so this query finds the rows that code stored.
void TfmAthletesPum::LoadTeamMembers()
{
    APPLIED_TEAM_ATHLETE_SEL->setParam(QStringLiteral("T_JONGMOK"), 1);
    APPLIED_TEAM_ATHLETE_SEL->setParam(QStringLiteral("T_A_GUID"),
                                       gridAthlete->focusedValue(QStringLiteral("A_GUID")).toString());
    // A team seen before shows from the cache: moving through the list costs no round trip.
    APPLIED_TEAM_ATHLETE_SEL->requeryCached();
}

// The individual flag and the refusal pointer are passed to saved unchanged; refusal receives the
// server's message when there is one the user can fix.
bool TfmAthletesPum::savedInUnit(const std::function<void()> &save, bool individual, QString *refusal)
{
    // An entry and its members are stored together or not at all; another user's change in the
    // way is waited for and tried again.
    return saved([&save] { data::runInUnit(*DataModule1->UniConnection1, save); }, individual, refusal);
}

// Returns false without reloading when the save fails. key() is called when the lambda is created,
// after the save, so an insert's key is the GUID the save left in stored. fallbackRow -1 means no
// fallback; edit passes its old row so the focus stays in place if the ID is not found.
bool TfmAthletesPum::savedAndShown(const std::function<void()> &save, bool individual, const QString &field,
                                   const std::function<QVariant()> &key, int fallbackRow, QString *refusal)
{
    if (!savedInUnit(save, individual, refusal))
        return false;
    RefreshList([this, field, value = key(), fallbackRow] {
        if (!gridAthlete->locate(field, value) && fallbackRow >= 0)
            gridAthlete->focusRow(fallbackRow);
    });
    return true;
}

// A team entry carries the team name in A_NAME, no resident number, and the group from the team
// page's box (cbJo2). An individual entry uses the individual page's fields and cbJo. Price and
// category come from the editor's focused category row.
void TfmAthletesPum::putEntry(data::StoredProc &proc, const TfmAthletePumEdit &editor, bool team)
{
    proc.setParam(QStringLiteral("A_NAME"), team ? editor.edtTeamName->text() : editor.EditName->text());
    proc.setParam(QStringLiteral("A_JUMIN"), team ? QString(QLatin1String("")) : editor.EditJumin->text());
    proc.setParam(QStringLiteral("A_WEIGHT"), editor.weightId());
    proc.setParam(QStringLiteral("PLAYER_GROUP"), editor.categoryId());
    proc.setParam(QStringLiteral("A_GROUP"),
                  TfmAthletePumEdit::groupValue(team ? editor.cbJo2 : editor.cbJo));
    proc.setParam(QStringLiteral("SCHOOL_NAME"), editor.EditSchoolName->text());
    proc.setParam(QStringLiteral("A_PRICE"), editor.categoryPrice());
}

// When EditorRunner is set, its return value is used and exec() is not called, so the add and edit
// loops run the same way either way.
int TfmAthletesPum::runEditor(TfmAthletePumEdit &editor)
{
    if (EditorRunner)
        return EditorRunner(editor);
    return editor.exec();
}

// Runs inside the caller's unit, one execute per member. A row without both a name and a resident
// number is skipped. A_IDX keeps the grid position: if only rows 0 and 2 are filled, the members
// get A_IDX 1 and 3.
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

// The editor and the GUID are made once, before the loop. A retry after a refusal therefore shows
// the same dialog and starts from the same GUID.
void TfmAthletesPum::btnAthleteAddClick()
{
    if (refuseClosedCompetition(CurCompetStatus))
        return;
    // With no dojang row, the SCHOOL_ID, director and area values below would have no row to come
    // from.
    if (gridCenter->rowCount() == 0) {
        MessageService::show(this, QStringLiteral("출전선수구분 항목을 먼저 등록하세요."));
        return;
    }
    // Freed on every path, also when a server call fails.
    auto editor = std::make_unique<TfmAthletePumEdit>(this);
    const QString guid = EntryGuid();
    // A refusal the user can mend brings the editor back with everything typed, members too.
    for (;;) {
        const int result = runEditor(*editor);
        if (result != TfmAthletePumEdit::ResultOk && result != TfmAthletePumEdit::ResultYes)
            return;
        const bool team = result == TfmAthletePumEdit::ResultYes;

        // Only individual entries are checked for duplicates, by competition, resident number and
        // group. A count above zero brings the editor back on the resident-number field and
        // inserts nothing.
        if (!team) {
            SP_GET_ATHLETE2_EXIST->setParam(QStringLiteral("C_ID"), CurCompetId);
            SP_GET_ATHLETE2_EXIST->setParam(QStringLiteral("JUMIN"), editor->EditJumin->text());
            SP_GET_ATHLETE2_EXIST->setParam(QStringLiteral("P_GROUP"),
                                            TfmAthletePumEdit::groupValue(editor->cbJo));
            SP_GET_ATHLETE2_EXIST->requery();
            if (SP_GET_ATHLETE2_EXIST->fieldInt(QStringLiteral("ID_CNT")) > 0) {
                showDuplicate();
                editor->focusRefusedField(QStringLiteral("주민번호"));
                continue;
            }
        }

        auto &ins = *APPLIED_ATHLETE2_INS;
        putEntry(ins, *editor, team);
        // A new entry starts unpaid, with no picture and zeros in its numbered fields; it is dated
        // by entryDate.
        ins.setParam(QStringLiteral("CATEGORY_ID"), 0);
        ins.setParam(QStringLiteral("A_YEAR"), 0);
        ins.setParam(QStringLiteral("REG_DATE"), entryDate());
        ins.setParam(QStringLiteral("A_PAYED"), 0);
        ins.setParam(QStringLiteral("A_IDX"), 0);
        ins.setParam(QStringLiteral("HAS_PICTURE"), 0);
        ins.setParam(QStringLiteral("SCHOOL_ID"), gridCenter->focusedValue(QStringLiteral("ID")));
        ins.setParam(QStringLiteral("COMPET_ID"), CurCompetId);
        ins.setParam(QStringLiteral("DIRECTOR_NAME"), gridCenter->focusedValue(QStringLiteral("C_NAME")));
        ins.setParam(QStringLiteral("LOCATION_NAME"), gridCenter->focusedValue(QStringLiteral("C_AREA")));
        // An individual entry always stores team number 0, whatever the spin box holds.
        ins.setParam(QStringLiteral("TEAM_NO"), team ? editor->edtTeamNo->value() : 0);

        QString stored;
        QString refusal;
        if (savedAndShown(
                [&] {
                    ins.setParam(QStringLiteral("A_GUID"), guid);
                    // Members are linked by the A_GUID the call left in the parameter, read back
                    // into stored, not by the local guid.
                    ins.executeWithFreshKey(QStringLiteral("A_GUID"));
                    stored = ins.param(QStringLiteral("A_GUID")).toString();
                    if (team)
                        insertMembers(*editor, stored);
                },
                !team, QStringLiteral("A_GUID"), [&] { return QVariant(stored); }, -1, &refusal) ||
            refusal.isEmpty())
            return;
        editor->focusRefusedField(refusal);
    }
}

// Prefills both pages from the focused row, since the dialog's result decides which page is saved.
// The row's name fills both the athlete name and the team name.
void TfmAthletesPum::btnAthleteEditClick()
{
    if (!mayChangeEntry(gridAthlete, CurCompetStatus))
        return;
    auto editor = std::make_unique<TfmAthletePumEdit>(this);
    // Read before the dialog runs, so the fallback row is the one that was edited even though the
    // save reloads the list.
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

    for (;;) {
        const int result = runEditor(*editor);
        if (result != TfmAthletePumEdit::ResultOk && result != TfmAthletePumEdit::ResultYes)
            return;
        const bool team = result == TfmAthletePumEdit::ResultYes;

        auto &upd = *APPLIED_ATHLETE2_UPD;
        putEntry(upd, *editor, team);
        upd.setParam(QStringLiteral("ID"), id);
        upd.setParam(QStringLiteral("TEAM_NO"), editor->edtTeamNo->value());

        // The entry and its replaced members change together: a failure keeps the old team.
        QString refusal;
        if (savedAndShown(
                [&] {
                    upd.execute();
                    // The old members are deleted by the unchanged GUID before the new ones are
                    // inserted, so one set replaces the other. The reverse order would delete the
                    // new rows too.
                    if (team) {
                        APPLIED_TEAM_ATHLETE_DEL->setParam(QStringLiteral("AGUID"), guid);
                        APPLIED_TEAM_ATHLETE_DEL->execute();
                        insertMembers(*editor, guid);
                    }
                },
                !team, QStringLiteral("ID"), [&] { return id; }, position, &refusal) ||
            refusal.isEmpty())
            return;
        editor->focusRefusedField(refusal);
    }
}

// Deletes the focused entry after a confirmation. The list is reloaded only if the delete was
// stored; after a failure the list stays as it was.
void TfmAthletesPum::btnAthleteDelClick()
{
    if (!mayChangeEntry(gridAthlete, CurCompetStatus))
        return;
    if (!MessageService::confirmDelete(this))
        return;
    // The server removes a team's members with the entry.
    APPLIED_ATHLETE2_DEL->setParam(QStringLiteral("ID"), gridAthlete->focusedValue(QStringLiteral("ID")));
    if (savedInUnit([this] { APPLIED_ATHLETE2_DEL->execute(); }, false))
        RefreshList();
}

void TfmAthletesPum::btnCalculateClick()
{
    // An empty list owes nothing: a total left over from another dojang or competition would
    // tell the user to pay for entries this list does not hold. A long list's total shows once
    // all its rows are in (the list tells when).
    if (!gridAthlete->isComplete()) {
        m_fee->setTotalText(QString());
        return;
    }
    // FeeText formats the sum of the A_PRICE column over all rows of the finished list.
    m_fee->setTotalText(FeeText(gridAthlete->footerSum(QStringLiteral("gridAthleteA_PRICE"))));
}

// Builds the receipt from the focused dojang, the competition name and one record per list row
// from ReceiptRows. The preview is kept in m_preview.
void TfmAthletesPum::btnPrintClick()
{
    report::Record center;
    center.insert(QStringLiteral("center_name"),
                  gridCenter->focusedValue(QStringLiteral("CENTER_NAME")).toString());
    center.insert(QStringLiteral("chief_name"),
                  gridCenter->focusedValue(QStringLiteral("C_NAME")).toString());
    center.insert(QStringLiteral("compet_name"), CurCompetName);
    QVector<report::Record> rows = pumsae::ReceiptRows(*gridAthlete);
    // Must be computed before rows is moved into the document; after the move its size can no
    // longer be relied on.
    const int last = int(rows.size()) - 1;
    m_preview = ReportPreview::open(
        this, report::Document(pumsae::ReceiptTemplate(), std::move(center), std::move(rows)),
        QStringLiteral("대회접수 확인서"));
    // The focus ends on the last row, once the preview shows: the members of a team there are
    // fetched while the user already reads the receipt.
    if (last >= 0)
        APPLIED_ATHLETE2_SEL->connection()->afterCalls(gridAthlete, [grid = gridAthlete, last] {
            SlotGuard::guarded([grid, last] { grid->focusRow(last); })();
        });
}
