#pragma once

#include <functional>

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class ResultGrid;
class TSparringFeeBox;
class TfmAthleteEdit;
namespace data {
class StoredProc;
}

// "대회접수(겨루기)": a school team's official enters the team's sparring athletes for a
// competition. Three linked lists (competitions, school assignments, athletes), add / edit /
// delete through the athlete editor, the fee box and the printed entry confirmation.
class TfmAthletes : public QWidget
{
    Q_OBJECT
public:
    explicit TfmAthletes(QWidget *parent = nullptr);

    QLabel *lblCompetName = nullptr;
    QToolButton *btnClose = nullptr;
    ResultGrid *gridCompet = nullptr;
    QGroupBox *grpSchool = nullptr;
    ResultGrid *gridSchool = nullptr;
    TSparringFeeBox *feeBox = nullptr;
    QGroupBox *grpAthlete = nullptr;
    QPushButton *btnAthleteAdd = nullptr;
    QPushButton *btnAthleteEdit = nullptr;
    QPushButton *btnAthleteDel = nullptr;
    QPushButton *btnPrint = nullptr;
    ResultGrid *gridAthlete = nullptr;

    bool isOpened() const { return IS_OPENED; }

public slots:
    virtual void FormShow();
    void btnCloseClick();
    void gridCompetFocusedRecordChanged();
    virtual void gridSchoolFocusedRecordChanged();
    void btnAthleteAddClick();
    void btnAthleteEditClick();
    void btnAthleteDelClick();
    void btnCalculateClick();
    void btnPrintClick();

public:
    void LoadAthleteList(int competId, int directorId, int schoolId);
    void ApplyCompetStatus();
    double GetCategoryPrice(int categoryId);

protected:
    enum class Variant { School, Dojang };
    TfmAthletes(Variant variant, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    // A closed window (freed a moment later) no longer follows the shared lists: the window
    // opened in its place refreshes them, and this one must not load its entries again.
    void closeEvent(QCloseEvent *event) override;
    // Opening steps 1 to 3: competitions, the three competition values, the caption.
    void openCompetitions();
    // The official an added entry belongs to.
    virtual int newEntryDirectorId() const;
    // "도장명:" on the printed confirmation.
    virtual QString printCenterName() const;

    bool IS_OPENED = false;

private:
    void setupSchoolGrid();
    bool refuseClosedCompetition();
    // True (and the message shown) when the resident number is already entered in the competition.
    bool athleteExists(const QString &jumin);
    void showDuplicate();
    // Executes an insert or update; false (and the message shown) when the server's unique rule
    // refused it because another workstation entered the same athlete after our check.
    // Runs a save. False (after a message; the list shown anew when the entry was deleted by
    // someone else) when the server refused it for a reason the user can act on.
    bool saved(const std::function<void()> &save);
    // Runs the list again with the current competition, official and school.
    void RefreshList();
    void setCaption();

    data::StoredProc *SP_GET_ATHLETE_EXIST = nullptr;
    data::StoredProc *APPLIED_KIND_SELPRICE = nullptr;
    bool m_shown = false;
};

// Opens a result set that is closed, or runs it again when it is open (one call either way).
void OpenOrRefresh(data::StoredProc &proc);
