#pragma once

#include "desk/DeskWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class ResultGrid;

// "대회 관리": every competition; creating and editing one (name, dates, place, status 0-3,
// whether clubs see it); its categories with kind and fee, and the weight classes of each.
// The clients see a status change the next time they load their competition list.
class TfmDeskCompetitions : public TDeskWindow
{
    Q_OBJECT
public:
    explicit TfmDeskCompetitions(data::Connection *connection, QWidget *parent = nullptr);

    // The competition the form edits; 0 while a new one is being entered.
    int editedId() const { return m_editedId; }

public slots:
    void FormShow() override;
    void gridCompetFocusedRecordChanged();
    void gridKindFocusedRecordChanged();
    void btnNewClick();
    void btnSaveClick();
    void btnKindAddClick();
    void btnKindEditClick();
    void btnKindDelClick();
    void btnWeightAddClick();
    void btnWeightEditClick();
    void btnWeightDelClick();

private:
    ResultGrid *gridCompet = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtStart = nullptr;
    QLineEdit *edtEnd = nullptr;
    QLineEdit *edtPlace = nullptr;
    QLineEdit *edtRegStart = nullptr;
    QLineEdit *edtRegEnd = nullptr;
    QComboBox *cbStatus = nullptr;
    QCheckBox *chkShow = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnSave = nullptr;
    ResultGrid *gridKind = nullptr;
    QPushButton *btnKindAdd = nullptr;
    QPushButton *btnKindEdit = nullptr;
    QPushButton *btnKindDel = nullptr;
    ResultGrid *gridWeight = nullptr;
    QPushButton *btnWeightAdd = nullptr;
    QPushButton *btnWeightEdit = nullptr;
    QPushButton *btnWeightDel = nullptr;

    void editKind(bool add);
    void editWeight(bool add);
    bool validDate(QLineEdit *edit, const QString &what);
    void loadKinds();

    data::StoredProc *DESK_COMPET_SEL;
    data::StoredProc *DESK_COMPET_SAVE;
    data::StoredProc *DESK_KIND_SEL;
    data::StoredProc *DESK_KIND_SAVE;
    data::StoredProc *DESK_KIND_DEL;
    data::StoredProc *DESK_WEIGHT_SEL;
    data::StoredProc *DESK_WEIGHT_SAVE;
    data::StoredProc *DESK_WEIGHT_DEL;
    int m_editedId = 0;
};
