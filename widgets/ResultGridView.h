#pragma once

#include <QTableView>

class ResultGridProxy;

// The table of a result-set grid: a row indicator, whole-row selection, the column table's
// hidden columns and widths, two-line records, and multi-key sorting by clicking the headers
// (Shift adds a key). It shows a ResultGridProxy and paints through ResultGridDelegate.
class ResultGridView : public QTableView
{
    Q_OBJECT
public:
    explicit ResultGridView(QWidget *parent = nullptr);

    void setGridModel(ResultGridProxy *model);
    ResultGridProxy *gridModel() const { return m_model; }

    // The viewport x of the first shown column (where a two-line record's upper line starts).
    int firstShownColumnX() const;

    // The upper line of a two-line record lies across the row, over the lower line's cells: its
    // column, hidden as a column, has the upper half of the row as its place.
    QRect visualRect(const QModelIndex &index) const override;

private:
    void applyColumns();
    void onHeaderClicked(int section);

    ResultGridProxy *m_model = nullptr;
};
