#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// A category of a competition (APPLIED_KIND): name, kind (sparring or pumsae), individual or
// team, and the fee per entry. Validates, then hands the values to the caller's save; it closes
// only once the save is done; a refused save leaves it open with what was typed, no answer
// closes it (the save may have gone through).
class TfmDeskKindEdit : public QDialog
{
    Q_OBJECT
public:
    struct Kind
    {
        QString name;
        int kind = 0;  // 0 sparring, 1 pumsae
        int group = 0; // 0 individual, 1 team
        int price = 0;
    };
    // Stores the values; throws when the server refuses them. False when the row is gone
    // meanwhile (the caller said so): the dialog then closes as cancelled.
    using Save = std::function<bool(const Kind &)>;

    TfmDeskKindEdit(const Kind &kind, Save save, QWidget *parent = nullptr);
    Kind kind() const;

public slots:
    void btnOkClick();

private:
    QLineEdit *edtKName = nullptr;
    QComboBox *cbKind = nullptr;
    QComboBox *cbGroup = nullptr;
    QSpinBox *edtPrice = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    Save m_save;
};
