/*
 * Sets up the grid table over a ResultGridProxy; until setGridModel runs, header clicks do
 * nothing. Upper-line columns are hidden as columns, and visualRect gives them the upper half of
 * their row instead. A plain header click sorts by one column, and Shift adds a key or flips an
 * existing key's order. The vertical header repaints on each current-row change so its triangle
 * follows the focus.
 */
#include "widgets/ResultGridView.h"

#include "widgets/ResultGridDelegate.h"
#include "widgets/ResultGridProxy.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// The row indicator: a small triangle at the focused row.
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(QTableView *view) : QHeaderView(Qt::Vertical, view), m_view(view) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        // Only the current row's section gets the mark: a right-pointing triangle 6 px wide and 8
        // px tall, centred in the section.
        if (m_view->currentIndex().isValid() && m_view->currentIndex().row() == logicalIndex) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(palette().windowText());
            const QPointF c = QRectF(rect).center();
            QPainterPath p;
            p.moveTo(c.x() - 3, c.y() - 4);
            p.lineTo(c.x() + 3, c.y());
            p.lineTo(c.x() - 3, c.y() + 4);
            p.closeSubpath();
            painter->drawPath(p);
            painter->restore();
        }
    }
    // The 14 px matches the fixed width the view gives this header.
    QSize sizeHint() const override { return QSize(14, QHeaderView::sizeHint().height()); }

private:
    QTableView *m_view;
};

} // namespace

ResultGridView::ResultGridView(QWidget *parent) : QTableView(parent)
{
    setVerticalHeader(new IndicatorHeader(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(14);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new ResultGridDelegate(this));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ResultGridView::onHeaderClicked);
}

void ResultGridView::setGridModel(ResultGridProxy *model)
{
    m_model = model;
    setModel(model);
    // This must follow setModel, which installs a new selection model; connected earlier, the
    // triangle would not move with the current row.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, verticalHeader()->viewport(),
            qOverload<>(&QWidget::update));
    applyColumns();
}

void ResultGridView::applyColumns()
{
    // Rows are the font height plus 8 px, doubled for two-line records; a 16 px font gives 24 px
    // rows, or 48 px with two lines.
    const int rowHeight = fontMetrics().height() + 8;
    verticalHeader()->setDefaultSectionSize(m_model->hasTwoLines() ? rowHeight * 2 : rowHeight);
    const QVector<GridColumn> &cols = m_model->columns();
    for (int c = 0; c < cols.size(); ++c) {
        // A column is hidden if it is not visible or if it sits on the upper line; a width of 0 or
        // less keeps the header's default.
        setColumnHidden(c, !cols.at(c).visible || cols.at(c).line == 1);
        if (cols.at(c).width > 0)
            setColumnWidth(c, cols.at(c).width);
    }
    if (m_model->hasTwoLines())
        horizontalHeader()->hide();
}

int ResultGridView::firstShownColumnX() const
{
    if (!m_model)
        return 0;
    // Returns 0 when there is no model or every column is hidden.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!isColumnHidden(c))
            return columnViewportPosition(c);
    }
    return 0;
}

QRect ResultGridView::visualRect(const QModelIndex &index) const
{
    if (m_model && index.isValid() && index.model() == m_model &&
        index.column() < m_model->columns().size() && m_model->columns().at(index.column()).line == 1 &&
        !isRowHidden(index.row())) {
        const int top = rowViewportPosition(index.row());
        const int left = firstShownColumnX();
        // This is where the columns end on screen, clipped to the viewport and never left of
        // `left`: a length of 800 at offset 100 in a 600 px viewport gives 600.
        const int right =
            std::max(left, std::min(viewport()->width(), horizontalHeader()->length() - horizontalOffset()));
        return QRect(left, top, right - left, rowHeight(index.row()) / 2);
    }
    return QTableView::visualRect(index);
}

void ResultGridView::onHeaderClicked(int section)
{
    if (!m_model || section < 0 || section >= m_model->columns().size())
        return;
    const GridColumn &col = m_model->columns().at(section);
    if (!col.sortable || col.field.isEmpty())
        return;
    QList<QPair<QString, Qt::SortOrder>> keys = m_model->sortKeys();
    const auto pos =
        std::find_if(keys.begin(), keys.end(), [&](const auto &k) { return k.first == col.name; });
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier) {
        if (pos != keys.end())
            pos->second = pos->second == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        else
            keys.append({col.name, Qt::AscendingOrder});
    } else {
        // Only a column that is the single ascending key turns descending. A key among several,
        // for example A in [(A,asc),(B,desc)], starts over as the lone ascending key.
        const Qt::SortOrder order =
            (keys.size() == 1 && pos != keys.end() && pos->second == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                                         : Qt::AscendingOrder;
        keys = {{col.name, order}};
    }
    m_model->setSortKeys(keys);
}
