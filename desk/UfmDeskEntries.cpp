/*
 * Shows the entries of one competition beside per-club fee totals, and lets the desk mark single
 * entries or a whole club as paid or unpaid, delete entries and export lists to xlsx or csv.
 * Nothing is queried until FormShow, which reloads the competition list and then loadLists: both
 * result queries are run again for the chosen competition, the club and category filter choices
 * are rebuilt from them, the row filter is applied to the entry grid and the totals line is
 * recomputed. Focus changes in the entry grid set which buttons are enabled and reload the team
 * member grid. Each write runs its stored procedure, refreshes both result queries, puts the focus
 * back and recomputes the totals.
 */
#include "desk/UfmDeskEntries.h"

#include "common/Money.h"
#include "widgets/Accessibility.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"
#include "widgets/SlotGuard.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

using namespace desk;

namespace {

// Gives the button its text and object name; the Qt parent takes ownership, so the pointer is
// never deleted here.
QPushButton *button(const char *name, const char *text, QWidget *parent)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

// Returns an empty combo box; callers add the items, and the accessible name lets screen readers
// announce it.
QComboBox *combo(const char *name, const char *accessible, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    c->setAccessibleName(QString::fromUtf8(accessible));
    return c;
}

// These maps turn stored codes into text for the ValueText columns, the filter labels and the club
// sheet; a code missing from a map gives an empty string through QMap::value.
const QMap<int, QString> kKinds{{0, QStringLiteral("겨루기")}, {1, QStringLiteral("품새")}};
const QMap<int, QString> kPayments{{0, QStringLiteral("미입금")}, {1, QStringLiteral("입금")}};
const QMap<int, QString> kGroups{{0, QStringLiteral("A조")}, {1, QStringLiteral("B조")}};

// Rows from this many on show the progress bar while they are written.
constexpr int kLongExport = 500;

} // namespace

// The stored procedures are fetched before the grids are built, because each grid's setup reads
// its query through source(). The layout is a filter bar on top, then the entry group (buttons,
// entries, team members) beside the fixed-width club group.
TfmDeskEntries::TfmDeskEntries(data::Connection *connection, QWidget *parent)
    : TDeskWindow(connection, parent)
{
    setObjectName(QStringLiteral("fmDeskEntries"));
    setWindowTitle(QStringLiteral("접수 현황"));
    DESK_COMPET_SEL = proc("DESK_COMPET_SEL");
    DESK_ENTRY_SEL = proc("DESK_ENTRY_SEL");
    DESK_CLUB_TOTAL_SEL = proc("DESK_CLUB_TOTAL_SEL");
    DESK_TEAM_MEMBER_SEL = proc("DESK_TEAM_MEMBER_SEL");
    DESK_ENTRY_PAY = proc("DESK_ENTRY_PAY");
    DESK_ENTRY_DEL = proc("DESK_ENTRY_DEL");
    DESK_CLUB_PAY = proc("DESK_CLUB_PAY");

    // Item data carries the filter value: -1 in the kind and payment combos means no filter. The
    // club and category combos stay empty here and are filled by fillFilterChoices after every
    // load.
    cbCompet = combo("cbCompet", "대회", this);
    cbCompet->setMinimumContentsLength(24);
    cbKind = combo("cbKind", "종목", this);
    cbKind->addItem(QStringLiteral("전체"), -1);
    cbKind->addItem(QStringLiteral("겨루기"), 0);
    cbKind->addItem(QStringLiteral("품새"), 1);
    cbClub = combo("cbClub", "클럽", this);
    cbClub->setMinimumContentsLength(14);
    cbCategory = combo("cbCategory", "출전구분", this);
    cbCategory->setMinimumContentsLength(10);
    cbPayment = combo("cbPayment", "입금", this);
    cbPayment->addItem(QStringLiteral("전체"), -1);
    cbPayment->addItem(QStringLiteral("미입금"), 0);
    cbPayment->addItem(QStringLiteral("입금"), 1);
    btnRefresh = button("btnRefresh", "새로고침", this);
    auto *filters = new QHBoxLayout;
    // Adds each caption and its combo to the filter row in call order; setBuddy lets the caption's
    // mnemonic move focus to the combo.
    auto label = [this, filters](const char *text, QWidget *buddy) {
        auto *l = new QLabel(QString::fromUtf8(text), this);
        l->setBuddy(buddy);
        filters->addWidget(l);
        filters->addWidget(buddy);
    };
    label("대회", cbCompet);
    label("종목", cbKind);
    label("클럽", cbClub);
    label("출전구분", cbCategory);
    label("입금", cbPayment);
    filters->addStretch();
    filters->addWidget(btnRefresh);

    // Entries.
    auto *grpEntry = new QGroupBox(QStringLiteral("대회참가선수"), this);
    gridEntry = new ResultGrid(grpEntry);
    gridEntry->setObjectName(QStringLiteral("gridEntry"));
    gridEntry->setAccessibleName(QStringLiteral("대회참가선수"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The row number column is not sortable because it counts shown rows, not data. The hidden ID
    // column is not displayed, and the entry procedures read its value from the focused row.
    gridEntry->setup(
        source(DESK_ENTRY_SEL),
        {
            {.name = QStringLiteral("gridEntryColumn1"),
             .caption = QStringLiteral("번호"),
             .display = GridDisplay::RowNumber,
             .width = 40,
             .align = Qt::AlignCenter,
             .sortable = false},
            {.name = QStringLiteral("gridEntryKIND"),
             .caption = QStringLiteral("종목"),
             .field = QStringLiteral("KIND"),
             .display = GridDisplay::ValueText,
             .width = 55,
             .texts = kKinds},
            {.name = QStringLiteral("gridEntryCLUB_NAME"),
             .caption = QStringLiteral("클럽"),
             .field = QStringLiteral("CLUB_NAME"),
             .width = 130},
            {.name = QStringLiteral("gridEntryDIRECTOR_NAME"),
             .caption = QStringLiteral("지도자"),
             .field = QStringLiteral("DIRECTOR_NAME"),
             .width = 70},
            {.name = QStringLiteral("gridEntryK_NAME"),
             .caption = QStringLiteral("출전구분"),
             .field = QStringLiteral("K_NAME"),
             .width = 100},
            {.name = QStringLiteral("gridEntryW_NAME"),
             .caption = QStringLiteral("체급(종목)"),
             .field = QStringLiteral("W_NAME"),
             .width = 90},
            {.name = QStringLiteral("gridEntryA_GROUP"),
             .caption = QStringLiteral("조"),
             .field = QStringLiteral("A_GROUP"),
             .display = GridDisplay::ValueText,
             .width = 40,
             .texts = kGroups},
            {.name = QStringLiteral("gridEntryTEAM_NO"),
             .caption = QStringLiteral("팀"),
             .field = QStringLiteral("TEAM_NO"),
             .display = GridDisplay::Number,
             .width = 35,
             .format = QStringLiteral("#")},
            {.name = QStringLiteral("gridEntryA_NAME"),
             .caption = QStringLiteral("선수명"),
             .field = QStringLiteral("A_NAME"),
             .width = 90},
            {.name = QStringLiteral("gridEntryA_JUMIN"),
             .caption = QStringLiteral("주민번호"),
             .field = QStringLiteral("A_JUMIN"),
             .width = 115},
            {.name = QStringLiteral("gridEntrySCHOOL_NAME"),
             .caption = QStringLiteral("학교"),
             .field = QStringLiteral("SCHOOL_NAME"),
             .width = 110},
            {.name = QStringLiteral("gridEntryREG_DATE"),
             .caption = QStringLiteral("접수일"),
             .field = QStringLiteral("REG_DATE"),
             .width = 85},
            {.name = QStringLiteral("gridEntryA_PAYED"),
             .caption = QStringLiteral("입금"),
             .field = QStringLiteral("A_PAYED"),
             .display = GridDisplay::ValueText,
             .width = 55,
             .texts = kPayments},
            {.name = QStringLiteral("gridEntryA_PRICE"),
             .caption = QStringLiteral("참가비"),
             .field = QStringLiteral("A_PRICE"),
             .display = GridDisplay::Number,
             .width = 80,
             .align = right,
             .format = QStringLiteral("#,0"),
             .emphasis = true,
             .footerSum = true},
            {.name = QStringLiteral("gridEntryID"), .field = QStringLiteral("ID"), .visible = false},
        },
        QStringLiteral("A_GUID"));
    // Whether these buttons are enabled is set only in gridEntryFocusedRecordChanged, from the
    // focused row's payment flag.
    btnPayEntry = button("btnPayEntry", "입금 확인", grpEntry);
    btnUnpayEntry = button("btnUnpayEntry", "입금 취소", grpEntry);
    // Clubs cannot delete a paid entry; the association can.
    btnDeleteEntry = button("btnDeleteEntry", "참가자 삭제", grpEntry);
    btnExportEntries = button("btnExportEntries", "선수명단 내보내기", grpEntry);
    auto *entryButtons = new QHBoxLayout;
    entryButtons->addWidget(btnPayEntry);
    entryButtons->addWidget(btnUnpayEntry);
    entryButtons->addWidget(btnDeleteEntry);
    entryButtons->addStretch();
    entryButtons->addWidget(btnExportEntries);
    // Holds the members of the focused team entry; its A_GUID parameter is set on each entry focus
    // change.
    gridTeam = new ResultGrid(grpEntry);
    gridTeam->setObjectName(QStringLiteral("gridTeam"));
    gridTeam->setAccessibleName(QStringLiteral("단체전 팀별 출전 선수리스트"));
    gridTeam->setup(source(DESK_TEAM_MEMBER_SEL),
                    {
                        {.name = QStringLiteral("gridTeamTEAM_NAME"),
                         .caption = QStringLiteral("팀명"),
                         .field = QStringLiteral("TEAM_NAME"),
                         .width = 120},
                        {.name = QStringLiteral("gridTeamA_IDX"),
                         .caption = QStringLiteral("순번"),
                         .field = QStringLiteral("A_IDX"),
                         .width = 50,
                         .align = Qt::AlignCenter},
                        {.name = QStringLiteral("gridTeamA_NAME"),
                         .caption = QStringLiteral("선수명"),
                         .field = QStringLiteral("A_NAME"),
                         .width = 100},
                        {.name = QStringLiteral("gridTeamA_JUMIN"),
                         .caption = QStringLiteral("주민번호"),
                         .field = QStringLiteral("A_JUMIN"),
                         .width = 120},
                    },
                    QStringLiteral("A_IDX"));
    // Capped at 150 pixels so the entry grid above keeps the stretch given to it.
    gridTeam->setMaximumHeight(150);
    auto *entryLayout = new QVBoxLayout(grpEntry);
    entryLayout->addLayout(entryButtons);
    entryLayout->addWidget(gridEntry, 1);
    entryLayout->addWidget(new QLabel(QStringLiteral("단체전  팀별 출전 선수리스트"), grpEntry));
    entryLayout->addWidget(gridTeam);

    // Fees per club.
    auto *grpClub = new QGroupBox(QStringLiteral("클럽별 참가비"), this);
    // Each row is one club-totals record; CLUB_KEY is also the item data of the club filter, which
    // is how the two are matched.
    gridClub = new ResultGrid(grpClub);
    gridClub->setObjectName(QStringLiteral("gridClub"));
    gridClub->setAccessibleName(QStringLiteral("클럽별 참가비"));
    // Shared spec for the three fee columns: right-aligned, thousands separators, summed in the
    // footer. The lambda holds its own copy of the alignment.
    auto money = [right](const char *name, const char *caption, const char *field) {
        return GridColumn{.name = QString::fromUtf8(name),
                          .caption = QString::fromUtf8(caption),
                          .field = QString::fromUtf8(field),
                          .display = GridDisplay::Number,
                          .width = 80,
                          .align = right,
                          .format = QStringLiteral("#,0"),
                          .footerSum = true};
    };
    gridClub->setup(source(DESK_CLUB_TOTAL_SEL),
                    {
                        {.name = QStringLiteral("gridClubKIND"),
                         .caption = QStringLiteral("종목"),
                         .field = QStringLiteral("KIND"),
                         .display = GridDisplay::ValueText,
                         .width = 55,
                         .texts = kKinds},
                        {.name = QStringLiteral("gridClubCLUB_NAME"),
                         .caption = QStringLiteral("클럽"),
                         .field = QStringLiteral("CLUB_NAME"),
                         .width = 130},
                        {.name = QStringLiteral("gridClubENTRIES"),
                         .caption = QStringLiteral("접수"),
                         .field = QStringLiteral("ENTRIES"),
                         .display = GridDisplay::Number,
                         .width = 45,
                         .align = right,
                         .format = QStringLiteral("#,0"),
                         .footerSum = true},
                        money("gridClubTOTAL", "참가비", "TOTAL"),
                        money("gridClubPAID", "입금", "PAID"),
                        money("gridClubUNPAID", "미입금", "UNPAID"),
                    },
                    QStringLiteral("CLUB_KEY"));
    btnPayClub = button("btnPayClub", "클럽 전체 입금", grpClub);
    btnUnpayClub = button("btnUnpayClub", "클럽 전체 입금 취소", grpClub);
    btnExportTotals = button("btnExportTotals", "클럽별 합계 내보내기", grpClub);
    // Filled by updateTotals; word wrap keeps the long summary inside the fixed 470-pixel group.
    lblTotal = new QLabel(grpClub);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setWordWrap(true);
    lblTotal->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    // Shown only while an export of kLongExport rows or more is written; exportSheets hides it
    // again.
    prgExport = new QProgressBar(grpClub);
    prgExport->setObjectName(QStringLiteral("prgExport"));
    prgExport->setAccessibleName(QStringLiteral("내보내기 진행"));
    prgExport->hide();
    auto *clubButtons = new QHBoxLayout;
    clubButtons->addWidget(btnPayClub);
    clubButtons->addWidget(btnUnpayClub);
    auto *clubLayout = new QVBoxLayout(grpClub);
    clubLayout->addLayout(clubButtons);
    clubLayout->addWidget(gridClub, 1);
    clubLayout->addWidget(lblTotal);
    clubLayout->addWidget(btnExportTotals);
    clubLayout->addWidget(prgExport);
    grpClub->setFixedWidth(470);

    auto *body = new QHBoxLayout;
    body->addWidget(grpEntry, 1);
    body->addWidget(grpClub);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(body, 1);

    // Only a new competition triggers a reload. The other four combos just filter rows already
    // loaded. QComboBox::activated fires on user choice only, so the clear and refill in
    // fillFilterChoices do not call back into applyFilter.
    SlotGuard::connect(cbCompet, &QComboBox::activated, this, &TfmDeskEntries::cbCompetChange);
    for (QComboBox *c : {cbKind, cbClub, cbCategory, cbPayment})
        SlotGuard::connect(c, &QComboBox::activated, this, &TfmDeskEntries::applyFilter);
    SlotGuard::connect(btnRefresh, &QPushButton::clicked, this, &TfmDeskEntries::btnRefreshClick);
    SlotGuard::connect(gridEntry, &ResultGrid::focusedRowChanged, this,
                       &TfmDeskEntries::gridEntryFocusedRecordChanged);
    SlotGuard::connect(btnPayEntry, &QPushButton::clicked, this, &TfmDeskEntries::btnPayEntryClick);
    SlotGuard::connect(btnUnpayEntry, &QPushButton::clicked, this, &TfmDeskEntries::btnUnpayEntryClick);
    SlotGuard::connect(btnDeleteEntry, &QPushButton::clicked, this, &TfmDeskEntries::btnDeleteEntryClick);
    SlotGuard::connect(btnPayClub, &QPushButton::clicked, this, &TfmDeskEntries::btnPayClubClick);
    SlotGuard::connect(btnUnpayClub, &QPushButton::clicked, this, &TfmDeskEntries::btnUnpayClubClick);
    SlotGuard::connect(btnExportEntries, &QPushButton::clicked, this, &TfmDeskEntries::btnExportEntriesClick);
    SlotGuard::connect(btnExportTotals, &QPushButton::clicked, this, &TfmDeskEntries::btnExportTotalsClick);
}

// Item data of the chosen competition; with an empty combo the data is invalid and toInt gives 0.
int TfmDeskEntries::competId() const
{
    return cbCompet->currentData().toInt();
}

// Opening the window runs the same path as the refresh button.
void TfmDeskEntries::FormShow()
{
    btnRefreshClick();
}

// The previous choice is read before clear() drops it. If that competition is still listed it is
// selected again; otherwise the combo keeps index 0, which Qt sets when items go into an empty
// combo. Example: id 7 still present at index 3 stays selected; if id 7 is gone, the first
// competition is shown.
void TfmDeskEntries::btnRefreshClick()
{
    const int current = competId();
    Requery(*DESK_COMPET_SEL);
    cbCompet->clear();
    for (int r = 0; r < DESK_COMPET_SEL->recordCount(); ++r)
        cbCompet->addItem(DESK_COMPET_SEL->value(r, QStringLiteral("C_NAME")).toString(),
                          DESK_COMPET_SEL->value(r, QStringLiteral("ID")));
    // current is 0 on first show, when the combo was still empty, so there is nothing to restore.
    if (current > 0 && cbCompet->findData(current) >= 0)
        cbCompet->setCurrentIndex(cbCompet->findData(current));
    loadLists();
}

void TfmDeskEntries::cbCompetChange()
{
    loadLists();
}

// Both queries take the same competition id. They must run before fillFilterChoices, which reads
// their records. The filter comes next so the focus update sees the filtered grid, and the totals
// come last.
void TfmDeskEntries::loadLists()
{
    DESK_ENTRY_SEL->setParam(QStringLiteral("COMPET_ID"), competId());
    DESK_CLUB_TOTAL_SEL->setParam(QStringLiteral("COMPET_ID"), competId());
    Requery(*DESK_ENTRY_SEL);
    Requery(*DESK_CLUB_TOTAL_SEL);
    fillFilterChoices();
    applyFilter();
    updateTotals();
}

// Club items come one per club-totals record, labelled with the name and the kind text, and carry
// CLUB_KEY. Category items carry PLAYER_GROUP, with 0 reserved for the first, unfiltered item.
void TfmDeskEntries::fillFilterChoices()
{
    // The clubs and categories this competition's entries have; a choice still offered is kept.
    const QString club = cbClub->currentData().toString();
    const int category = cbCategory->currentData().toInt();
    cbClub->clear();
    cbClub->addItem(QStringLiteral("전체"), QString());
    for (int r = 0; r < DESK_CLUB_TOTAL_SEL->recordCount(); ++r)
        cbClub->addItem(QStringLiteral("%1 (%2)").arg(
                            DESK_CLUB_TOTAL_SEL->value(r, QStringLiteral("CLUB_NAME")).toString(),
                            kKinds.value(DESK_CLUB_TOTAL_SEL->value(r, QStringLiteral("KIND")).toInt())),
                        DESK_CLUB_TOTAL_SEL->value(r, QStringLiteral("CLUB_KEY")).toString());
    // findData returns -1 when the earlier choice is not offered now, and max turns that into
    // index 0, the unfiltered item. Example: a club with no entries in the newly chosen
    // competition falls back to all clubs.
    cbClub->setCurrentIndex(std::max(0, cbClub->findData(club)));
    cbCategory->clear();
    cbCategory->addItem(QStringLiteral("전체"), 0);
    // Only the first record of each PLAYER_GROUP adds an item, so a category with 40 entries
    // appears once, labelled from its first row.
    QSet<int> seen;
    for (int r = 0; r < DESK_ENTRY_SEL->recordCount(); ++r) {
        const int id = DESK_ENTRY_SEL->value(r, QStringLiteral("PLAYER_GROUP")).toInt();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        cbCategory->addItem(QStringLiteral("%1 (%2)").arg(
                                DESK_ENTRY_SEL->value(r, QStringLiteral("K_NAME")).toString(),
                                kKinds.value(DESK_ENTRY_SEL->value(r, QStringLiteral("KIND")).toInt())),
                            id);
    }
    cbCategory->setCurrentIndex(std::max(0, cbCategory->findData(category)));
}

// When every combo is at its no-filter value, the filter is cleared instead of installing a
// predicate that would accept every row.
void TfmDeskEntries::applyFilter()
{
    const int kind = cbKind->currentData().toInt();
    const QString club = cbClub->currentData().toString();
    const int category = cbCategory->currentData().toInt();
    const int payment = cbPayment->currentData().toInt();
    if (kind < 0 && club.isEmpty() && category == 0 && payment < 0) {
        gridEntry->setRowFilter({});
    } else {
        // The lambda holds copies of the four values, so the filter stays as it is until
        // applyFilter runs again. It compares raw source codes, not display text, and all four
        // conditions must hold. Example: kind 0 with payment 0 keeps only rows where KIND is 0 and
        // A_PAYED is 0.
        gridEntry->setRowFilter([=](const ResultGridModel &m, int row) {
            return (kind < 0 || m.sourceValue(row, QStringLiteral("KIND")).toInt() == kind) &&
                   (club.isEmpty() || m.sourceValue(row, QStringLiteral("CLUB_KEY")).toString() == club) &&
                   (category == 0 ||
                    m.sourceValue(row, QStringLiteral("PLAYER_GROUP")).toInt() == category) &&
                   (payment < 0 || m.sourceValue(row, QStringLiteral("A_PAYED")).toInt() == payment);
        });
    }
    // Filtering can remove the focused row or leave none, so the button states and the team list
    // are worked out again.
    gridEntryFocusedRecordChanged();
}

// Pay is enabled for any flag other than 1, which includes an empty value read as 0; unpay only
// for 1. Team members are asked for only when the focused row has KIND 1; otherwise the parameter
// is an empty string. The query runs again on every focus change.
void TfmDeskEntries::gridEntryFocusedRecordChanged()
{
    const bool any = gridEntry->rowCount() > 0;
    btnPayEntry->setEnabled(any && gridEntry->focusedValue(QStringLiteral("A_PAYED")).toInt() != 1);
    btnUnpayEntry->setEnabled(any && gridEntry->focusedValue(QStringLiteral("A_PAYED")).toInt() == 1);
    btnDeleteEntry->setEnabled(any);
    const bool team = any && gridEntry->focusedValue(QStringLiteral("KIND")).toInt() == 1;
    DESK_TEAM_MEMBER_SEL->setParam(QStringLiteral("A_GUID"),
                                   team ? gridEntry->focusedValue(QStringLiteral("A_GUID"))
                                        : QVariant(QString()));
    Requery(*DESK_TEAM_MEMBER_SEL);
}

// The sums cover every club-totals record and ignore the entry filters. The unpaid figure is total
// minus paid, not the UNPAID column. Example: totals of 150000 and 90000 paid show 60000 unpaid.
void TfmDeskEntries::updateTotals()
{
    double total = 0, paid = 0;
    int entries = 0;
    for (int r = 0; r < DESK_CLUB_TOTAL_SEL->recordCount(); ++r) {
        entries += DESK_CLUB_TOTAL_SEL->value(r, QStringLiteral("ENTRIES")).toInt();
        total += DESK_CLUB_TOTAL_SEL->value(r, QStringLiteral("TOTAL")).toDouble();
        paid += DESK_CLUB_TOTAL_SEL->value(r, QStringLiteral("PAID")).toDouble();
    }
    const QString text = QStringLiteral("전체 %1건, 참가비 %2 (입금 %3, 미입금 %4)")
                             .arg(entries)
                             .arg(FeeText(total), FeeText(paid), FeeText(total - paid));
    Accessibility::setLabelledValue(lblTotal, QStringLiteral("전체 합계"), text);
    // Both club buttons depend only on whether any club row exists; payClub asks for confirmation
    // either way.
    const bool anyClub = gridClub->rowCount() > 0;
    btnPayClub->setEnabled(anyClub);
    btnUnpayClub->setEnabled(anyClub);
}

// The A_GUID is read before the refresh because refreshed rows can come back in another order. An
// entry is addressed by KIND plus ID. Club totals change with every payment, so both queries are
// refreshed before locate restores the focus.
void TfmDeskEntries::payEntry(int payed)
{
    if (gridEntry->rowCount() == 0)
        return;
    const QVariant key = gridEntry->focusedValue(QStringLiteral("A_GUID"));
    DESK_ENTRY_PAY->setParam(QStringLiteral("KIND"), gridEntry->focusedValue(QStringLiteral("KIND")));
    DESK_ENTRY_PAY->setParam(QStringLiteral("ID"), gridEntry->focusedValue(QStringLiteral("ID")));
    DESK_ENTRY_PAY->setParam(QStringLiteral("PAYED"), payed);
    DESK_ENTRY_PAY->execute();
    DESK_ENTRY_SEL->refresh();
    DESK_CLUB_TOTAL_SEL->refresh();
    gridEntry->locate(QStringLiteral("A_GUID"), key);
    gridEntryFocusedRecordChanged();
    updateTotals();
}

void TfmDeskEntries::btnPayEntryClick()
{
    payEntry(1);
}

void TfmDeskEntries::btnUnpayEntryClick()
{
    payEntry(0);
}

// The focused position, not its key, is kept, because the deleted row will not come back.
void TfmDeskEntries::btnDeleteEntryClick()
{
    if (gridEntry->rowCount() == 0 || !MessageService::confirmDelete(this))
        return;
    const int row = gridEntry->focusedRow();
    DESK_ENTRY_DEL->setParam(QStringLiteral("KIND"), gridEntry->focusedValue(QStringLiteral("KIND")));
    DESK_ENTRY_DEL->setParam(QStringLiteral("ID"), gridEntry->focusedValue(QStringLiteral("ID")));
    MessageService::changeUnlessRemoved(
        this, [this] { DESK_ENTRY_DEL->execute(); }, [] {});
    DESK_ENTRY_SEL->refresh();
    DESK_CLUB_TOTAL_SEL->refresh();
    // The focus stays at the same position, clamped to the last row. Example: deleting index 9 of
    // 10 rows leaves 9 rows and focuses index 8; an emptied grid gets no focus call.
    if (gridEntry->rowCount() > 0)
        gridEntry->focusRow(std::min(row, gridEntry->rowCount() - 1));
    gridEntryFocusedRecordChanged();
    updateTotals();
}

// Changes every entry of the focused club for its kind in this competition, after a question that
// names the club and its entry count and defaults to No. Entry flags change too, so the entry
// buttons are updated as well as the totals.
void TfmDeskEntries::payClub(int payed)
{
    if (gridClub->rowCount() == 0)
        return;
    const QString club = gridClub->focusedValue(QStringLiteral("CLUB_NAME")).toString();
    const QVariant key = gridClub->focusedValue(QStringLiteral("CLUB_KEY"));
    const QString question =
        payed ? QStringLiteral("%1의 이 대회 접수 %2건을 모두 입금 처리합니다. 계속할까요?")
              : QStringLiteral("%1의 이 대회 접수 %2건의 입금을 모두 취소합니다. 계속할까요?");
    if (MessageService::ask(this, QStringLiteral("클럽 입금"),
                            question.arg(club, gridClub->focusedValue(QStringLiteral("ENTRIES")).toString()),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    DESK_CLUB_PAY->setParam(QStringLiteral("COMPET_ID"), competId());
    DESK_CLUB_PAY->setParam(QStringLiteral("KIND"), gridClub->focusedValue(QStringLiteral("KIND")));
    DESK_CLUB_PAY->setParam(QStringLiteral("CLUB_ID"), gridClub->focusedValue(QStringLiteral("CLUB_ID")));
    DESK_CLUB_PAY->setParam(QStringLiteral("PAYED"), payed);
    DESK_CLUB_PAY->execute();
    DESK_ENTRY_SEL->refresh();
    DESK_CLUB_TOTAL_SEL->refresh();
    // CLUB_KEY identifies the club row across the refresh, as A_GUID does for entries.
    gridClub->locate(QStringLiteral("CLUB_KEY"), key);
    gridEntryFocusedRecordChanged();
    updateTotals();
}

void TfmDeskEntries::btnPayClubClick()
{
    payClub(1);
}

void TfmDeskEntries::btnUnpayClubClick()
{
    payClub(0);
}

// Rows come from the entry grid as shown, filtered and in its current order, using display text so
// codes become words. Each row has a running number first and the numeric price last, and a total
// row closes the sheet.
ExportSheet TfmDeskEntries::entrySheet() const
{
    ExportSheet sheet;
    sheet.name = QStringLiteral("참가선수");
    const QStringList columns{
        QStringLiteral("gridEntryKIND"),          QStringLiteral("gridEntryCLUB_NAME"),
        QStringLiteral("gridEntryDIRECTOR_NAME"), QStringLiteral("gridEntryK_NAME"),
        QStringLiteral("gridEntryW_NAME"),        QStringLiteral("gridEntryA_GROUP"),
        QStringLiteral("gridEntryTEAM_NO"),       QStringLiteral("gridEntryA_NAME"),
        QStringLiteral("gridEntryA_JUMIN"),       QStringLiteral("gridEntrySCHOOL_NAME"),
        QStringLiteral("gridEntryREG_DATE"),      QStringLiteral("gridEntryA_PAYED")};
    const ResultGridProxy *shown = gridEntry->gridModel();
    sheet.headers << QStringLiteral("번호");
    for (const QString &c : columns)
        sheet.headers << shown->columns().at(shown->columnIndex(c)).caption;
    sheet.headers << QStringLiteral("참가비");
    double total = 0;
    for (int r = 0; r < gridEntry->rowCount(); ++r) {
        QVector<QVariant> row{r + 1};
        for (const QString &c : columns)
            row << gridEntry->displayText(r, c);
        const double price = gridEntry->value(r, QStringLiteral("A_PRICE")).toDouble();
        row << price;
        total += price;
        sheet.rows << row;
    }
    // The total row is sized to the headers; the cells between the label and the sum stay empty
    // QVariants. Example: prices 30000, 30000 and 50000 give a last cell of 110000.
    QVector<QVariant> sum(sheet.headers.size());
    sum[0] = QStringLiteral("합계");
    sum[sum.size() - 1] = total;
    sheet.rows << sum;
    return sheet;
}

// Built straight from the club-totals records, not the grid, so it has every club whatever the
// grid shows. Here UNPAID is summed from its own column, unlike updateTotals.
ExportSheet TfmDeskEntries::clubSheet() const
{
    ExportSheet sheet;
    sheet.name = QStringLiteral("클럽별 합계");
    sheet.headers = {QStringLiteral("종목"),   QStringLiteral("클럽"), QStringLiteral("접수"),
                     QStringLiteral("참가비"), QStringLiteral("입금"), QStringLiteral("미입금")};
    double total = 0, paid = 0, unpaid = 0;
    int entries = 0;
    for (int r = 0; r < DESK_CLUB_TOTAL_SEL->recordCount(); ++r) {
        auto v = [&](const char *f) { return DESK_CLUB_TOTAL_SEL->value(r, QString::fromUtf8(f)); };
        sheet.rows << QVector<QVariant>{
            kKinds.value(v("KIND").toInt()), v("CLUB_NAME").toString(), v("ENTRIES").toInt(),
            v("TOTAL").toDouble(),           v("PAID").toDouble(),      v("UNPAID").toDouble()};
        entries += v("ENTRIES").toInt();
        total += v("TOTAL").toDouble();
        paid += v("PAID").toDouble();
        unpaid += v("UNPAID").toDouble();
    }
    sheet.rows << QVector<QVariant>{QStringLiteral("합계"), QString(), entries, total, paid, unpaid};
    return sheet;
}

void TfmDeskEntries::exportSheets(const QString &caption, const QString &suggestedName,
                                  const QVector<ExportSheet> &sheets)
{
    QString path = MessageService::saveFileName(
        this, caption, QStringLiteral("Excel 통합 문서 (*.xlsx);;CSV UTF-8 (쉼표로 구분) (*.csv)"),
        suggestedName);
    if (path.isEmpty())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("csv"))
        path += QStringLiteral(".xlsx");
    // The count includes each sheet's total row. Example: 499 entries give 500 rows on the entry
    // sheet alone, enough to show the bar.
    int rows = 0;
    for (const ExportSheet &s : sheets)
        rows += int(s.rows.size());
    const bool longExport = rows >= kLongExport;
    ExportProgress progress;
    if (longExport) {
        prgExport->setRange(0, rows);
        prgExport->setValue(0);
        prgExport->show();
        // The writer reports progress and may change the total. Processing events lets the bar
        // repaint but keeps user input out while the file is written.
        progress = [this](int done, int total) {
            prgExport->setMaximum(total);
            prgExport->setValue(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }
    // The destructor hides the bar whenever the function returns, also when it was never shown.
    struct Hide
    {
        QProgressBar *bar;
        ~Hide() { bar->hide(); }
    } hide{prgExport};
    // A csv file holds only the first sheet; the club sheet passed with the entry list is then not
    // written.
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        WriteCsv(path, sheets.first(), progress);
    else
        WriteXlsx(path, sheets, progress);
    // Every sheet closes with its total row, which is not one of the rows saved.
    MessageService::show(this, QStringLiteral("%1건을 저장했습니다.\n%2")
                                   .arg(std::max<qsizetype>(0, sheets.first().rows.size() - 1))
                                   .arg(QFileInfo(path).absoluteFilePath()));
}

// Both sheets go into one workbook, and the suggested file name starts with the chosen
// competition's text.
void TfmDeskEntries::btnExportEntriesClick()
{
    exportSheets(QStringLiteral("선수명단 내보내기"),
                 QStringLiteral("%1 참가선수").arg(cbCompet->currentText()), {entrySheet(), clubSheet()});
}

// Exports the club sheet alone, so csv and xlsx hold the same rows here.
void TfmDeskEntries::btnExportTotalsClick()
{
    exportSheets(QStringLiteral("클럽별 합계 내보내기"),
                 QStringLiteral("%1 클럽별 합계").arg(cbCompet->currentText()), {clubSheet()});
}
