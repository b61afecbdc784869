#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTableWidget>
#include <QVariant>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class ResultGrid;

namespace data {
class StoredProc;
}

// The ten member rows of a team entry: "No" is neither editable nor reachable; Enter and Tab
// move from a cell to the next one (name, number, next row's name), also while editing.
class TMemberGrid : public QTableWidget
{
    Q_OBJECT
public:
    static constexpr int kRows = 10;
    static constexpr int kNameColumn = 1;
    static constexpr int kJuminColumn = 2;

    explicit TMemberGrid(QWidget *parent = nullptr);

    // Longest texts the cells take (the server's column sizes).
    void setMaxLengths(int name, int jumin);
    // Writes the open cell editor's text into its cell.
    void commitEditing();

    QString memberName(int row) const;
    QString memberJumin(int row) const;
    void setMember(int row, const QString &name, const QString &jumin);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class MemberDelegate;
    QModelIndex nextCell(const QModelIndex &from) const;
    QModelIndex previousCell(const QModelIndex &from) const;

    QPointer<QWidget> m_editor;
    int m_nameMax = 20;
    int m_juminMax = 14;
};

// The pumsae entry editor: category and event, then an individual athlete or a team with its
// members. It writes nothing; the list reads its inputs after it closed with ResultOk
// (individual) or ResultYes (team).
class TfmAthletePumEdit : public QDialog
{
    Q_OBJECT
public:
    enum Result { ResultCancel = QDialog::Rejected, ResultOk = QDialog::Accepted, ResultYes = 2 };

    explicit TfmAthletePumEdit(QWidget *parent = nullptr);

    // Set by the caller before showing.
    bool IS_EDIT_MODE = false;
    QString ATHLETE_GUID;
    int CATEGORY_ID = 0;
    int WEIGHT_ID = 0;

    // Group box value: 0 A, 1 B, -1 none chosen.
    static int groupValue(const QComboBox *box);
    static void setGroupValue(QComboBox *box, int value);

    // The focused rows of the two lists (invalid / 0 when a list is empty).
    QVariant categoryId() const;
    double categoryPrice() const;
    QVariant weightId() const;

    TMemberGrid *memberGrid() const { return gridAthlete; }
    // Index of the page shown: 0 individual, 1 team.
    int currentPage() const;

    QComboBox *cbJo = nullptr;
    QComboBox *cbJo2 = nullptr;
    QLineEdit *EditName = nullptr;
    QLineEdit *EditJumin = nullptr;
    QCheckBox *chkForien = nullptr;
    QLineEdit *EditSchoolName = nullptr;
    QSpinBox *edtTeamNo = nullptr;
    QLineEdit *edtTeamName = nullptr;

    // After the server refused a save: the focus on the field its message names.
    void focusRefusedField(const QString &message);

public slots:
    void FormShow();
    void gridCategoryFocusedRecordChanged();
    void btnSaveClick();
    void btnSave2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    void showPageOf(int kGroup);
    void InitMemberRows();
    // The members of the edited team into the grid; read: ask the server first (else they came
    // with the editor's first request).
    void FillTeamMembers(bool read = true);
    void setMemberParams();
    // Refuses the member cell (row, column): the message, then the focus on that cell.
    bool refuseMember(int row, int column, const QString &message);

    ResultGrid *gridCategory = nullptr;
    ResultGrid *gridWeight = nullptr;
    QStackedWidget *cxPageControl1 = nullptr;
    TMemberGrid *gridAthlete = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnSave2 = nullptr;
    QPushButton *cxButton2 = nullptr;
    data::StoredProc *APPLIED_TEAM_ATHLETE_SEL = nullptr;
    bool m_shown = false;
    bool m_settling = false; // the categories are arriving; the focus is not final yet
};
