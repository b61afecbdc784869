/*
 * Presents a StoredProc's loaded rows as a flat Qt table. The procedure's aboutToRefresh and
 * refreshed signals bracket a model reset. Counts, cells and headers are read from the procedure
 * whenever a view asks.
 */
#include "data/ResultSetModel.h"

#include "data/StoredProc.h"

namespace data {

ResultSetModel::ResultSetModel(StoredProc *proc, QObject *parent) : QAbstractTableModel(parent), m_proc(proc)
{
    setObjectName(QStringLiteral("d_") + proc->objectName());
    connect(proc, &StoredProc::aboutToRefresh, this, [this] { beginResetModel(); });
    connect(proc, &StoredProc::refreshed, this, [this] { endResetModel(); });
}

int ResultSetModel::columnIndex(const QString &name) const
{
    return m_proc ? m_proc->columnIndex(name) : -1;
}

int ResultSetModel::rowCount(const QModelIndex &parent) const
{
    // Uses loadedCount() rather than recordCount(), so asking the count never fetches the rest of
    // a long list. A valid parent or a deleted procedure gives 0.
    return parent.isValid() || !m_proc ? 0 : m_proc->loadedCount();
}

int ResultSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_proc ? 0 : m_proc->columnCount();
}

QVariant ResultSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_proc || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_proc->value(index.row(), index.column());
}

QVariant ResultSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_proc)
        return {};
    if (orientation == Qt::Horizontal)
        return m_proc->columnName(section);
    // Vertical headers number rows from 1, so section 0 shows 1.
    return section + 1;
}

} // namespace data
