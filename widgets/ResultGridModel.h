#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QVector>
#include <functional>

#include "data/ResultSetModel.h"
#include "data/StoredProc.h"

class ResultGridModel;

// How a grid column turns its stored value into what the user sees.
enum class GridDisplay {
    Plain,          // the value as stored
    Lookup,         // the key shown as the name another procedure gives for it
    ValueText,      // a value-to-text map (1 "감독", 2 "코치")
    ValueIcon,      // a value-to-icon map; the map's text goes to the tooltip
    RowNumber,      // the row's 1-based position in the displayed order ("번호")
    Number,         // a number with a format: "#,0" (grouped) or "#" (blank for 0)
    Date,           // a stored "yyyy-mm-dd" text shown with `format` (QDate pattern)
    ResidentNumber, // a resident registration number, masked after the back part's first digit
};

// Whether two neighbouring rows (source rows of the model) show one merged cell in a column.
using GridMergeRule = std::function<bool(const ResultGridModel &model, int sourceA, int sourceB)>;

// One column of a result-set grid. Fields are result-set columns, compared without regard to case.
// Every member has a default, so a column table names only what it sets.
struct GridColumn
{
    QString name{};    // control name, e.g. "gridAthleteA_NAME"
    QString caption{}; // header text
    QString field{};   // result-set column; empty for a row-number column
    GridDisplay display = GridDisplay::Plain;
    bool visible = true;
    int width = 80;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;

    // Lookup: the procedure that gives key -> name (its rows are re-read when it runs again).
    data::StoredProc *lookup = nullptr;
    QString lookupKey = QStringLiteral("ID");
    QString lookupText{};

    QMap<int, QString> texts{}; // ValueText, and tooltips of ValueIcon
    QMap<int, QIcon> icons{};   // ValueIcon
    QString format{};           // Number: "#,0" or "#"; Date: e.g. "yy-MM-dd"

    bool emphasis = false; // blue bold, also in the footer
    GridMergeRule merge{}; // empty: never merged
    int sortIndex = -1;    // position among the sort keys; -1: not a sort key
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    bool sortable = true; // the user may sort by clicking the header
    bool footerSum = false;
    // Two-line records: 1 upper line across the row, 2 lower line; 0 an ordinary column.
    int line = 0;
};

// A column named after its grid and field ("gridSchool" + "S_NAME" gives "gridSchoolS_NAME").
GridColumn gridColumn(const QString &grid, const char *field, const QString &caption = {}, int width = 80);
// The same, hidden: a field the window reads but does not show.
GridColumn hiddenColumn(const QString &grid, const char *field, const QString &caption = {});

// Merge rule: the cells merge when all the given fields are equal in both rows
// (the column's own field first, then any others the rule looks at).
GridMergeRule mergeWhenEqual(const QStringList &fields);

// The rows of a result set as a grid shows them, in the order the procedure returned them: one
// column per entry of the column table, with the texts, icons and looks the user sees. Order,
// filtering, row numbers, merged cells and sums belong to the display model (ResultGridProxy).
// Read-only; it resets whenever the procedure runs again.
class ResultGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles {
        MergedWithPreviousRole = Qt::UserRole + 1, // bool: this cell continues the one above
        MergedWithNextRole,                        // bool: the cell below continues this one
        UpperLineRole,                             // QString: upper line of a two-line record
        SourceRowRole,                             // int
    };

    ResultGridModel(data::ResultSetModel *source, const QVector<GridColumn> &columns,
                    QObject *parent = nullptr);

    data::ResultSetModel *source() const { return m_source; }
    data::StoredProc *proc() const;
    const QVector<GridColumn> &columns() const { return m_columns; }
    int columnIndex(const QString &name) const; // by column name; -1 when absent
    bool hasTwoLines() const;

    // The stored value of a field in a source row.
    QVariant sourceValue(int sourceRow, const QString &field) const;
    // The text a column shows for a source row (lookup name, mapped text, format); empty for a
    // row-number column, whose number depends on the displayed order.
    QString displayText(int sourceRow, int column) const;
    // The upper line of a two-line record.
    QString upperLine(int sourceRow) const;

    // A sort key column read once: numbers compare as numbers, texts as texts, nulls first.
    struct SortKey
    {
        bool numeric = true;
        QVector<double> num;
        QVector<QString> text;
        QVector<char> null;
    };
    // Compares two source rows by one column's stored value (-1, 0, 1).
    int compareRows(int column, int sourceA, int sourceB) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void rebuild(); // field positions, cached keys
    void rebuildLookup(int column);
    int fieldIndex(const QString &field) const;
    QVariant rawValue(int sourceRow, int column) const;
    const SortKey &sortKey(int column) const;

    QPointer<data::ResultSetModel> m_source;
    QVector<GridColumn> m_columns;
    int m_rows = 0;
    QVector<int> m_fieldIdx; // result-set column of each grid column (-1 none)
    QVector<QHash<qint64, QString>> m_lookups;
    mutable QHash<int, SortKey> m_sortKeys; // by column, read on first use after each run
};
