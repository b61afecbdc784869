#pragma once

#include "desk/DeskExport.h"
#include "desk/DeskWindow.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class ResultGrid;

// "접수 현황": every club's entries of one competition, sparring and pumsae (with the members of
// a team), filtered by kind, club, category and payment; marking one entry or a whole club paid;
// fees per club and overall; exporting the entries and the fees per club to CSV or XLSX.
class TfmDeskEntries : public TDeskWindow
{
    Q_OBJECT
public:
    explicit TfmDeskEntries(data::Connection *connection, QWidget *parent = nullptr);

    // What the exports write: the entries as the grid shows them (filters and order), and the
    // fees per club of the competition, each closed by a total row.
    desk::ExportSheet entrySheet() const;
    desk::ExportSheet clubSheet() const;

public slots:
    void FormShow() override;
    void cbCompetChange();
    void btnRefreshClick();
    void applyFilter();
    void gridEntryFocusedRecordChanged();
    void btnPayEntryClick();
    void btnUnpayEntryClick();
    void btnDeleteEntryClick();
    void btnPayClubClick();
    void btnUnpayClubClick();
    void btnExportEntriesClick();
    void btnExportTotalsClick();

private:
    QComboBox *cbCompet = nullptr;
    QComboBox *cbKind = nullptr;
    QComboBox *cbClub = nullptr;
    QComboBox *cbCategory = nullptr;
    QComboBox *cbPayment = nullptr;
    QPushButton *btnRefresh = nullptr;
    ResultGrid *gridEntry = nullptr;
    ResultGrid *gridTeam = nullptr;
    QPushButton *btnPayEntry = nullptr;
    QPushButton *btnUnpayEntry = nullptr;
    QPushButton *btnDeleteEntry = nullptr;
    ResultGrid *gridClub = nullptr;
    QPushButton *btnPayClub = nullptr;
    QPushButton *btnUnpayClub = nullptr;
    QLabel *lblTotal = nullptr;
    QPushButton *btnExportEntries = nullptr;
    QPushButton *btnExportTotals = nullptr;
    QProgressBar *prgExport = nullptr;

    int competId() const;
    void loadLists();
    void fillFilterChoices();
    void payEntry(int payed);
    void payClub(int payed);
    void updateTotals();
    // Asks for a file and writes the sheets there (.xlsx: all of them in one workbook, .csv:
    // the first), showing the progress bar for long exports.
    void exportSheets(const QString &caption, const QString &suggestedName,
                      const QVector<desk::ExportSheet> &sheets);

    data::StoredProc *DESK_COMPET_SEL;
    data::StoredProc *DESK_ENTRY_SEL;
    data::StoredProc *DESK_CLUB_TOTAL_SEL;
    data::StoredProc *DESK_TEAM_MEMBER_SEL;
    data::StoredProc *DESK_ENTRY_PAY;
    data::StoredProc *DESK_ENTRY_DEL;
    data::StoredProc *DESK_CLUB_PAY;
};
