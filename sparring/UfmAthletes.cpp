/*
 * Builds and drives the school-team sparring entry window: three grids linked by focus
 * (competitions, the official's school assignments, the athletes entered), the add, edit and
 * delete actions through the athlete editor, the fee total and the printed confirmation. Opening
 * is asynchronous: FormShow sets the school lookup's inputs, openCompetitions reads them together
 * with the competitions, and only its callback picks the current official and school, loads the
 * athlete list and sets IS_OPENED. Until IS_OPENED is set, focus changes in the grids update the
 * competition header but do not reload the list. The session values CurCompetId,
 * CurAssignDirectorId and CurSchoolId feed every list load and every insert.
 */
#include "sparring/UfmAthletes.h"

#include "app/GlobalVars.h"
#include "common/EntryKey.h"
#include "common/Jumin.h"
#include "common/Report.h"
#include "data/DbError.h"
#include "data/UDataModule1.h"
#include "sparring/UEntryConfirm.h"
#include "sparring/UfmAthleteEdit.h"
#include "widgets/BusyCover.h"
#include "widgets/MessageService.h"
#include "widgets/ReportPreview.h"
#include "widgets/ResultGrid.h"
#include "widgets/SlotGuard.h"

#include <QCloseEvent>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

using namespace GlobalVars;

namespace {

// Today's date in the workstation's short format; ISO when that format is longer than REG_DATE holds.
QString todayText()
{
    // A short format longer than 10 characters falls back to ISO, which has 10 characters for a
    // four-digit year. For example, an 8-character local date is kept, and a 12-character one is
    // replaced.
    const QString local = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    return local.size() <= 10 ? local : QDate::currentDate().toString(Qt::ISODate);
}

// Text that is not a whole number, after trimming, becomes 0. For example, " 3 " gives 3, while ""
// and "3a" give 0.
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

// Only the school variant sets up the assignment grid and its focus handler here. The dojang
// subclass enters through the protected constructor and installs its own school grid and
// connection.
TfmAthletes::TfmAthletes(QWidget *parent) : TfmAthletes(Variant::School, parent)
{
    setupSchoolGrid();
    SlotGuard::connect(gridSchool, &ResultGrid::focusedRowChanged, this,
                       &TfmAthletes::gridSchoolFocusedRecordChanged);
}

TfmAthletes::TfmAthletes(Variant variant, QWidget *parent)
    : EntryListWindow(QStringLiteral("온라인 대회접수(겨루기)"), parent)
{
    // The object name follows the variant, so the school and dojang windows can be told apart.
    setObjectName(variant == Variant::School ? QStringLiteral("fmAthletes")
                                             : QStringLiteral("fmAthletesCenter"));
    setWindowTitle(QStringLiteral("대회접수(겨루기)"));
    resize(1161, 676);

    // These two procedures are owned by the window, not taken from the data module. athleteExists
    // and GetCategoryPrice reopen them with new parameters on each call.
    SP_GET_ATHLETE_EXIST =
        new data::StoredProc(DataModule1->UniConnection1, QStringLiteral("SP_GET_ATHLETE_EXIST"), this);
    APPLIED_KIND_SELPRICE =
        new data::StoredProc(DataModule1->UniConnection1, QStringLiteral("APPLIED_KIND_SELPRICE"), this);

    // Left column, below the competitions.
    grpSchool = new QGroupBox(QStringLiteral("소속학교(단체)"), this);
    gridSchool = new ResultGrid(grpSchool);
    gridSchool->setObjectName(QStringLiteral("gridSchool"));
    gridSchool->setAccessibleName(QStringLiteral("소속학교(단체)"));
    (new QVBoxLayout(grpSchool))->addWidget(gridSchool);
    // The fee box variant follows the window variant.
    feeBox = new TSparringFeeBox(variant == Variant::School ? TSparringFeeBox::Variant::School
                                                            : TSparringFeeBox::Variant::Dojang,
                                 this);
    leftColumn()->addWidget(grpSchool, 2);
    leftColumn()->addWidget(feeBox, 0);

    // Right: the athletes.
    gridAthlete = new ResultGrid(grpAthlete);
    gridAthlete->setObjectName(QStringLiteral("gridAthlete"));
    gridAthlete->setAccessibleName(QStringLiteral("대회참가선수"));
    athleteColumn()->addWidget(gridAthlete, 1);

    // Grids.
    TDataModule1 *dm = DataModule1;
    // The grid sorts by category, then weight class, then year, and merges equal category and
    // weight cells. The hidden columns exist so focusedValue can read ID, A_GUID, A_JUMIN,
    // PLAYER_GROUP and the rest. btnCalculateClick reads the footer sum by the column name
    // gridAthleteA_PRICE, so renaming that column breaks the fee total.
    gridAthlete->setup(
        dm->source(QStringLiteral("APPLIED_ATHLETE_SEL")),
        {
            {.name = QStringLiteral("gridAthleteColumn1"),
             .caption = QStringLiteral("번호"),
             .display = GridDisplay::RowNumber,
             .width = 40,
             .align = Qt::AlignCenter,
             .sortable = false},
            {.name = QStringLiteral("gridAthleteCATEGORY_ID"),
             .caption = QStringLiteral("출전구분"),
             .field = QStringLiteral("PLAYER_GROUP"),
             .display = GridDisplay::Lookup,
             .width = 110,
             .lookup = &dm->proc(QStringLiteral("APPLIED_KIND_LOOKUP")),
             .lookupText = QStringLiteral("K_NAME"),
             .merge = mergeWhenEqual({QStringLiteral("PLAYER_GROUP")}),
             .sortIndex = 0},
            {.name = QStringLiteral("gridAthleteA_WEIGHT"),
             .caption = QStringLiteral("체급"),
             .field = QStringLiteral("A_WEIGHT"),
             .display = GridDisplay::Lookup,
             .width = 90,
             .lookup = &dm->proc(QStringLiteral("ATHLETE_WEIGHT_LOOKUP")),
             .lookupText = QStringLiteral("W_NAME"),
             .merge = mergeWhenEqual({QStringLiteral("A_WEIGHT")}),
             .sortIndex = 1},
            {.name = QStringLiteral("gridAthleteA_YEAR"),
             .caption = QStringLiteral("학년"),
             .field = QStringLiteral("A_YEAR"),
             .width = 50,
             .align = Qt::AlignCenter,
             .sortIndex = 2},
            {.name = QStringLiteral("gridAthleteA_NAME"),
             .caption = QStringLiteral("성명"),
             .field = QStringLiteral("A_NAME"),
             .width = 100},
            {.name = QStringLiteral("gridAthleteA_JUMIN"),
             .caption = QStringLiteral("주민번호"),
             .field = QStringLiteral("A_JUMIN"),
             .display = GridDisplay::ResidentNumber,
             .width = 130},
            {.name = QStringLiteral("gridAthleteA_PAYED"),
             .caption = QStringLiteral("승인"),
             .field = QStringLiteral("A_PAYED"),
             .display = GridDisplay::ValueIcon,
             .width = 50,
             .align = Qt::AlignCenter,
             .texts = approvalTexts(),
             .icons = approvalIcons()},
            {.name = QStringLiteral("gridAthleteA_PRICE"),
             .caption = QStringLiteral("참가비"),
             .field = QStringLiteral("A_PRICE"),
             .display = GridDisplay::Number,
             .width = 90,
             .align = Qt::AlignRight | Qt::AlignVCenter,
             .format = QStringLiteral("#,0"),
             .emphasis = true,
             .footerSum = true},
            {.name = QStringLiteral("gridAthleteID"), .field = QStringLiteral("ID"), .visible = false},
            {.name = QStringLiteral("gridAthleteA_IDX"),
             .caption = QStringLiteral("No"),
             .field = QStringLiteral("A_IDX"),
             .visible = false},
            {.name = QStringLiteral("gridAthleteA_SEX"), .field = QStringLiteral("A_SEX"), .visible = false},
            {.name = QStringLiteral("gridAthleteREG_DATE"),
             .field = QStringLiteral("REG_DATE"),
             .visible = false},
            {.name = QStringLiteral("gridAthleteHAS_PICTURE"),
             .caption = QStringLiteral("사진"),
             .field = QStringLiteral("HAS_PICTURE"),
             .display = GridDisplay::ValueText,
             .visible = false,
             .texts = {{0, QStringLiteral("아니오")}, {1, QStringLiteral("예")}}},
            {.name = QStringLiteral("gridAthleteA_GUID"),
             .field = QStringLiteral("A_GUID"),
             .visible = false},
            {.name = QStringLiteral("gridAthleteSCHOOL_ID"),
             .field = QStringLiteral("SCHOOL_ID"),
             .visible = false},
            {.name = QStringLiteral("gridAthleteCOMPET_ID"),
             .field = QStringLiteral("COMPET_ID"),
             .visible = false},
            {.name = QStringLiteral("gridAthletePLAYER_GROUP"),
             .field = QStringLiteral("PLAYER_GROUP"),
             .visible = false},
        });

    // Competition focus changes are handled in both variants. The school grid's handler is
    // connected by each constructor separately.
    SlotGuard::connect(gridCompet, &ResultGrid::focusedRowChanged, this,
                       &TfmAthletes::gridCompetFocusedRecordChanged);
    SlotGuard::connect(btnAthleteAdd, &QPushButton::clicked, this, &TfmAthletes::btnAthleteAddClick);
    SlotGuard::connect(btnAthleteEdit, &QPushButton::clicked, this, &TfmAthletes::btnAthleteEditClick);
    SlotGuard::connect(btnAthleteDel, &QPushButton::clicked, this, &TfmAthletes::btnAthleteDelClick);
    SlotGuard::connect(btnPrint, &QPushButton::clicked, this, &TfmAthletes::btnPrintClick);
    SlotGuard::connect(feeBox->btnCalculate, &QPushButton::clicked, this, &TfmAthletes::btnCalculateClick);
}

// The DIRECTOR_ID and SCHOOL_ID columns are read by gridSchoolFocusedRecordChanged and
// newEntryDirectorId. SCHOOL_NAME is read by printCenterName.
void TfmAthletes::setupSchoolGrid()
{
    gridSchool->setup(
        DataModule1->source(QStringLiteral("DIRECTORS_ASSIGNSCHOOL_SEL")),
        {
            {.name = QStringLiteral("gridSchoolSCHOOL_NAME"),
             .caption = QStringLiteral("소속학교(단체)명"),
             .field = QStringLiteral("SCHOOL_NAME"),
             .width = 150},
            {.name = QStringLiteral("gridSchoolDIRECTOR_ID"),
             .caption = QStringLiteral("임원명"),
             .field = QStringLiteral("DIRECTOR_ID"),
             .display = GridDisplay::Lookup,
             .width = 80,
             .lookup = &DataModule1->proc(QStringLiteral("REGISTED_DIRECTOR_LOOK")),
             .lookupText = QStringLiteral("M_NAME")},
            {.name = QStringLiteral("gridSchoolD_JIGWI"),
             .caption = QStringLiteral("직위"),
             .field = QStringLiteral("D_JIGWI"),
             .display = GridDisplay::ValueText,
             .width = 50,
             .texts = {{1, QStringLiteral("감독")}, {2, QStringLiteral("코치")}}},
            {.name = QStringLiteral("gridSchoolID"), .field = QStringLiteral("ID"), .visible = false},
            {.name = QStringLiteral("gridSchoolSCHOOL_ID"),
             .field = QStringLiteral("SCHOOL_ID"),
             .visible = false},
            {.name = QStringLiteral("gridSchoolR_YEAR"),
             .caption = QStringLiteral("년도"),
             .field = QStringLiteral("R_YEAR"),
             .visible = false},
        });
}

void TfmAthletes::takeCompetition()
{
    readCompetition(CurCompetId, CurCompetName, CurCompetStatus);
}

void TfmAthletes::closeEvent(QCloseEvent *event)
{
    // The flag is cleared only when the close was accepted. A refused close keeps the window
    // following the lists.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        IS_OPENED = false;
}

void TfmAthletes::openCompetitions(const QList<data::StoredProc *> &with, std::function<void()> then)
{
    // compet is a data-module procedure, so capturing it by reference in the deferred callback
    // does not tie it to this call's frame.
    data::StoredProc &compet = DataModule1->proc(QStringLiteral("COMPETITIONS_SEL_SHOW"));
    // All procedures are requeried in one request. On success, the first competition becomes the
    // current one before then runs. On failure, openingFailed runs first.
    watch(data::StoredProc::requeryTogetherAsync(QList<data::StoredProc *>{&compet} + with, this,
                                                 [this, &compet, then = std::move(then)] {
                                                     compet.first();
                                                     takeCompetition();
                                                     then();
                                                 }),
          Busy::loading(), [this](const data::DbError &e) {
              openingFailed();
              // A cancelled opening ends quietly; any other database error is rethrown after
              // openingFailed.
              if (e.kind() != data::DbError::Kind::Cancelled)
                  throw e;
          });
}

void TfmAthletes::FormShow()
{
    data::StoredProc &schools = DataModule1->proc(QStringLiteral("DIRECTORS_ASSIGNSCHOOL_SEL"));
    // The inputs are set before openCompetitions, because the procedure is read inside that
    // request.
    schools.setParam(QStringLiteral("REG_YEAR"), RegYear);
    schools.setParam(QStringLiteral("DIR_ID"), DirectorId);
    // The first assignment row picks the official and school. With no rows both become 0, and the
    // list loads for "no team". IS_OPENED is set last, so focus events raised while the grids fill
    // do not start a second load.
    openCompetitions({&schools}, [this, &schools] {
        schools.first();
        const bool any = schools.recordCount() > 0;
        CurAssignDirectorId = any ? schools.fieldInt(QStringLiteral("DIRECTOR_ID")) : 0;
        CurSchoolId = any ? schools.fieldInt(QStringLiteral("SCHOOL_ID")) : 0;
        LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
        IS_OPENED = true;
    });
}

void TfmAthletes::gridCompetFocusedRecordChanged()
{
    // An empty competition grid has no row to take.
    if (gridCompet->rowCount() == 0)
        return;
    takeCompetition();
    ApplyCompetStatus();
    // During opening only the header and the status change; FormShow's callback does the first
    // list load.
    if (IS_OPENED)
        LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
}

void TfmAthletes::gridSchoolFocusedRecordChanged()
{
    // Before opening completes, the assignment grid's first-row focus is ignored, because FormShow
    // already takes that row.
    if (!IS_OPENED || gridSchool->rowCount() == 0)
        return;
    CurSchoolId = gridSchool->focusedValue(QStringLiteral("SCHOOL_ID")).toInt();
    CurAssignDirectorId = gridSchool->focusedValue(QStringLiteral("DIRECTOR_ID")).toInt();
    LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId);
}

void TfmAthletes::LoadAthleteList(int competId, int directorId, int schoolId, std::function<void()> then)
{
    data::StoredProc &list = DataModule1->proc(QStringLiteral("APPLIED_ATHLETE_SEL"));
    list.setParam(QStringLiteral("COMPET"), competId);
    list.setParam(QStringLiteral("DIRECTOR"), directorId);
    list.setParam(QStringLiteral("SCHOOL"), schoolId);
    // loadAthletes receives then, so callers can locate a row once the new rows are there.
    loadAthletes(&list, gridSchool, std::move(then));
}

void TfmAthletes::RefreshList(std::function<void()> then)
{
    LoadAthleteList(CurCompetId, CurAssignDirectorId, CurSchoolId, std::move(then));
}

void TfmAthletes::ApplyCompetStatus()
{
    applyCompetStatus(CurCompetStatus);
}

// With no price row, for example for category key 0 when none is chosen, the price is 0.0.
double TfmAthletes::GetCategoryPrice(int categoryId)
{
    APPLIED_KIND_SELPRICE->setParam(QStringLiteral("ID"), categoryId);
    OpenOrRefresh(*APPLIED_KIND_SELPRICE);
    return APPLIED_KIND_SELPRICE->recordCount() > 0
               ? APPLIED_KIND_SELPRICE->fieldDouble(QStringLiteral("UPRICE"))
               : 0.0;
}

bool TfmAthletes::athleteExists(const QString &jumin)
{
    SP_GET_ATHLETE_EXIST->setParam(QStringLiteral("C_ID"), CurCompetId);
    SP_GET_ATHLETE_EXIST->setParam(QStringLiteral("JUMIN"), jumin);
    OpenOrRefresh(*SP_GET_ATHLETE_EXIST);
    // A duplicate needs both a result row and an ID_CNT above zero.
    if (SP_GET_ATHLETE_EXIST->recordCount() > 0 &&
        SP_GET_ATHLETE_EXIST->fieldInt(QStringLiteral("ID_CNT")) > 0) {
        showDuplicate();
        return true;
    }
    return false;
}

int TfmAthletes::newEntryDirectorId() const
{
    // The official of the focused assignment row. The dojang variant returns its stored id
    // instead.
    return gridSchool->focusedValue(QStringLiteral("DIRECTOR_ID")).toInt();
}

QString TfmAthletes::printCenterName() const
{
    return gridSchool->focusedValue(QStringLiteral("SCHOOL_NAME")).toString();
}

void TfmAthletes::btnAthleteAddClick()
{
    // A closed competition is refused before any dialog opens.
    if (refuseClosedCompetition(CurCompetStatus))
        return;
    if (gridSchool->rowCount() == 0) {
        MessageService::show(this, QStringLiteral("출전선수구분 항목을 먼저 등록하세요."));
        return;
    }
    // The editor and the GUID are created once per click. Each retry reuses the same key and the
    // same typed values.
    TfmAthleteEdit editor(this);
    const QString guid = EntryGuid();
    // A refusal the user can mend brings the editor back with everything typed.
    while (editor.exec() == QDialog::Accepted) {
        if (athleteExists(editor.EditJumin->text())) {
            editor.focusRefusedField(QStringLiteral("주민번호"));
            continue;
        }
        data::StoredProc &ins = DataModule1->proc(QStringLiteral("APPLIED_ATHLETE_INS"));
        // CATEGORY_ID is always sent as 0; the chosen category goes to PLAYER_GROUP below.
        ins.setParam(QStringLiteral("CATEGORY_ID"), 0);
        ins.setParam(QStringLiteral("A_NAME"), editor.EditName->text());
        ins.setParam(QStringLiteral("A_JUMIN"), editor.EditJumin->text());
        ins.setParam(QStringLiteral("A_WEIGHT"), editor.weightKey());
        ins.setParam(QStringLiteral("A_YEAR"), yearValue(editor.EditYear->text()));
        ins.setParam(QStringLiteral("REG_DATE"), todayText());
        ins.setParam(QStringLiteral("A_PAYED"), 0);
        ins.setParam(QStringLiteral("A_IDX"), 0);
        ins.setParam(QStringLiteral("HAS_PICTURE"), 0);
        ins.setParam(QStringLiteral("A_GUID"), guid);
        ins.setParam(QStringLiteral("SCHOOL_ID"), CurSchoolId);
        ins.setParam(QStringLiteral("COMPET_ID"), CurCompetId);
        ins.setParam(QStringLiteral("PLAYER_GROUP"), editor.categoryKey());
        ins.setParam(QStringLiteral("DIRECTOR_ID"), newEntryDirectorId());
        // The price is looked up at save time from the chosen category. No category gives 0.
        ins.setParam(QStringLiteral("A_PRICE"), GetCategoryPrice(editor.categoryKey()));
        QString refusal;
        // After execution, the key is read back from the A_GUID parameter rather than from guid,
        // and the refreshed list is positioned on that row.
        if (saved([&ins] { ins.executeWithFreshKey(QStringLiteral("A_GUID")); }, true, &refusal)) {
            RefreshList([this, key = ins.param(QStringLiteral("A_GUID"))] {
                gridAthlete->locate(QStringLiteral("A_GUID"), key);
            });
            return;
        }
        // Without a refusal message there is no field to point at, so the editor is not shown
        // again.
        if (refusal.isEmpty())
            return;
        // The refusal message decides which field gets the focus before the editor reopens.
        editor.focusRefusedField(refusal);
    }
}

void TfmAthletes::btnAthleteEditClick()
{
    // Edit and delete share the same check on the focused entry and the competition status.
    if (!mayChangeEntry(gridAthlete, CurCompetStatus))
        return;
    TfmAthleteEdit editor(this);
    // The row id and the stored number are taken before the dialog, because the grid may refresh
    // later.
    const QVariant id = gridAthlete->focusedValue(QStringLiteral("ID"));
    const QString storedJumin = gridAthlete->focusedValue(QStringLiteral("A_JUMIN")).toString();
    editor.setCategoryKey(gridAthlete->focusedValue(QStringLiteral("PLAYER_GROUP")).toInt());
    editor.EditName->setText(gridAthlete->focusedValue(QStringLiteral("A_NAME")).toString());
    editor.EditJumin->setText(storedJumin);
    // The weight class is set after the category, so it is chosen from that category's list.
    editor.setWeightKey(gridAthlete->focusedValue(QStringLiteral("A_WEIGHT")).toInt());
    editor.EditYear->setText(gridAthlete->focusedValue(QStringLiteral("A_YEAR")).toString());
    // The update stores no category; a changed one would leave the entry with another
    // category's weight class and price.
    editor.lockCategory();
    while (editor.exec() == QDialog::Accepted) {
        // The server counts the entry itself: test only a number that changed.
        if (CleanJumin(editor.EditJumin->text()) != CleanJumin(storedJumin) &&
            athleteExists(editor.EditJumin->text())) {
            editor.focusRefusedField(QStringLiteral("주민번호"));
            continue;
        }
        data::StoredProc &upd = DataModule1->proc(QStringLiteral("APPLIED_ATHLETE_UPD"));
        upd.setParam(QStringLiteral("ID"), id);
        upd.setParam(QStringLiteral("A_NAME"), editor.EditName->text());
        upd.setParam(QStringLiteral("A_JUMIN"), editor.EditJumin->text());
        upd.setParam(QStringLiteral("A_WEIGHT"), editor.weightKey());
        upd.setParam(QStringLiteral("A_YEAR"), yearValue(editor.EditYear->text()));
        // The category is locked, so this charges the entry's own category at its current price.
        upd.setParam(QStringLiteral("A_PRICE"), GetCategoryPrice(editor.categoryKey()));
        QString refusal;
        if (saved([&upd] { upd.execute(); }, true, &refusal)) {
            // The edited row is found again by its ID after the refresh.
            RefreshList([this, id] { gridAthlete->locate(QStringLiteral("ID"), id); });
            return;
        }
        if (refusal.isEmpty())
            return;
        editor.focusRefusedField(refusal);
    }
}

void TfmAthletes::btnAthleteDelClick()
{
    if (!mayChangeEntry(gridAthlete, CurCompetStatus))
        return;
    if (!MessageService::confirmDelete(this))
        return;
    // Both keys are read from the focused row before the delete, because the photo is matched by
    // A_GUID, not by ID.
    const QVariant id = gridAthlete->focusedValue(QStringLiteral("ID"));
    const QVariant guid = gridAthlete->focusedValue(QStringLiteral("A_GUID"));
    // The server removes the entry with its photo and numbers the rest of the list 1..n in one go;
    // the photo call finds nothing left, and the list is read once more to show the new numbers.
    if (!saved(
            [&] {
                // One request: both or neither.
                data::runInUnit(*DataModule1->UniConnection1, [&] {
                    data::StoredProc &del = DataModule1->proc(QStringLiteral("APPLIED_ATHLETE_DEL"));
                    del.setParam(QStringLiteral("ID"), id);
                    del.execute();
                    data::StoredProc &pic = DataModule1->proc(QStringLiteral("APPLIED_ATHLETE_PICTURE_DEL"));
                    pic.setParam(QStringLiteral("A_GUID"), guid);
                    pic.execute();
                });
            },
            false))
        return;
    // The list is reread only after a successful save, to show the renumbering the server did.
    RefreshList();
}

void TfmAthletes::btnCalculateClick()
{
    // An empty list owes nothing: keeping the last total would show another team's fee. A long
    // list's total shows once all its rows are in (the list tells when).
    if (!gridAthlete->isComplete()) {
        // An incomplete list would give a partial sum, so the box shows a pending state instead.
        feeBox->setPending();
        return;
    }
    // The total is the grid's footer sum of A_PRICE over the loaded rows.
    feeBox->setTotal(gridAthlete->footerSum(QStringLiteral("gridAthleteA_PRICE")));
}

void TfmAthletes::btnPrintClick()
{
    // printCenterName is virtual, so the dojang variant prints its S_NAME instead of the school
    // name.
    report::Document doc = SparringConfirmation::build(*gridAthlete, printCenterName(), CurCompetName);
    ReportPreview::open(this, std::move(doc), QStringLiteral("대회접수 확인서"));
}
