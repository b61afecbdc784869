#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// A weight class of a sparring category, or an event and division of a pumsae category
// (ATHLETE_WEIGHT): its name and description. Validates, then hands the values to the caller's
// save; it closes only once the save is done; a refused save leaves it open as typed, no answer
// closes it (the save may have gone through).
class TfmDeskWeightEdit : public QDialog
{
    Q_OBJECT
public:
    struct Weight
    {
        QString name;
        QString description;
    };
    // Stores the values; throws when the server refuses them. False when the row is gone
    // meanwhile (the caller said so): the dialog then closes as cancelled.
    using Save = std::function<bool(const Weight &)>;

    TfmDeskWeightEdit(const Weight &weight, Save save, QWidget *parent = nullptr);
    Weight weight() const;

public slots:
    void btnOkClick();

private:
    QLineEdit *edtWName = nullptr;
    QLineEdit *edtWDesc = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    Save m_save;
};
