/*
 * Adapts a stored procedure's loaded rows to a read-only table with one column per GridColumn. The
 * constructor builds the lookup maps and mirrors the source's resets. Between beginResetModel and
 * endResetModel, rebuild snapshots the row count and resolves each column's field position.
 * displayText turns a stored value into shown text according to the column's display kind, and
 * data serves that text with icons, tooltips, alignment and emphasis. compareRows answers the
 * proxy's sorting from per-column keys that are read once and cached until the next rebuild.
 */
#include "widgets/ResultGridModel.h"

#include "common/Jumin.h"

#include "common/Money.h"

#include <QDate>
#include <QFont>
#include <algorithm>
#include <cmath>

namespace {

const QColor kEmphasis(0, 0, 255);

// Only the stored type counts: a string holding digits is not numeric, so it makes its column sort
// as text.
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

GridColumn gridColumn(const QString &grid, const char *field, const QString &caption, int width)
{
    GridColumn c;
    // The name is the plain concatenation of grid and field, with no separator.
    c.name = grid + QLatin1String(field);
    c.field = QLatin1String(field);
    c.caption = caption;
    c.width = width;
    return c;
}

GridColumn hiddenColumn(const QString &grid, const char *field, const QString &caption)
{
    GridColumn c = gridColumn(grid, field, caption);
    c.visible = false;
    return c;
}

GridMergeRule mergeWhenEqual(const QStringList &fields)
{
    // The field list is captured by value; an empty list makes every pair of rows merge.
    return [fields](const ResultGridModel &m, int a, int b) {
        for (const QString &f : fields) {
            if (m.sourceValue(a, f) != m.sourceValue(b, f))
                return false;
        }
        return true;
    };
}

ResultGridModel::ResultGridModel(data::ResultSetModel *source, const QVector<GridColumn> &columns,
                                 QObject *parent)
    : QAbstractTableModel(parent), m_source(source), m_columns(columns)
{
    m_lookups.resize(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c) {
        const GridColumn &col = m_columns.at(c);
        if (col.display == GridDisplay::Lookup && col.lookup) {
            rebuildLookup(c);
            // When the lookup procedure runs again, the map is rebuilt and the whole column is
            // reported changed, so views repaint the new names.
            connect(col.lookup, &data::StoredProc::refreshed, this, [this, c] {
                rebuildLookup(c);
                if (rowCount() > 0)
                    emit dataChanged(index(0, c), index(rowCount() - 1, c));
            });
        }
    }
    if (m_source) {
        // The grid's reset brackets the source's: rows and field positions are rebuilt only after
        // the source has finished resetting, and views see the new count at endResetModel.
        connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
            rebuild();
            endResetModel();
        });
    }
    rebuild();
}

data::StoredProc *ResultGridModel::proc() const
{
    return m_source ? m_source->proc() : nullptr;
}

int ResultGridModel::columnIndex(const QString &name) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns.at(c).name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

bool ResultGridModel::hasTwoLines() const
{
    return std::any_of(m_columns.begin(), m_columns.end(), [](const GridColumn &c) { return c.line == 1; });
}

int ResultGridModel::fieldIndex(const QString &field) const
{
    data::StoredProc *p = proc();
    return p && !field.isEmpty() ? p->columnIndex(field) : -1;
}

void ResultGridModel::rebuild()
{
    data::StoredProc *p = proc();
    // The row count is a snapshot taken here; later reads check both it and the procedure's
    // current loaded count.
    m_rows = p ? p->loadedCount() : 0;
    m_fieldIdx.resize(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        m_fieldIdx[c] = fieldIndex(m_columns.at(c).field);
    // Cached sort keys belong to the previous rows, so they are dropped on each rebuild.
    m_sortKeys.clear();
}

void ResultGridModel::rebuildLookup(int column)
{
    const GridColumn &col = m_columns.at(column);
    QHash<qint64, QString> map;
    data::StoredProc *l = col.lookup;
    if (l) {
        const int k = l->columnIndex(col.lookupKey);
        const int t = l->columnIndex(col.lookupText);
        if (k >= 0 && t >= 0) {
            for (int r = 0; r < l->recordCount(); ++r)
                map.insert(l->value(r, k).toLongLong(), l->value(r, t).toString());
        }
    }
    m_lookups[column] = map;
}

QVariant ResultGridModel::sourceValue(int sourceRow, const QString &field) const
{
    data::StoredProc *p = proc();
    if (!p || sourceRow < 0 || sourceRow >= m_rows || sourceRow >= p->loadedCount())
        return {};
    // The field is resolved by name on every call, unlike grid columns, whose positions rebuild
    // caches.
    const int f = p->columnIndex(field);
    return f < 0 ? QVariant() : p->value(sourceRow, f);
}

QVariant ResultGridModel::rawValue(int sourceRow, int column) const
{
    data::StoredProc *p = proc();
    const int f = m_fieldIdx.value(column, -1);
    if (!p || f < 0 || sourceRow < 0 || sourceRow >= m_rows || sourceRow >= p->loadedCount())
        return {};
    return p->value(sourceRow, f);
}

QString ResultGridModel::displayText(int sourceRow, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const GridColumn &col = m_columns.at(column);
    const QVariant v = rawValue(sourceRow, column);
    switch (col.display) {
    case GridDisplay::Plain:
        return v.toString();
    case GridDisplay::Lookup:
        // A key with no entry in the lookup map shows as empty text.
        return v.isValid() && !v.isNull() ? m_lookups.at(column).value(v.toLongLong()) : QString();
    case GridDisplay::ValueText:
    case GridDisplay::ValueIcon:
        return v.isValid() && !v.isNull() ? col.texts.value(v.toInt()) : QString();
    case GridDisplay::RowNumber:
        return {};
    case GridDisplay::Number: {
        if (!v.isValid() || v.isNull())
            return {};
        const double d = v.toDouble();
        // With format "#" the value is rounded to the nearest integer and zero shows blank: 2.6
        // gives "3", 0.4 gives "".
        if (col.format == QLatin1String("#"))
            return std::llround(d) == 0 ? QString() : QString::number(std::llround(d));
        if (col.format == QLatin1String("#,0"))
            return GroupedNumber(d);
        return v.toString();
    }
    case GridDisplay::Date: {
        const QDate d = v.typeId() == QMetaType::QDate
                            ? v.toDate()
                            : QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
        // A value that is neither a QDate nor parses as yyyy-MM-dd, or a column with no format,
        // falls back to the stored text.
        return d.isValid() && !col.format.isEmpty() ? d.toString(col.format) : v.toString();
    }
    case GridDisplay::ResidentNumber:
        return MaskJumin(v.toString());
    }
    return {};
}

QString ResultGridModel::upperLine(int sourceRow) const
{
    QStringList parts;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns.at(c).line == 1)
            parts << displayText(sourceRow, c);
    }
    return parts.join(QStringLiteral("  "));
}

const ResultGridModel::SortKey &ResultGridModel::sortKey(int column) const
{
    auto it = m_sortKeys.find(column);
    if (it != m_sortKeys.end())
        return *it;
    SortKey k;
    data::StoredProc *p = proc();
    const int f = m_fieldIdx.value(column, -1);
    // Only rows present both in the snapshot and in the procedure are read; compareRows treats
    // rows beyond that range as equal.
    const int n = (p && f >= 0) ? std::min(m_rows, p->loadedCount()) : 0;
    k.null.resize(n);
    for (int r = 0; r < n; ++r) {
        const QVariant &v = p->loadedRows().at(r).at(f);
        // One non-null value of a non-numeric type turns the whole column into a text key, so
        // stored 9 and 10 then compare as texts, with "10" before "9".
        if (v.isValid() && !v.isNull() && !isNumeric(v)) {
            k.numeric = false;
            break;
        }
    }
    if (k.numeric)
        k.num.resize(n);
    else
        k.text.resize(n);
    for (int r = 0; r < n; ++r) {
        const QVariant &v = p->loadedRows().at(r).at(f);
        k.null[r] = !v.isValid() || v.isNull();
        if (k.numeric)
            k.num[r] = v.toDouble();
        else
            k.text[r] = v.toString();
    }
    return *m_sortKeys.insert(column, std::move(k));
}

int ResultGridModel::compareRows(int column, int a, int b) const
{
    const SortKey &k = sortKey(column);
    if (a < 0 || b < 0 || a >= k.null.size() || b >= k.null.size())
        return 0;
    // Null or invalid values sort before every other value; two nulls are equal.
    if (k.null[a] != k.null[b])
        return k.null[a] ? -1 : 1;
    if (k.null[a])
        return 0;
    if (k.numeric)
        return k.num[a] < k.num[b] ? -1 : (k.num[a] > k.num[b] ? 1 : 0);
    // Texts compare by QString::compare with its default case sensitivity.
    const int cmp = k.text[a].compare(k.text[b]);
    return cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
}

int ResultGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ResultGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ResultGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const GridColumn &col = m_columns.at(index.column());
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        // Icon columns give no display text, so only the icon is drawn; the text goes to the
        // tooltip and to screen readers.
        return col.display == GridDisplay::ValueIcon ? QVariant()
                                                     : QVariant(displayText(row, index.column()));
    // What a screen reader says for the cell: the text a sighted user reads, also for icons.
    case Qt::AccessibleTextRole:
        return displayText(row, index.column());
    case Qt::EditRole: {
        const QVariant v = rawValue(row, index.column());
        // A column bound to a field edits as its stored value; a column without one, such as a row
        // number, gives its shown text.
        return m_fieldIdx.value(index.column(), -1) >= 0 ? v : QVariant(displayText(row, index.column()));
    }
    case Qt::DecorationRole:
        if (col.display == GridDisplay::ValueIcon) {
            const QVariant v = rawValue(row, index.column());
            if (v.isValid() && !v.isNull() && col.icons.contains(v.toInt()))
                return col.icons.value(v.toInt());
        }
        return {};
    case Qt::ToolTipRole:
        return col.display == GridDisplay::ValueIcon ? QVariant(displayText(row, index.column()))
                                                     : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(col.align);
    case Qt::ForegroundRole:
        return col.emphasis ? QVariant(kEmphasis) : QVariant();
    case Qt::FontRole:
        if (col.emphasis) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case UpperLineRole:
        return upperLine(row);
    case SourceRowRole:
        return row;
    default:
        return {};
    }
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns.at(section).caption;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }
    // An empty text in the vertical header leaves the row headers blank.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return {};
}

Qt::ItemFlags ResultGridModel::flags(const QModelIndex &index) const
{
    // Cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
