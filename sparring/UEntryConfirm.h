#pragma once

#include "common/Report.h"

#include <QGroupBox>

class QLabel;
class QPushButton;
class ResultGrid;

// "대회참가비 및 입금계좌 안내": the fee box of both sparring entry windows.
class TSparringFeeBox : public QGroupBox
{
    Q_OBJECT
public:
    enum class Variant { School, Dojang };
    TSparringFeeBox(Variant variant, QWidget *parent = nullptr);

    QPushButton *btnCalculate = nullptr;
    QLabel *pnlTotal = nullptr;
    QLabel *lbl1 = nullptr;
    QLabel *lbl2 = nullptr;
    QLabel *lbl3 = nullptr;
    QLabel *Label1 = nullptr;

    // Shows the total as "150,000원".
    void setTotal(double won);
    // Blank while the list is still arriving.
    void setPending();
};

// The entry confirmation ("대회접수 확인서") of the sparring lists.
namespace SparringConfirmation {

// The page design: A4 portrait, 10 mm margins, title, one band per athlete, seal footer, page number.
report::Template layout();
// Header (dxMemCenter) and one row per athlete (dxMemTemp) in the grid's displayed order,
// numbered 1..n; the grid's focus ends on its last row.
report::Document build(ResultGrid &athletes, const QString &centerName, const QString &competName);

} // namespace SparringConfirmation
