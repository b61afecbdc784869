/*
 * Builds the frame shared by the entry lists, the header, the competition grid and the athletes'
 * buttons, and gives subclasses helpers for the work they have in common. Subclasses supply
 * FormShow, btnCalculateClick and RefreshList. showEvent runs FormShow once through
 * Busy::loadAfterShow; readCompetition and applyCompetStatus show the focused competition and its
 * status rule; refuseClosedCompetition and mayChangeEntry stop edits with a message; watch and
 * loadAthletes run server calls under the busy cover; saved sorts a save's failures into ones the
 * user can act on and ones passed on to the caller.
 */
#include "widgets/EntryListWindow.h"

#include "common/CompetStatus.h"
#include "common/Report.h"
#include "data/DbError.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "widgets/BusyCover.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"
#include "widgets/SlotGuard.h"
#include "widgets/StatusNote.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char kHint[] = "vornHint"; // a button's own status-bar hint while a note replaces it

// Name, dates and status are shown; ID, kind, place and the entry dates are in the grid as hidden
// columns.
QVector<GridColumn> competitionColumns()
{
    return {
        {.name = QStringLiteral("gridCompetC_NAME"),
         .caption = QStringLiteral("대회명"),
         .field = QStringLiteral("C_NAME"),
         .sortable = false,
         .line = 1},
        {.name = QStringLiteral("gridCompetS_DATE"),
         .caption = QStringLiteral("대회시작"),
         .field = QStringLiteral("S_DATE"),
         .width = 110,
         .sortable = false,
         .line = 2},
        {.name = QStringLiteral("gridCompetE_DATE"),
         .caption = QStringLiteral("대회종료"),
         .field = QStringLiteral("E_DATE"),
         .width = 110,
         .sortable = false,
         .line = 2},
        {.name = QStringLiteral("gridCompetIS_ACTIVE"),
         .caption = QStringLiteral("상태"),
         .field = QStringLiteral("IS_ACTIVE"),
         .display = GridDisplay::ValueIcon,
         .width = 40,
         .align = Qt::AlignCenter,
         .texts = competStatusTexts(),
         .icons = competStatusIcons(),
         .line = 2},
        {.name = QStringLiteral("gridCompetID"),
         .caption = QStringLiteral("No"),
         .field = QStringLiteral("ID"),
         .visible = false},
        {.name = QStringLiteral("gridCompetC_KIND"), .field = QStringLiteral("C_KIND"), .visible = false},
        {.name = QStringLiteral("gridCompetC_PLACE"),
         .caption = QStringLiteral("대회장소"),
         .field = QStringLiteral("C_PLACE"),
         .visible = false},
        {.name = QStringLiteral("gridCompetREG_SDATE"),
         .caption = QStringLiteral("접수시작"),
         .field = QStringLiteral("REG_SDATE"),
         .display = GridDisplay::Date,
         .visible = false,
         .format = QStringLiteral("yy-MM-dd")},
        {.name = QStringLiteral("gridCompetREG_EDATE"),
         .caption = QStringLiteral("접수마감"),
         .field = QStringLiteral("REG_EDATE"),
         .display = GridDisplay::Date,
         .visible = false,
         .format = QStringLiteral("yy-MM-dd")},
    };
}

} // namespace

EntryListWindow::EntryListWindow(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    // Every close, including openingFailed's and a failed first load's, destroys the window.
    setAttribute(Qt::WA_DeleteOnClose);
    report::installFontSubstitutions(); // "맑은 고딕" on machines without it

    // Header: the competition's name across the width, the close button at its right.
    lblCompetName = new QLabel(title, this);
    lblCompetName->setObjectName(QStringLiteral("lblCompetName"));
    lblCompetName->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("맑은 고딕"));
    font.setPixelSize(19);
    font.setBold(true);
    lblCompetName->setFont(font);
    QPalette blue = lblCompetName->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblCompetName->setPalette(blue);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    btnClose->setFlat(true);
    btnClose->setToolTip(QStringLiteral("닫기"));
    btnClose->setAccessibleName(QStringLiteral("닫기"));
    auto *top = new QHBoxLayout;
    top->addWidget(lblCompetName, 1);
    top->addWidget(btnClose);

    // Left column: the competitions on top; the list adds its own groups below.
    auto *competBox = new QGroupBox(QStringLiteral("대회리스트"), this);
    gridCompet = new ResultGrid(competBox);
    gridCompet->setObjectName(QStringLiteral("gridCompet"));
    gridCompet->setAccessibleName(QStringLiteral("대회리스트"));
    // Reads its rows from the same COMPETITIONS_SEL_SHOW source whose current record
    // readCompetition reads.
    gridCompet->setup(DataModule1->source(QStringLiteral("COMPETITIONS_SEL_SHOW")), competitionColumns());
    (new QVBoxLayout(competBox))->addWidget(gridCompet);
    auto *left = new QWidget(this);
    left->setFixedWidth(346);
    m_left = new QVBoxLayout(left);
    m_left->setContentsMargins(0, 0, 0, 0);
    m_left->addWidget(competBox, 3);

    // Right: the athletes, with the buttons that change them.
    grpAthlete = new QGroupBox(QStringLiteral("대회참가선수"), this);
    // The hint given here is what applyCompetStatus saves under kHint and restores when a status
    // takes changes.
    auto button = [this](const char *name, const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, grpAthlete);
        b->setObjectName(QLatin1String(name));
        b->setStatusTip(hint); // shown in the main window's status bar
        return b;
    };
    btnAthleteAdd =
        button("btnAthleteAdd", QStringLiteral("추가"), QStringLiteral("신규 선수를 추가합니다."));
    btnAthleteEdit =
        button("btnAthleteEdit", QStringLiteral("수정"), QStringLiteral("선택한 선수의 정보를 수정합니다."));
    btnAthleteDel =
        button("btnAthleteDel", QStringLiteral("삭제"), QStringLiteral("선택한 선수를 삭제합니다."));
    // The print button has no hint, and the status rule leaves it alone.
    btnPrint = button("btnPrint", QStringLiteral("접수확인서출력"), QString());
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAthleteAdd);
    buttons->addWidget(btnAthleteEdit);
    buttons->addWidget(btnAthleteDel);
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    m_athletes = new QVBoxLayout(grpAthlete);
    m_athletes->addLayout(buttons);

    auto *body = new QHBoxLayout;
    body->addWidget(left);
    body->addWidget(grpAthlete, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    SlotGuard::connect(btnClose, &QPushButton::clicked, this, &EntryListWindow::btnCloseClick);
}

void EntryListWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events, such as the window system restoring the window, are skipped, and
    // m_shown makes the first load run only once.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        Busy::loadAfterShow(this, [this] { FormShow(); });
    }
}

bool EntryListWindow::isIdle() const
{
    return Busy::idle(this);
}

void EntryListWindow::btnCloseClick()
{
    close();
}

void EntryListWindow::readCompetition(int &id, QString &name, int &status)
{
    const data::StoredProc &compet = DataModule1->proc(QStringLiteral("COMPETITIONS_SEL_SHOW"));
    // With no record, the id, name and status read as 0, empty and 0, and the header keeps the
    // title alone.
    const bool any = compet.recordCount() > 0;
    id = any ? compet.fieldInt(QStringLiteral("ID")) : 0;
    name = any ? compet.fieldString(QStringLiteral("C_NAME")) : QString();
    status = any ? compet.fieldInt(QStringLiteral("IS_ACTIVE")) : 0;
    // A title "접수" with the competition "X" reads "접수 - X".
    lblCompetName->setText(any ? m_title + QStringLiteral(" - ") + name : m_title);
}

void EntryListWindow::applyCompetStatus(int status)
{
    const QString note = CompetStatus::closedNote(status);
    // Without a value the enabled state is left as it is; the note may still be shown.
    const std::optional<bool> enabled = CompetStatus::buttonsEnabled(status);
    // Only add, edit and delete follow the status; print stays usable.
    for (QPushButton *b : {btnAthleteAdd, btnAthleteEdit, btnAthleteDel}) {
        if (!b->property(kHint).isValid())
            b->setProperty(kHint, b->statusTip());
        if (enabled)
            b->setEnabled(*enabled);
        b->setToolTip(note);
        b->setStatusTip(note.isEmpty() ? b->property(kHint).toString() : note);
    }
    SetStatusNote(this, note);
}

bool EntryListWindow::refuseClosedCompetition(int status)
{
    if (CompetStatus::takesChanges(status))
        return false;
    MessageService::show(this, CompetStatus::refusal());
    return true;
}

bool EntryListWindow::mayChangeEntry(const ResultGrid *athletes, int status)
{
    // An empty list refuses without a message; a closed competition refuses after
    // refuseClosedCompetition's message.
    if (athletes->rowCount() == 0 || refuseClosedCompetition(status))
        return false;
    // The association has taken the money for it: only the association changes it now. The server
    // holds the same rule; asking first keeps the user from typing an edit for nothing.
    if (athletes->focusedValue(QStringLiteral("A_PAYED")).toInt() != 0) {
        MessageService::show(this, QStringLiteral("입금이 확인된 참가자는 변경하거나 삭제할 수 없습니다. "
                                                  "협회에 문의하세요."));
        return false;
    }
    return true;
}

void EntryListWindow::watch(data::PendingCall *call, const QString &text,
                            std::function<void(const data::DbError &)> failed)
{
    Busy::watch(this, call, text, std::move(failed));
}

void EntryListWindow::openingFailed()
{
    // Deferred with a zero-delay timer so the window does not close inside the load handling that
    // noticed the failure.
    QTimer::singleShot(0, this, &QWidget::close);
}

void EntryListWindow::loadAthletes(data::StoredProc *list, ResultGrid *ownerGrid, std::function<void()> then,
                                   std::function<void()> failed)
{
    // UniqueConnection keeps repeated loads of the same list from stacking connections, so each
    // completed or restFailed recalculates the fee once.
    list->setFetchInParts(true);
    connect(list, &data::StoredProc::completed, this, &EntryListWindow::btnCalculateClick,
            Qt::UniqueConnection);
    connect(list, &data::StoredProc::restFailed, this, &EntryListWindow::btnCalculateClick,
            Qt::UniqueConnection);
    watch(list->requeryAsync(this,
                             [this, then = std::move(then)] {
                                 // The fee is recalculated before then runs, so then sees the fee
                                 // of the rows just loaded.
                                 btnCalculateClick();
                                 if (then)
                                     then();
                             }),
          Busy::loading(), [this, ownerGrid, failed = std::move(failed)](const data::DbError &e) {
              // failed runs first, then the fee is recalculated. Both grids forget their focus, so
              // choosing the same row again counts as a change and loads the list anew.
              if (failed)
                  failed();
              btnCalculateClick();
              gridCompet->forgetFocus();
              ownerGrid->forgetFocus();
              // Only a cancelled load stays silent; any other error goes to watch's guarded
              // handler to be told.
              if (e.kind() != data::DbError::Kind::Cancelled)
                  throw e;
          });
}

void EntryListWindow::showDuplicate()
{
    MessageService::show(this, QStringLiteral("동일한 선수가 이미 등록되었습니다. 확인하신 후 다시하세요."));
}

bool EntryListWindow::saved(const std::function<void()> &save, bool individual, QString *refusal)
{
    try {
        // A save that succeeds, or ends without throwing, returns here with changeUnlessRemoved's
        // answer.
        return MessageService::changeUnlessRemoved(this, save, [this] { RefreshList(); });
    } catch (const data::DbError &e) {
        // The key of the entry itself (A_GUID) taken is retried by the save, never a duplicate.
        if (individual && e.isDuplicateKey() && !e.constraint().endsWith(QLatin1String("_GUID"))) {
            showDuplicate();
            if (refusal)
                *refusal = QStringLiteral("주민번호");
            return false;
        }
        // Without an answer the save may have gone through: the editor is not offered again, so
        // that nothing is stored twice, and the message sends the user to the list.
        if (!refusal || e.isOutcomeUnknown())
            throw;
        // Whatever else stopped the save (a value the server's checks refused, a conflict, an
        // overlong value, a competition closed meanwhile), the caller brings the editor back with
        // everything typed, to mend, to try again or to cancel; the same failure again is told
        // again.
        if (e.isValueRefusal())
            MessageService::show(this, e.message());
        else
            SlotGuard::tellCurrentError();
        *refusal = e.message();
        return false;
    }
}
