/*
 * Puts a ResultGridModel's rows in display order, filters them and computes what depends on that
 * order. Sort keys come from the column table's sortIndex or from setSortKeys, and lessThan
 * compares source rows key by key through the model. Merge flags and footer sums are built
 * together by ensureCache over the shown rows. Every reset, layout change, insert, removal or data
 * change of the proxy marks them stale and emits footerChanged.
 */
#include "widgets/ResultGridProxy.h"

#include "common/Money.h"

#include <algorithm>

ResultGridProxy::ResultGridProxy(ResultGridModel *model, QObject *parent)
    : QSortFilterProxyModel(parent), m_model(model)
{
    setSourceModel(model);
    QList<QPair<int, int>> keys; // (sortIndex, column)
    for (int c = 0; c < model->columns().size(); ++c) {
        if (model->columns().at(c).sortIndex >= 0)
            keys.append({model->columns().at(c).sortIndex, c});
    }
    // Sorted pairs put the lower sortIndex first, with ties broken by column: sortIndex 0 on
    // column 4 and sortIndex 1 on column 2 sort by column 4, then column 2.
    std::sort(keys.begin(), keys.end());
    for (const auto &k : keys)
        m_sort.append({k.second, model->columns().at(k.second).sortOrder});

    // Merges and sums follow every change of the shown rows or their order.
    connect(this, &QAbstractItemModel::modelReset, this, &ResultGridProxy::invalidateCache);
    connect(this, &QAbstractItemModel::layoutChanged, this, &ResultGridProxy::invalidateCache);
    connect(this, &QAbstractItemModel::rowsInserted, this, &ResultGridProxy::invalidateCache);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ResultGridProxy::invalidateCache);
    connect(this, &QAbstractItemModel::dataChanged, this, &ResultGridProxy::invalidateCache);
    applySort();
}

void ResultGridProxy::invalidateCache()
{
    m_cacheValid = false;
    emit footerChanged();
}

void ResultGridProxy::applySort()
{
    // The comparison looks at every key itself; the proxy's own column only tells it which
    // column's changes call for sorting again.
    const int first = m_sort.isEmpty() ? -1 : m_sort.first().first;
    // The order is always given as ascending because lessThan applies each key's own order; when
    // the first key's column is already the sort column, sort would do nothing, so invalidate
    // re-sorts instead.
    if (first == sortColumn())
        invalidate();
    else
        sort(first, Qt::AscendingOrder);
}

int ResultGridProxy::sourceRow(int displayRow) const
{
    if (displayRow < 0 || displayRow >= rowCount())
        return -1;
    return mapToSource(index(displayRow, 0)).row();
}

int ResultGridProxy::displayRow(int sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= m_model->rowCount())
        return -1;
    // A source row hidden by the filter maps to an invalid index, so the result is -1 for it.
    return mapFromSource(m_model->index(sourceRow, 0)).row();
}

QVariant ResultGridProxy::value(int displayRow, const QString &field) const
{
    return m_model->sourceValue(sourceRow(displayRow), field);
}

QString ResultGridProxy::displayText(int displayRow, int column) const
{
    if (column < 0 || column >= columns().size() || displayRow < 0 || displayRow >= rowCount())
        return {};
    if (columns().at(column).display == GridDisplay::RowNumber)
        return QString::number(displayRow + 1);
    return m_model->displayText(sourceRow(displayRow), column);
}

QString ResultGridProxy::displayText(int displayRow, const QString &columnName) const
{
    return displayText(displayRow, columnIndex(columnName));
}

void ResultGridProxy::ensureCache() const
{
    if (m_cacheValid)
        return;
    const QVector<GridColumn> &cols = columns();
    const int n = rowCount();
    QVector<int> source(n);
    for (int r = 0; r < n; ++r)
        source[r] = sourceRow(r);

    m_mergedPrev = QVector<QVector<char>>(cols.size());
    m_sums = QVector<double>(cols.size(), 0.0);
    for (int c = 0; c < cols.size(); ++c) {
        const GridColumn &col = cols.at(c);
        if (col.merge) {
            QVector<char> &m = m_mergedPrev[c];
            m = QVector<char>(n, 0);
            // Row 0 never merges; each flag compares a row with the one shown above it, so merges
            // follow the display order and the filter.
            for (int r = 1; r < n; ++r)
                m[r] = col.merge(*m_model, source[r - 1], source[r]) ? 1 : 0;
        }
        if (col.footerSum && !col.field.isEmpty()) {
            double s = 0;
            for (int r = 0; r < n; ++r)
                s += m_model->sourceValue(source[r], col.field).toDouble();
            m_sums[c] = s;
        }
    }
    m_cacheValid = true;
}

bool ResultGridProxy::mergedWithPrevious(int displayRow, int column) const
{
    ensureCache();
    if (column < 0 || column >= m_mergedPrev.size())
        return false;
    const QVector<char> &m = m_mergedPrev.at(column);
    return displayRow >= 0 && displayRow < m.size() && m.at(displayRow);
}

void ResultGridProxy::setSortKeys(const QList<QPair<QString, Qt::SortOrder>> &keys)
{
    QList<QPair<int, Qt::SortOrder>> sort;
    for (const auto &[name, order] : keys) {
        const int c = columnIndex(name);
        // Unknown names and columns without a field, such as row numbers, are dropped silently; an
        // empty result leaves the source order.
        if (c >= 0 && !columns().at(c).field.isEmpty())
            sort.append({c, order});
    }
    m_sort = sort;
    applySort();
}

QList<QPair<QString, Qt::SortOrder>> ResultGridProxy::sortKeys() const
{
    QList<QPair<QString, Qt::SortOrder>> out;
    for (const auto &[c, order] : m_sort)
        out.append({columns().at(c).name, order});
    return out;
}

void ResultGridProxy::setRowFilter(const RowFilter &filter)
{
    m_filter = filter;
    invalidateFilter();
    // The cache is marked stale here as well as through the proxy's own signals.
    invalidateCache();
}

double ResultGridProxy::footerSum(const QString &columnName) const
{
    ensureCache();
    const int c = columnIndex(columnName);
    // An unknown column name gives 0; unlike footerText, this sum does not wait for the rest of a
    // long list.
    return c < 0 ? 0.0 : m_sums.value(c);
}

QString ResultGridProxy::footerText(int column) const
{
    if (column < 0 || column >= columns().size() || !columns().at(column).footerSum)
        return {};
    // A sum of part of a list would be a wrong total: blank until the rest is in.
    if (const data::StoredProc *p = m_model->proc(); p && !p->isComplete())
        return {};
    ensureCache();
    return GroupedNumber(m_sums.value(column));
}

bool ResultGridProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    for (const auto &[c, order] : m_sort) {
        // These are source indexes, so their rows go straight to the model; the first key that
        // differs decides the order, and a descending key flips it.
        const int cmp = m_model->compareRows(c, left.row(), right.row());
        if (cmp != 0)
            return order == Qt::DescendingOrder ? cmp > 0 : cmp < 0;
    }
    return false;
}

bool ResultGridProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Rows under a parent are always accepted; with no filter set, every row is accepted.
    return sourceParent.isValid() || !m_filter || m_filter(*m_model, sourceRow);
}

QVariant ResultGridProxy::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::AccessibleTextRole:
        // The row number is the row's place, not a value of the record: the delegate paints
        // it, and only screen readers ask the model for it.
        if (columns().at(index.column()).display == GridDisplay::RowNumber)
            return displayText(index.row(), index.column());
        break;
    case ResultGridModel::MergedWithPreviousRole:
        // Merge flags are answered here rather than by the source model because they depend on
        // display order and the filter.
        return mergedWithPrevious(index.row(), index.column());
    case ResultGridModel::MergedWithNextRole:
        // The cell below continues this one when the next row merges with its previous row; on the
        // last row that lookup is out of range and gives false.
        return mergedWithPrevious(index.row() + 1, index.column());
    default:
        break;
    }
    return QSortFilterProxyModel::data(index, role);
}
