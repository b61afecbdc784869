#pragma once

#include <QGroupBox>
#include <QString>

class QLabel;
class QPushButton;

// The total a dojang owes as the fee panel shows it: the sum rounded to whole won, grouped by
// thousands, then "원"; a sum of 0 shows no digits at all ("원").
QString PumsaeTotalText(double sum);

// The fee panel of the pumsae entry list: "참가비 계산", the total, how and where to pay.
class TPumsaeFeePanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit TPumsaeFeePanel(QWidget *parent = nullptr);

    QPushButton *calculateButton() const { return btnCalculate; }
    QString totalText() const;
    void setTotalText(const QString &text);

private:
    QPushButton *btnCalculate = nullptr;
    QLabel *pnlTotal = nullptr;
};
