/*
 * Paints the cells of a ResultGridView using its ResultGridProxy. paint reads the proxy's merge
 * roles and two-line flag. It blanks merged and continuation cells, splits a two-line record into
 * a bold upper band and an ordinary lower cell, and draws its own light grid rules.
 * initStyleOption fills in row numbers from the display order and places the icons of icon-only
 * cells.
 */
#include "widgets/ResultGridDelegate.h"

#include "widgets/ResultGridProxy.h"
#include "widgets/ResultGridView.h"

#include <QPainter>

ResultGridDelegate::ResultGridDelegate(ResultGridView *view) : QStyledItemDelegate(view), m_view(view) {}

void ResultGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const ResultGridProxy *model = m_view->gridModel();
    const bool prev = index.data(ResultGridModel::MergedWithPreviousRole).toBool();
    const bool next = index.data(ResultGridModel::MergedWithNextRole).toBool();
    QStyleOptionViewItem opt = option;
    // The focus rectangle is never drawn; the current row shows only through selection.
    opt.state &= ~QStyle::State_HasFocus;
    if (prev || next) {
        // A merged block belongs to several rows: it is never highlighted as one row's cell.
        opt.state &= ~QStyle::State_Selected;
        painter->fillRect(opt.rect, opt.palette.base());
    }
    const QRect cell = opt.rect;
    if (model && model->hasTwoLines()) {
        const int half = cell.height() / 2;
        const bool selected = opt.state & QStyle::State_Selected;
        // A two-line record paints its own background over the whole cell, because the base paint
        // below covers only the lower half.
        painter->fillRect(cell, selected ? opt.palette.highlight() : opt.palette.base());
        const QString upper = index.data(ResultGridModel::UpperLineRole).toString();
        if (!upper.isEmpty()) {
            painter->save();
            // The text is laid out from the first shown column across the viewport but clipped to
            // this cell, so each cell paints only its slice and the slices line up as one line.
            painter->setClipRect(cell);
            QFont f = opt.font;
            f.setBold(true);
            painter->setFont(f);
            painter->setPen(selected ? opt.palette.highlightedText().color() : opt.palette.text().color());
            painter->drawText(
                QRect(m_view->firstShownColumnX() + 4, cell.top(), m_view->viewport()->width(), half),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, upper);
            painter->restore();
        }
        // From here on the ordinary content and the vertical rule use only the lower half.
        opt.rect = QRect(cell.left(), cell.top() + half, cell.width(), cell.height() - half);
    }
    if (!prev) // a continuation of the block above stays empty
        QStyledItemDelegate::paint(painter, opt, index);
    painter->save();
    painter->setPen(QColor(0xD0, 0xD0, 0xD0));
    // A two-line record's upper line runs across the row: no column rule through it.
    painter->drawLine(QPoint(cell.right(), opt.rect.top()), cell.bottomRight());
    // The bottom rule is left out while the next row continues the merged block, so the block
    // reads as one cell.
    if (!next)
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

void ResultGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const ResultGridProxy *model = m_view->gridModel();
    if (model && index.column() < model->columns().size() &&
        model->columns().at(index.column()).display == GridDisplay::RowNumber) {
        // The model leaves row-number cells empty because the number depends on the display order;
        // the proxy gives display row plus one, e.g. the third shown row reads 3.
        option->text = model->displayText(index.row(), index.column());
        option->features |= QStyleOptionViewItem::HasDisplay;
    }
    if (option->features & QStyleOptionViewItem::HasDecoration && option->text.isEmpty()) {
        // Icon-only cells: the icon sits where the column's alignment says.
        option->decorationAlignment = option->displayAlignment;
        option->decorationSize = QSize(16, 16);
    }
}
