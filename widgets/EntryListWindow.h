#pragma once

#include <QWidget>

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

public slots:
    // Loads the lists; runs once, when the window is first shown.
    virtual void FormShow() = 0;
    void btnCloseClick();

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

private:
    QString m_title;
    QVBoxLayout *m_left = nullptr;
    QVBoxLayout *m_athletes = nullptr;
    bool m_shown = false;
};
