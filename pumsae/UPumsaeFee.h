#pragma once

#include <QGroupBox>
#include <QString>

class QLabel;
class QPushButton;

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
