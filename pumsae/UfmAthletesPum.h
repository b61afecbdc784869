#pragma once

#include "widgets/EntryListWindow.h"
#include "widgets/ReportPreview.h"

#include <QPointer>
#include <QString>
#include <functional>

class QVariant;

class ResultGrid;
class TfmAthletePumEdit;
class TPumsaeFeePanel;

namespace data {
class ResultSetModel;
class StoredProc;
} // namespace data

// The pumsae entry list of a dojang: competitions, the dojang's records, its individual and team
// entries of the focused competition with the members of the focused team, the fee total and the
// printed receipt. Entries are edited through TfmAthletePumEdit; this window does the saving.
class TfmAthletesPum : public EntryListWindow
{
    Q_OBJECT
public:
    explicit TfmAthletesPum(QWidget *parent = nullptr);
    ~TfmAthletesPum() override;

    // Shows the editor modally and returns its result. Tests replace it to drive the real dialog
    // without a modal loop; empty means exec().
    static inline std::function<int(TfmAthletePumEdit &)> EditorRunner;

    ResultGrid *athleteGrid() const { return gridAthlete; }
    ResultGrid *teamGrid() const { return gridTeam; }
    TPumsaeFeePanel *feePanel() const { return m_fee; }
    // The receipt preview the last print opened, while it is open.
    ReportPreview *lastPreview() const { return m_preview; }

public slots:
    void FormShow() override;
    void gridCompetFocusedRecordChanged();
    void gridCenterFocusedRecordChanged();
    void gridAthleteFocusedRecordChanged();
    void btnAthleteAddClick();
    void btnAthleteEditClick();
    void btnAthleteDelClick();
    void btnCalculateClick() override;
    void btnPrintClick();

protected:
    // A closed window (freed a moment later) no longer follows the shared lists.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void LoadAthleteList(int competId, int centerId);
    // Runs the list again with its inputs and recomputes the fee; the member cache starts over.
    void RefreshList(std::function<void()> then = {}) override;
    // Runs a save as one unit; false when refused (EntryListWindow::saved).
    bool savedInUnit(const std::function<void()> &save, bool individual, QString *refusal = nullptr);
    // Runs an add or edit as one unit; when it is stored, shows the list anew with the focus on
    // the row whose field holds `key` (asked after the save, which may set it), else on
    // fallbackRow when that is given. False when refused.
    bool savedAndShown(const std::function<void()> &save, bool individual, const QString &field,
                       const std::function<QVariant()> &key, int fallbackRow = -1,
                       QString *refusal = nullptr);
    // The editor's values an entry is both added and changed with.
    static void putEntry(data::StoredProc &proc, const TfmAthletePumEdit &editor, bool team);
    void ApplyCompetStatus();
    void LoadTeamMembers();
    // The focused team's members once no call is waiting: after a list has loaded, the user sees
    // the list without waiting for them.
    void takeCompetRow();
    int runEditor(TfmAthletePumEdit &editor);
    // Inserts the editor's complete member rows under a team entry's key.
    void insertMembers(const TfmAthletePumEdit &editor, const QString &guid);

    bool IS_OPENED = false;
    bool m_listLoading = false;     // the list is being read: the focus follows it
    bool m_membersDeferred = false; // a members' load waits for the list

    ResultGrid *gridCenter = nullptr;
    ResultGrid *gridAthlete = nullptr;
    ResultGrid *gridTeam = nullptr;
    TPumsaeFeePanel *m_fee = nullptr;
    QPointer<ReportPreview> m_preview;

    data::StoredProc *REGISTED_CENTER_SEL_SEARCH = nullptr;
    data::StoredProc *APPLIED_ATHLETE2_SEL = nullptr;
    data::StoredProc *APPLIED_ATHLETE2_INS = nullptr;
    data::StoredProc *APPLIED_ATHLETE2_UPD = nullptr;
    data::StoredProc *APPLIED_ATHLETE2_DEL = nullptr;
    data::StoredProc *APPLIED_TEAM_ATHLETE_SEL = nullptr;
    data::StoredProc *APPLIED_TEAM_ATHLETE_INS = nullptr;
    data::StoredProc *APPLIED_TEAM_ATHLETE_DEL = nullptr;
    data::StoredProc *SP_GET_ATHLETE2_EXIST = nullptr;
    data::ResultSetModel *d_REGISTED_CENTER_SEL_SEARCH = nullptr;
    data::ResultSetModel *d_APPLIED_ATHLETE2_SEL = nullptr;
    data::ResultSetModel *d_APPLIED_TEAM_ATHLETE_SEL = nullptr;
};
