#pragma once

#include "widgets/EntryListWindow.h"

#include <functional>

class QGroupBox;
class ResultGrid;
class TSparringFeeBox;
class TfmAthleteEdit;
namespace data {
class StoredProc;
}

// "대회접수(겨루기)": a school team's official enters the team's sparring athletes for a
// competition. Three linked lists (competitions, school assignments, athletes), add / edit /
// delete through the athlete editor, the fee box and the printed entry confirmation.
class TfmAthletes : public EntryListWindow
{
    Q_OBJECT
public:
    explicit TfmAthletes(QWidget *parent = nullptr);

    QGroupBox *grpSchool = nullptr;
    ResultGrid *gridSchool = nullptr;
    TSparringFeeBox *feeBox = nullptr;
    ResultGrid *gridAthlete = nullptr;

    bool isOpened() const { return IS_OPENED; }

public slots:
    void FormShow() override;
    void gridCompetFocusedRecordChanged();
    virtual void gridSchoolFocusedRecordChanged();
    void btnAthleteAddClick();
    void btnAthleteEditClick();
    void btnAthleteDelClick();
    void btnCalculateClick() override;
    void btnPrintClick();

public:
    // Without waiting; then runs once the rows are there.
    void LoadAthleteList(int competId, int directorId, int schoolId, std::function<void()> then = {});
    void ApplyCompetStatus();
    double GetCategoryPrice(int categoryId);

protected:
    enum class Variant { School, Dojang };
    TfmAthletes(Variant variant, QWidget *parent);

    // A closed window (freed a moment later) no longer follows the shared lists: the window
    // opened in its place refreshes them, and this one must not load its entries again.
    void closeEvent(QCloseEvent *event) override;
    // Opening steps 1 to 3, without waiting: competitions, the three competition values, the
    // caption. with: the window's other opening lookups (inputs set), read in the same request;
    // then runs once all are there. A failure closes the window.
    void openCompetitions(const QList<data::StoredProc *> &with, std::function<void()> then);
    // The official an added entry belongs to.
    virtual int newEntryDirectorId() const;
    // "도장명:" on the printed confirmation.
    virtual QString printCenterName() const;

    bool IS_OPENED = false;

private:
    void setupSchoolGrid();
    // True (and the message shown) when the resident number is already entered in the competition.
    bool athleteExists(const QString &jumin);
    // Runs the list again with the current competition, official and school.
    void RefreshList(std::function<void()> then = {}) override;
    // The focused competition into the session values and the header.
    void takeCompetition();

    data::StoredProc *SP_GET_ATHLETE_EXIST = nullptr;
    data::StoredProc *APPLIED_KIND_SELPRICE = nullptr;
    bool m_shown = false;
};

// Opens a result set that is closed, or runs it again when it is open (one call either way).
void OpenOrRefresh(data::StoredProc &proc);
