#include "widgets/ResultGrid.h"

#include "common/Money.h"
#include "data/ResultSetModel.h"
#include "data/StoredProc.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace {

const QColor kEmphasis(0, 0, 255);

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

// Cells drawn by hand: merged runs show one text and no rule between their rows; a two-line
// record paints its upper line across the whole row, each cell its own slice of it.
class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(ResultGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = m_grid->gridModel();
        const bool prev = index.data(ResultGridModel::MergedWithPreviousRole).toBool();
        const bool next = index.data(ResultGridModel::MergedWithNextRole).toBool();
        QStyleOptionViewItem opt = option;
        opt.state &= ~QStyle::State_HasFocus;
        if (prev || next) {
            // A merged block belongs to several rows: it is never highlighted as one row's cell.
            opt.state &= ~QStyle::State_Selected;
            painter->fillRect(opt.rect, opt.palette.base());
        }
        QRect cell = opt.rect;
        if (model && model->hasTwoLines()) {
            const int half = cell.height() / 2;
            const bool selected = opt.state & QStyle::State_Selected;
            painter->fillRect(cell, selected ? opt.palette.highlight() : opt.palette.base());
            const QString upper = index.data(ResultGridModel::UpperLineRole).toString();
            if (!upper.isEmpty()) {
                painter->save();
                painter->setClipRect(cell);
                int left = cell.left();
                for (int c = 0; c < model->columnCount(); ++c) {
                    if (!m_grid->isColumnHidden(c)) {
                        left = m_grid->columnViewportPosition(c);
                        break;
                    }
                }
                QFont f = opt.font;
                f.setBold(true);
                painter->setFont(f);
                painter->setPen(selected ? opt.palette.highlightedText().color()
                                         : opt.palette.text().color());
                painter->drawText(QRect(left + 4, cell.top(), m_grid->viewport()->width(), half),
                                  Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, upper);
                painter->restore();
            }
            opt.rect = QRect(cell.left(), cell.top() + half, cell.width(), cell.height() - half);
        }
        if (prev) {
            opt.text.clear();
            opt.icon = QIcon();
            opt.features &= ~QStyleOptionViewItem::HasDisplay;
            opt.features &= ~QStyleOptionViewItem::HasDecoration;
        }
        if (prev) {
            // Nothing but the empty continuation of the block above.
        } else {
            QStyledItemDelegate::paint(painter, opt, index);
        }
        painter->save();
        painter->setPen(QColor(0xD0, 0xD0, 0xD0));
        // A two-line record's upper line runs across the row: no column rule through it.
        painter->drawLine(QPoint(cell.right(), opt.rect.top()), cell.bottomRight());
        if (!next)
            painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        painter->restore();
    }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->features & QStyleOptionViewItem::HasDecoration && option->text.isEmpty()) {
            // Icon-only cells: the icon sits where the column's alignment says.
            option->decorationAlignment = option->displayAlignment;
            option->decorationSize = QSize(16, 16);
        }
    }

private:
    ResultGrid *m_grid;
};

// The row indicator: a small triangle at the focused row.
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(QTableView *view) : QHeaderView(Qt::Vertical, view), m_view(view) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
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
    QSize sizeHint() const override { return QSize(14, QHeaderView::sizeHint().height()); }

private:
    QTableView *m_view;
};

// The footer row under the cells, its cells aligned with the columns.
class GridFooter : public QWidget
{
public:
    explicit GridFooter(ResultGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setObjectName(QStringLiteral("footer"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(QColor(0xB0, 0xB0, 0xB0));
        p.drawLine(rect().topLeft(), rect().topRight());
        const ResultGridModel *model = m_grid->gridModel();
        if (!model)
            return;
        const int offset = m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (m_grid->isColumnHidden(c))
                continue;
            const QString text = model->footerText(c);
            if (text.isEmpty())
                continue;
            const GridColumn &col = model->columns().at(c);
            QRect r(offset + m_grid->columnViewportPosition(c), 1, m_grid->columnWidth(c), height() - 2);
            QFont f = font();
            if (col.emphasis) {
                f.setBold(true);
                p.setPen(kEmphasis);
            } else {
                p.setPen(palette().text().color());
            }
            p.setFont(f);
            p.drawText(r.adjusted(4, 0, -4, 0), int(col.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                       text);
        }
    }

private:
    ResultGrid *m_grid;
};

QIcon paintedIcon(const std::function<void(QPainter &)> &draw)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return QIcon(pm);
}

} // namespace

GridMergeRule mergeWhenEqual(const QStringList &fields)
{
    return [fields](const ResultGridModel &m, int a, int b) {
        for (const QString &f : fields) {
            if (m.sourceValue(a, f) != m.sourceValue(b, f))
                return false;
        }
        return true;
    };
}

// ---------------------------------------------------------------------------------------------

ResultGridModel::ResultGridModel(data::ResultSetModel *source, const QVector<GridColumn> &columns,
                                 QObject *parent)
    : QAbstractTableModel(parent), m_source(source), m_columns(columns)
{
    m_lookups.resize(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c) {
        const GridColumn &col = m_columns.at(c);
        if (col.display == GridDisplay::Lookup && col.lookup) {
            rebuildLookup(c);
            connect(col.lookup, &data::StoredProc::refreshed, this, [this, c] {
                rebuildLookup(c);
                if (rowCount() > 0)
                    emit dataChanged(index(0, c), index(rowCount() - 1, c));
            });
        }
    }
    QList<QPair<int, int>> keys; // (sortIndex, column)
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns.at(c).sortIndex >= 0)
            keys.append({m_columns.at(c).sortIndex, c});
    }
    std::sort(keys.begin(), keys.end());
    for (const auto &k : keys)
        m_sort.append({k.second, m_columns.at(k.second).sortOrder});
    if (m_source) {
        connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
            rebuild();
            endResetModel();
            emit footerChanged();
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

int ResultGridModel::sourceRow(int displayRow) const
{
    return displayRow >= 0 && displayRow < m_order.size() ? m_order.at(displayRow) : -1;
}

int ResultGridModel::displayRow(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < m_displayOf.size() ? m_displayOf.at(sourceRow) : -1;
}

QVariant ResultGridModel::sourceValue(int sourceRow, const QString &field) const
{
    data::StoredProc *p = proc();
    if (!p || sourceRow < 0 || sourceRow >= p->recordCount())
        return {};
    const int f = p->columnIndex(field);
    return f < 0 ? QVariant() : p->value(sourceRow, f);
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

void ResultGridModel::rebuild()
{
    data::StoredProc *p = proc();
    const int n = p ? p->recordCount() : 0;
    m_fieldIdx.resize(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        m_fieldIdx[c] = fieldIndex(m_columns.at(c).field);

    m_order.resize(n);
    for (int i = 0; i < n; ++i)
        m_order[i] = i;
    if (n > 1 && !m_sort.isEmpty()) {
        // Keys read once into plain vectors: numbers compare as numbers, texts as texts, nulls first.
        struct Key
        {
            bool numeric = true;
            bool descending = false;
            QVector<double> num;
            QVector<QString> text;
            QVector<char> null;
        };
        QVector<Key> keys;
        for (const auto &[c, order] : std::as_const(m_sort)) {
            const int f = m_fieldIdx.at(c);
            if (f < 0)
                continue;
            Key k;
            k.descending = order == Qt::DescendingOrder;
            k.null.resize(n);
            for (int r = 0; r < n; ++r) {
                const QVariant &v = p->rows().at(r).at(f);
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
                const QVariant &v = p->rows().at(r).at(f);
                k.null[r] = !v.isValid() || v.isNull();
                if (k.numeric)
                    k.num[r] = v.toDouble();
                else
                    k.text[r] = v.toString();
            }
            keys.append(std::move(k));
        }
        std::stable_sort(m_order.begin(), m_order.end(), [&keys](int a, int b) {
            for (const Key &k : keys) {
                int cmp = 0;
                if (k.null[a] != k.null[b])
                    cmp = k.null[a] ? -1 : 1;
                else if (!k.null[a]) {
                    if (k.numeric)
                        cmp = k.num[a] < k.num[b] ? -1 : (k.num[a] > k.num[b] ? 1 : 0);
                    else
                        cmp = k.text[a].compare(k.text[b]);
                }
                if (cmp != 0)
                    return k.descending ? cmp > 0 : cmp < 0;
            }
            return false;
        });
    }
    m_displayOf = QVector<int>(n, -1);
    for (int i = 0; i < n; ++i)
        m_displayOf[m_order[i]] = i;

    m_mergedPrev = QVector<QVector<char>>(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c) {
        const GridColumn &col = m_columns.at(c);
        if (!col.merge)
            continue;
        QVector<char> &m = m_mergedPrev[c];
        m = QVector<char>(n, 0);
        for (int r = 1; r < n; ++r)
            m[r] = col.merge(*this, m_order[r - 1], m_order[r]) ? 1 : 0;
    }

    m_sums = QVector<double>(m_columns.size(), 0.0);
    for (int c = 0; c < m_columns.size(); ++c) {
        const int f = m_fieldIdx.at(c);
        if (!m_columns.at(c).footerSum || f < 0)
            continue;
        double s = 0;
        for (int r = 0; r < n; ++r)
            s += p->rows().at(r).at(f).toDouble();
        m_sums[c] = s;
    }
}

void ResultGridModel::setSortKeys(const QList<QPair<QString, Qt::SortOrder>> &keys)
{
    QList<QPair<int, Qt::SortOrder>> sort;
    for (const auto &[name, order] : keys) {
        const int c = columnIndex(name);
        if (c >= 0)
            sort.append({c, order});
    }
    beginResetModel();
    m_sort = sort;
    rebuild();
    endResetModel();
}

QList<QPair<QString, Qt::SortOrder>> ResultGridModel::sortKeys() const
{
    QList<QPair<QString, Qt::SortOrder>> out;
    for (const auto &[c, order] : m_sort)
        out.append({m_columns.at(c).name, order});
    return out;
}

double ResultGridModel::footerSum(const QString &columnName) const
{
    const int c = columnIndex(columnName);
    return c < 0 ? 0.0 : m_sums.value(c);
}

QString ResultGridModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size() || !m_columns.at(column).footerSum)
        return {};
    return GroupedNumber(m_sums.value(column));
}

QString ResultGridModel::textOf(int sourceRow, int column) const
{
    const GridColumn &col = m_columns.at(column);
    data::StoredProc *p = proc();
    const int f = m_fieldIdx.value(column, -1);
    const QVariant v =
        (p && f >= 0 && sourceRow >= 0 && sourceRow < p->recordCount()) ? p->value(sourceRow, f) : QVariant();
    switch (col.display) {
    case GridDisplay::Plain:
        return v.toString();
    case GridDisplay::Lookup:
        return v.isValid() && !v.isNull() ? m_lookups.at(column).value(v.toLongLong()) : QString();
    case GridDisplay::ValueText:
    case GridDisplay::ValueIcon:
        return v.isValid() && !v.isNull() ? col.texts.value(v.toInt()) : QString();
    case GridDisplay::RowNumber:
        return QString::number(displayRow(sourceRow) + 1);
    case GridDisplay::Number: {
        if (!v.isValid() || v.isNull())
            return {};
        const double d = v.toDouble();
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
        return d.isValid() && !col.format.isEmpty() ? d.toString(col.format) : v.toString();
    }
    }
    return {};
}

QString ResultGridModel::displayText(int displayRow, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    return textOf(sourceRow(displayRow), column);
}

QString ResultGridModel::displayText(int displayRow, const QString &columnName) const
{
    return displayText(displayRow, columnIndex(columnName));
}

bool ResultGridModel::mergedWithPrevious(int displayRow, int column) const
{
    if (column < 0 || column >= m_mergedPrev.size())
        return false;
    const QVector<char> &m = m_mergedPrev.at(column);
    return displayRow >= 0 && displayRow < m.size() && m.at(displayRow);
}

int ResultGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int ResultGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ResultGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const GridColumn &col = m_columns.at(index.column());
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return col.display == GridDisplay::ValueIcon ? QVariant()
                                                     : QVariant(displayText(row, index.column()));
    case Qt::EditRole: {
        const int f = m_fieldIdx.value(index.column(), -1);
        return f >= 0 ? proc()->value(sourceRow(row), f) : QVariant(displayText(row, index.column()));
    }
    case Qt::DecorationRole:
        if (col.display == GridDisplay::ValueIcon) {
            const int f = m_fieldIdx.value(index.column(), -1);
            const QVariant v = f >= 0 ? proc()->value(sourceRow(row), f) : QVariant();
            if (v.isValid() && !v.isNull())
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
    case MergedWithPreviousRole:
        return mergedWithPrevious(row, index.column());
    case MergedWithNextRole:
        return mergedWithPrevious(row + 1, index.column());
    case UpperLineRole: {
        QStringList parts;
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_columns.at(c).line == 1)
                parts << displayText(row, c);
        }
        return parts.join(QStringLiteral("  "));
    }
    case SourceRowRole:
        return sourceRow(row);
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
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return {};
}

Qt::ItemFlags ResultGridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------------------------------------

ResultGrid::ResultGrid(QWidget *parent) : QTableView(parent)
{
    setVerticalHeader(new IndicatorHeader(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(14);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    setItemDelegate(new GridDelegate(this));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ResultGrid::onHeaderClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (m_footer)
            m_footer->update();
    });
    m_footer = new GridFooter(this);
    m_footer->hide();
}

void ResultGrid::setup(data::ResultSetModel *source, const QVector<GridColumn> &columns,
                       const QString &keyField)
{
    QItemSelectionModel *oldSelection = selectionModel();
    ResultGridModel *old = m_model;
    m_keyField = keyField;
    m_model = new ResultGridModel(source, columns, this);
    setModel(m_model);
    delete oldSelection;
    delete old;
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &ResultGrid::onCurrentChanged);
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &ResultGrid::onAboutToReset);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ResultGrid::onReset);
    connect(m_model, &ResultGridModel::footerChanged, this, [this] { m_footer->update(); });
    if (data::StoredProc *p = m_model->proc())
        connect(p, &data::StoredProc::currentRowChanged, this, &ResultGrid::onProcRowChanged);
    applyColumns();
    const bool anyFooter =
        std::any_of(columns.begin(), columns.end(), [](const GridColumn &c) { return c.footerSum; });
    setFooterVisible(anyFooter);
    m_lastEmittedSource = -2;
    onReset();
}

void ResultGrid::applyColumns()
{
    const int rowHeight = fontMetrics().height() + 8;
    verticalHeader()->setDefaultSectionSize(m_model->hasTwoLines() ? rowHeight * 2 : rowHeight);
    const QVector<GridColumn> &cols = m_model->columns();
    for (int c = 0; c < cols.size(); ++c) {
        setColumnHidden(c, !cols.at(c).visible || cols.at(c).line == 1);
        if (cols.at(c).width > 0)
            setColumnWidth(c, cols.at(c).width);
    }
    if (m_model->hasTwoLines())
        horizontalHeader()->hide();
}

void ResultGrid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
    updateGeometries();
}

void ResultGrid::setHeaderVisible(bool visible)
{
    horizontalHeader()->setVisible(visible);
}

int ResultGrid::footerHeight() const
{
    return fontMetrics().height() + 10;
}

void ResultGrid::updateGeometries()
{
    // The table view lays out its headers with a viewport that reaches the bottom edge, and
    // a viewport resize calls this again: keep the nested calls to the footer's own part.
    if (m_inGeometries) {
        fitViewportToFooter();
        return;
    }
    m_inGeometries = true;
    QTableView::updateGeometries();
    QMargins margins = viewportMargins();
    margins.setBottom(m_footerVisible ? footerHeight() : 0);
    setViewportMargins(margins);
    fitViewportToFooter();
    m_inGeometries = false;
}

void ResultGrid::fitViewportToFooter()
{
    const QRect vg = viewport()->geometry();
    if (!verticalHeader()->isHidden()) {
        const QRect h = verticalHeader()->geometry();
        verticalHeader()->setGeometry(h.x(), vg.top(), h.width(), vg.height());
    }
    if (!horizontalHeader()->isHidden()) {
        const QRect h = horizontalHeader()->geometry();
        horizontalHeader()->setGeometry(vg.left(), h.y(), vg.width(), h.height());
    }
    // The scroll range was worked out for the taller viewport; the last rows must stay reachable.
    const int rows = verticalHeader()->count();
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        int fit = 0;
        int used = 0;
        for (int r = rows - 1; r >= 0; --r) {
            if (verticalHeader()->isSectionHidden(r))
                continue;
            used += verticalHeader()->sectionSize(r);
            if (used > vg.height())
                break;
            ++fit;
        }
        verticalScrollBar()->setPageStep(qMax(1, fit));
        verticalScrollBar()->setRange(0, qMax(0, rows - fit));
    } else {
        verticalScrollBar()->setPageStep(vg.height());
        verticalScrollBar()->setRange(0, qMax(0, verticalHeader()->length() - vg.height()));
    }
    layoutFooter();
}

void ResultGrid::layoutFooter()
{
    if (!m_footerVisible)
        return;
    const QRect vp = viewport()->geometry();
    m_footer->setGeometry(frameWidth(), vp.bottom() + 1, vp.right() + 1 - frameWidth(), footerHeight());
    m_footer->raise();
    m_footer->update();
}

void ResultGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    layoutFooter();
}

void ResultGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0 && m_footer)
        m_footer->update();
}

int ResultGrid::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

int ResultGrid::focusedRow() const
{
    return rowCount() > 0 && currentIndex().isValid() ? currentIndex().row() : -1;
}

int ResultGrid::focusedSourceRow() const
{
    return m_model ? m_model->sourceRow(focusedRow()) : -1;
}

QVariant ResultGrid::focusedValue(const QString &field) const
{
    return m_model ? m_model->sourceValue(focusedSourceRow(), field) : QVariant();
}

QVariant ResultGrid::focusedKey() const
{
    return m_keyField.isEmpty() ? QVariant() : focusedValue(m_keyField);
}

QString ResultGrid::displayText(int displayRow, const QString &columnName) const
{
    return m_model ? m_model->displayText(displayRow, columnName) : QString();
}

double ResultGrid::footerSum(const QString &columnName) const
{
    return m_model ? m_model->footerSum(columnName) : 0.0;
}

void ResultGrid::focusRow(int displayRow)
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    const int row = std::clamp(displayRow, 0, m_model->rowCount() - 1);
    int col = 0;
    while (col < m_model->columnCount() - 1 && isColumnHidden(col))
        ++col;
    const QModelIndex idx = m_model->index(row, col);
    setCurrentIndex(idx);
    scrollTo(idx);
}

bool ResultGrid::locate(const QString &field, const QVariant &value)
{
    if (!m_model)
        return false;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QVariant v = m_model->sourceValue(m_model->sourceRow(r), field);
        if (v == value || (v.isValid() && v.toString().trimmed() == value.toString().trimmed())) {
            focusRow(r);
            return true;
        }
    }
    return false;
}

void ResultGrid::onCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    verticalHeader()->viewport()->update();
    if (m_syncing || (previous.isValid() && current.row() == previous.row()))
        return;
    emitFocus();
}

void ResultGrid::emitFocus()
{
    const int src = focusedSourceRow();
    if (data::StoredProc *p = m_model->proc(); p && src >= 0) {
        m_syncing = true;
        p->setRecNo(src);
        m_syncing = false;
    }
    m_lastEmittedSource = src;
    emit focusedRowChanged(src, focusedKey());
}

void ResultGrid::onAboutToReset()
{
    m_keyBeforeReset = focusedKey();
}

void ResultGrid::onReset()
{
    int row = 0;
    if (m_keyBeforeReset.isValid()) {
        for (int r = 0; r < m_model->rowCount(); ++r) {
            if (m_model->sourceValue(m_model->sourceRow(r), m_keyField) == m_keyBeforeReset) {
                row = r;
                break;
            }
        }
    }
    m_keyBeforeReset = QVariant();
    m_syncing = true;
    if (m_model->rowCount() > 0)
        focusRow(row);
    m_syncing = false;
    emitFocus();
    m_footer->update();
}

void ResultGrid::onProcRowChanged(int row)
{
    if (m_syncing || !m_model)
        return;
    const int display = m_model->displayRow(row);
    if (display >= 0 && display != focusedRow())
        focusRow(display);
}

void ResultGrid::onHeaderClicked(int section)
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
        const Qt::SortOrder order =
            (keys.size() == 1 && pos != keys.end() && pos->second == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                                         : Qt::AscendingOrder;
        keys = {{col.name, order}};
    }
    m_model->setSortKeys(keys);
}

// ---------------------------------------------------------------------------------------------

QMap<int, QString> competStatusTexts()
{
    return {{0, QStringLiteral("준비")},
            {1, QStringLiteral("접수")},
            {2, QStringLiteral("마감")},
            {3, QStringLiteral("정정")}};
}

QMap<int, QIcon> competStatusIcons()
{
    QMap<int, QIcon> icons;
    icons.insert(0, paintedIcon([](QPainter &p) { // in preparation: hollow grey circle
                     p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
                     p.drawEllipse(QRectF(3, 3, 10, 10));
                 }));
    icons.insert(1, paintedIcon([](QPainter &p) { // accepting: green disc
                     p.setPen(Qt::NoPen);
                     p.setBrush(QColor(0x1E, 0xA0, 0x3C));
                     p.drawEllipse(QRectF(2, 2, 12, 12));
                 }));
    icons.insert(2, paintedIcon([](QPainter &p) { // closed: red square
                     p.setPen(Qt::NoPen);
                     p.setBrush(QColor(0xD0, 0x20, 0x20));
                     p.drawRect(QRectF(3, 3, 10, 10));
                 }));
    icons.insert(3, paintedIcon([](QPainter &p) { // correction: orange triangle
                     p.setPen(Qt::NoPen);
                     p.setBrush(QColor(0xF0, 0x90, 0x10));
                     QPainterPath path;
                     path.moveTo(8, 2);
                     path.lineTo(14, 14);
                     path.lineTo(2, 14);
                     path.closeSubpath();
                     p.drawPath(path);
                 }));
    return icons;
}

QMap<int, QString> approvalTexts()
{
    return {{0, QStringLiteral("비승인")}, {1, QStringLiteral("승인")}};
}

QMap<int, QIcon> approvalIcons()
{
    QMap<int, QIcon> icons;
    icons.insert(0, paintedIcon([](QPainter &p) { // not approved: grey cross
                     p.setPen(QPen(QColor(0x90, 0x90, 0x90), 2.2, Qt::SolidLine, Qt::RoundCap));
                     p.drawLine(QPointF(4, 4), QPointF(12, 12));
                     p.drawLine(QPointF(12, 4), QPointF(4, 12));
                 }));
    icons.insert(1, paintedIcon([](QPainter &p) { // approved: green tick
                     p.setPen(
                         QPen(QColor(0x1E, 0xA0, 0x3C), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                     p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
                 }));
    return icons;
}
