#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "선수 등록/수정": one sparring athlete typed or corrected. Writes nothing; the caller reads the
// boxes after OK. The category list is loaded when the dialog is created, so a caller that edits
// can set the category first, then the weight class.
class TfmAthleteEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAthleteEdit(QWidget *parent = nullptr);

    QComboBox *cbCategory = nullptr;
    QComboBox *lcbWeight = nullptr;
    QLineEdit *EditName = nullptr;
    QLineEdit *EditJumin = nullptr;
    QCheckBox *chkForien = nullptr;
    QLineEdit *EditYear = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

    // Keys of the chosen category and weight class; 0 when none is chosen.
    int categoryKey() const;
    void setCategoryKey(int id);
    int weightKey() const;
    void setWeightKey(int id);
    // The stored entry cannot move to another category: editing keeps its category fixed.
    void lockCategory();
    // After the server refused a save: the focus on the field its message names.
    void focusRefusedField(const QString &message);

public slots:
    void FormShow();
    void cxLookupComboBox1PropertiesEditValueChanged();
    void btnSaveClick();

private:
    void fill(QComboBox *box, const QString &procName, const QString &textField);
};
