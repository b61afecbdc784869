#pragma once

#include <QWidget>

#include <functional>

namespace data {
class DbError;
class PendingCall;
class StoredProc;
} // namespace data
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ResultGrid;

// The frame the entry lists share (school and dojang sparring, pumsae): the header with the
// focused competition's name and the close button, the competition list at the top of the
// left column, the athletes' group on the right with its add, edit, delete and print buttons,
// and the competition-status rule on those buttons. A list adds its own groups and grids.
class EntryListWindow : public QWidget
{
    Q_OBJECT
public:
    QLabel *lblCompetName = nullptr;
    QPushButton *btnClose = nullptr;
    ResultGrid *gridCompet = nullptr;
    QGroupBox *grpAthlete = nullptr;
    QPushButton *btnAthleteAdd = nullptr;
    QPushButton *btnAthleteEdit = nullptr;
    QPushButton *btnAthleteDel = nullptr;
    QPushButton *btnPrint = nullptr;

    // The first load has started and nothing of the window's waits for the server.
    bool isIdle() const;

public slots:
    // Loads the lists; runs once, right after the window is first shown.
    virtual void FormShow() = 0;
    void btnCloseClick();
    // Shows the fee of the listed entries.
    virtual void btnCalculateClick() = 0;

protected:
    // `title` is the header's own text, which the competition's name follows once one is focused.
    EntryListWindow(const QString &title, QWidget *parent);

    void showEvent(QShowEvent *event) override;

    // The left column (346 wide) below the competition list.
    QVBoxLayout *leftColumn() const { return m_left; }
    // The athletes' group below its buttons.
    QVBoxLayout *athleteColumn() const { return m_athletes; }

    // Reads the competition the list focuses (none: 0, empty, 0) and shows its name in the header.
    void readCompetition(int &id, QString &name, int &status);
    // The status rule on the add, edit and delete buttons: enabled, disabled or left as they
    // are, with the reason in their hints and in the main window's status bar.
    void applyCompetStatus(int status);
    // True, after the message, when the status takes no changes.
    bool refuseClosedCompetition(int status);
    // Whether the focused entry of `athletes` may be edited or deleted: false on an empty list,
    // and false after the message when the status takes no changes or the entry is paid.
    bool mayChangeEntry(const ResultGrid *athletes, int status);

    // Shows the list again with its current inputs; then runs once the rows are there.
    virtual void RefreshList(std::function<void()> then = {}) = 0;
    // Runs the athletes' list (`list`) without waiting, and shows its fee;
    // then runs once its rows are there. A long list shows its first rows at once and the rest,
    // with the fee, a moment later. When it fails, nothing stale stays on screen, the error is
    // told, and choosing the same competition or `ownerGrid` row again loads it.
    // failed runs first when it fails.
    void loadAthletes(data::StoredProc *list, ResultGrid *ownerGrid, std::function<void()> then = {},
                      std::function<void()> failed = {});
    // A call of the window's own on its way: the window is covered while it waits, and a failure
    // is told (failed, when given, decides instead; it sees a cancelled load too).
    void watch(data::PendingCall *call, const QString &text,
               std::function<void(const data::DbError &)> failed = {});
    // The first load failed: nothing to work on, the window closes.
    void openingFailed();
    // "The same athlete is already entered."
    void showDuplicate();
    // Runs a save of entries. False, after a message, when the server refused it for a reason
    // the user can act on: the same athlete entered meanwhile by someone else (when
    // `individual`: the server's unique rule on the resident number), or the entry deleted by
    // someone else (the list is then shown anew). With `refusal`, also any other failure of the
    // save whose outcome is known (a value the server's checks refused, a conflict, a closed
    // competition): `refusal` then names what to mend (the message, or "주민번호" for a
    // duplicate) and the caller shows its editor again with what was typed. No answer in time,
    // a lost link and, without `refusal`, any other error go on to the caller.
    bool saved(const std::function<void()> &save, bool individual, QString *refusal = nullptr);

private:
    QString m_title;
    QVBoxLayout *m_left = nullptr;
    QVBoxLayout *m_athletes = nullptr;
    bool m_shown = false;
};
