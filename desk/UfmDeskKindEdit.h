#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// A category of a competition (APPLIED_KIND): name, kind (sparring or pumsae), individual or
// team, and the fee per entry. Validates; the competitions window saves.
class TfmDeskKindEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfmDeskKindEdit(QWidget *parent = nullptr);

    QLineEdit *edtKName = nullptr;
    QComboBox *cbKind = nullptr;
    QComboBox *cbGroup = nullptr;
    QSpinBox *edtPrice = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    void btnOkClick();
};
