#pragma once

#include "widgets/ResultGridModel.h"

#include <QSortFilterProxyModel>

// The rows a grid shows, in the order it shows them: a multi-key sort and an optional row filter
// over a ResultGridModel, with what depends on that order — row numbers, merged cells and the
// footer sums over the shown rows. Rows are "display rows" here, "source rows" in the model.
class ResultGridProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // Decides whether a source row is shown.
    using RowFilter = std::function<bool(const ResultGridModel &model, int sourceRow)>;

    explicit ResultGridProxy(ResultGridModel *model, QObject *parent = nullptr);

    ResultGridModel *gridSource() const { return m_model; }
    const QVector<GridColumn> &columns() const { return m_model->columns(); }
    int columnIndex(const QString &name) const { return m_model->columnIndex(name); }
    bool hasTwoLines() const { return m_model->hasTwoLines(); }

    int sourceRow(int displayRow) const; // -1 when absent
    int displayRow(int sourceRow) const; // -1 when absent or filtered out
    // The stored value of a field in a display row.
    QVariant value(int displayRow, const QString &field) const;
    // The text a column shows in a display row (lookup name, mapped text, row number, format).
    QString displayText(int displayRow, int column) const;
    QString displayText(int displayRow, const QString &columnName) const;
    bool mergedWithPrevious(int displayRow, int column) const;

    // Sort keys: (column name, order), first key first. Re-sorts at once.
    void setSortKeys(const QList<QPair<QString, Qt::SortOrder>> &keys);
    QList<QPair<QString, Qt::SortOrder>> sortKeys() const;
    // Shows only the source rows the filter accepts; an empty filter shows every row.
    void setRowFilter(const RowFilter &filter);

    double footerSum(const QString &columnName) const;
    QString footerText(int column) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // The sums may have changed (rows reloaded, filtered or re-sorted).
    void footerChanged();

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void applySort();
    void invalidateCache();
    void ensureCache() const;

    ResultGridModel *m_model;
    QList<QPair<int, Qt::SortOrder>> m_sort; // (column, order)
    RowFilter m_filter;

    mutable bool m_cacheValid = false;
    mutable QVector<QVector<char>> m_mergedPrev; // per column, per display row
    mutable QVector<double> m_sums;
};
