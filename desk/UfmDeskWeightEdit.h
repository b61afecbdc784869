#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// A weight class of a sparring category, or an event and division of a pumsae category
// (ATHLETE_WEIGHT): its name and description. Validates; the competitions window saves.
class TfmDeskWeightEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfmDeskWeightEdit(QWidget *parent = nullptr);

    QLineEdit *edtWName = nullptr;
    QLineEdit *edtWDesc = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    void btnOkClick();
};
