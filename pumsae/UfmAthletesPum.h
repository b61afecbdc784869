#pragma once

#include "widgets/ReportPreview.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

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
class TfmAthletesPum : public QWidget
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
    void FormShow();
    void gridCompetFocusedRecordChanged();
    void gridCenterFocusedRecordChanged();
    void gridAthleteFocusedRecordChanged();
    void btnAthleteAddClick();
    void btnAthleteEditClick();
    void btnAthleteDelClick();
    void btnCalculateClick();
    void btnPrintClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent *event) override;
    // A closed window (freed a moment later) no longer follows the shared lists.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void LoadAthleteList(int competId, int centerId);
    // Runs the list again with its inputs and recomputes the fee; the member cache starts over.
    void RefreshList();
    // Runs a save as one unit. False (after a message; the list shown anew when the entry was
    // deleted by someone else) when the server refused it for a reason the user can act on.
    bool saved(const std::function<void()> &save, bool individual);
    void ApplyCompetStatus();
    void LoadTeamMembers();
    // False (after the message) when the focused competition takes no changes.
    bool statusAllows();
    void takeCompetRow();
    int runEditor(TfmAthletePumEdit &editor);
    // Inserts the editor's complete member rows under a team entry's key.
    void insertMembers(const TfmAthletePumEdit &editor, const QString &guid);

    bool IS_OPENED = false;
    bool m_shown = false;

    QLabel *lblCompetName = nullptr;
    QPushButton *btnClose = nullptr;
    ResultGrid *gridCompet = nullptr;
    ResultGrid *gridCenter = nullptr;
    ResultGrid *gridAthlete = nullptr;
    ResultGrid *gridTeam = nullptr;
    QPushButton *btnAthleteAdd = nullptr;
    QPushButton *btnAthleteEdit = nullptr;
    QPushButton *btnAthleteDel = nullptr;
    QPushButton *btnPrint = nullptr;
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
