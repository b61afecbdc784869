#pragma once

#include "desk/DeskWindow.h"

class PhotoFrame;
class QLineEdit;
class QPushButton;

// "협회 정보": the association's name, address, telephone, bank accounts with their holder,
// support contact and seal, stored on the server. The clubs' programs read them at their next
// login and print them on confirmations, receipts and registration cards.
class TfmDeskAssociation : public TDeskWindow
{
    Q_OBJECT
public:
    explicit TfmDeskAssociation(data::Connection *connection, QWidget *parent = nullptr);

public slots:
    void FormShow() override;
    void btnSealPickClick();
    void btnSealClearClick();
    void btnSaveClick();

private:
    // The edit of a field of the table, by its object name.
    QLineEdit *edit(const char *name) const;

    QList<QLineEdit *> m_fieldEdits; // in the table's order
    QLineEdit *edtName = nullptr;
    QLineEdit *edtAddress1 = nullptr;
    QLineEdit *edtAddress2 = nullptr;
    QLineEdit *edtTelephone = nullptr;
    QLineEdit *edtSparringAccount = nullptr;
    QLineEdit *edtPumsaeAccount = nullptr;
    QLineEdit *edtAccountHolder = nullptr;
    QLineEdit *edtSupportContact = nullptr;
    PhotoFrame *imgSeal = nullptr;
    QPushButton *btnSealPick = nullptr;
    QPushButton *btnSealClear = nullptr;
    QPushButton *btnSave = nullptr;

    data::StoredProc *ASSOCIATION_INFO_SEL;
    data::StoredProc *DESK_ASSOCIATION_SAVE;
    bool m_sealChanged = false;
};
