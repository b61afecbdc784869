#pragma once

#include <QStyledItemDelegate>

class ResultGridView;

// Cells of a result-set grid: merged runs show one text and no rule between their rows; a
// two-line record paints its upper line across the whole row, each cell its own slice of it;
// icon-only cells put the icon where the column's alignment says.
class ResultGridDelegate : public QStyledItemDelegate
{
public:
    explicit ResultGridDelegate(ResultGridView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    ResultGridView *m_view;
};
