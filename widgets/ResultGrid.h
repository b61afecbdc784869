#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QTableView>
#include <QVector>
#include <functional>

// Column tables and report templates are written with designated initializers that leave the
// other members at their defaults; that is intended, not a missed field.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

#include "data/ResultSetModel.h"
#include "data/StoredProc.h"

class ResultGridModel;

// How a grid column turns its stored value into what the user sees.
enum class GridDisplay {
    Plain,     // the value as stored
    Lookup,    // the key shown as the name another procedure gives for it
    ValueText, // a value-to-text map (1 "감독", 2 "코치")
    ValueIcon, // a value-to-icon map; the map's text goes to the tooltip
    RowNumber, // the row's 1-based position in the displayed order ("번호")
    Number,    // a number with a format: "#,0" (grouped) or "#" (blank for 0)
    Date,      // a stored "yyyy-mm-dd" text shown with `format` (QDate pattern)
};

// Whether two neighbouring rows (source rows of the model) show one merged cell in a column.
using GridMergeRule = std::function<bool(const ResultGridModel &model, int sourceA, int sourceB)>;

// One column of a result-set grid. Fields are result-set columns, compared without regard to case.
struct GridColumn
{
    QString name;    // control name, e.g. "gridAthleteA_NAME"
    QString caption; // header text
    QString field;   // result-set column; empty for a row-number column
    GridDisplay display = GridDisplay::Plain;
    bool visible = true;
    int width = 80;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;

    // Lookup: the procedure that gives key -> name (its rows are re-read when it runs again).
    data::StoredProc *lookup = nullptr;
    QString lookupKey = QStringLiteral("ID");
    QString lookupText;

    QMap<int, QString> texts; // ValueText, and tooltips of ValueIcon
    QMap<int, QIcon> icons;   // ValueIcon
    QString format;           // Number: "#,0" or "#"; Date: e.g. "yy-MM-dd"

    bool emphasis = false; // blue bold, also in the footer
    GridMergeRule merge;   // empty: never merged
    int sortIndex = -1;    // position among the sort keys; -1: not a sort key
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    bool sortable = true; // the user may sort by clicking the header
    bool footerSum = false;
    // Two-line records: 1 upper line across the row, 2 lower line; 0 an ordinary column.
    int line = 0;
};

// Merge rule: the cells merge when all the given fields are equal in both rows
// (the column's own field first, then any others the rule looks at).
GridMergeRule mergeWhenEqual(const QStringList &fields);

// The model of one grid: the rows of a result set in display order (multi-key sort),
// with shown texts, merge information and footer sums. Read-only.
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

    int sourceRow(int displayRow) const;
    int displayRow(int sourceRow) const; // -1 when absent
    // The stored value of a field in a source row.
    QVariant sourceValue(int sourceRow, const QString &field) const;
    // The text a column shows in a displayed row (lookup name, mapped text, row number, format).
    QString displayText(int displayRow, int column) const;
    QString displayText(int displayRow, const QString &columnName) const;
    bool mergedWithPrevious(int displayRow, int column) const;

    // Sort keys: (column name, order), first key first. Re-sorts at once.
    void setSortKeys(const QList<QPair<QString, Qt::SortOrder>> &keys);
    QList<QPair<QString, Qt::SortOrder>> sortKeys() const;
    double footerSum(const QString &columnName) const;
    QString footerText(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void footerChanged();

private:
    void rebuild(); // order, merges, sums
    void rebuildLookup(int column);
    QString textOf(int sourceRow, int column) const;
    int fieldIndex(const QString &field) const;

    QPointer<data::ResultSetModel> m_source;
    QVector<GridColumn> m_columns;
    QVector<int> m_fieldIdx; // result-set column of each grid column (-1 none)
    QVector<QHash<qint64, QString>> m_lookups;
    QList<QPair<int, Qt::SortOrder>> m_sort;
    QVector<int> m_order;                // display row -> source row
    QVector<int> m_displayOf;            // source row -> display row
    QVector<QVector<char>> m_mergedPrev; // per column, per display row
    QVector<double> m_sums;
};

// The shared read-only grid over a result set: row indicator, whole-row selection, hidden
// columns, lookups, value maps, row numbers, multi-key sort, merged cells, footer sums and
// two-line records, all configured by a column table. The focused row is kept in step with the
// procedure's current row; after the result set runs again the grid keeps the row with the same
// key, or goes to the first row.
class ResultGrid : public QTableView
{
    Q_OBJECT
public:
    explicit ResultGrid(QWidget *parent = nullptr);

    // Binds the grid to a data source with a column table; keyField identifies a row.
    void setup(data::ResultSetModel *source, const QVector<GridColumn> &columns,
               const QString &keyField = QStringLiteral("ID"));
    ResultGridModel *gridModel() const { return m_model; }

    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    void setHeaderVisible(bool visible);

    int rowCount() const;
    int focusedRow() const; // display row, -1 when empty
    int focusedSourceRow() const;
    QVariant focusedValue(const QString &field) const;
    QVariant focusedKey() const;
    // Moves the focus to a display row (clamped); nothing on an empty grid.
    void focusRow(int displayRow);
    // Focuses the first row whose field equals value; false (focus unchanged) when none.
    bool locate(const QString &field, const QVariant &value);
    // Text of a column (by name) in a display row, as shown.
    QString displayText(int displayRow, const QString &columnName) const;
    double footerSum(const QString &columnName) const;

signals:
    // The focused row changed, also after the result set ran again (-1 / invalid when empty).
    void focusedRowChanged(int sourceRow, const QVariant &key);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onAboutToReset();
    void onReset();
    void onProcRowChanged(int row);
    void onHeaderClicked(int section);
    void layoutFooter();
    int footerHeight() const;
    // Keeps the viewport clear of the footer: headers and scroll range follow the smaller viewport.
    void fitViewportToFooter();
    void applyColumns();
    void emitFocus();

    ResultGridModel *m_model = nullptr;
    QString m_keyField;
    QVariant m_keyBeforeReset;
    QWidget *m_footer = nullptr;
    bool m_footerVisible = false;
    bool m_syncing = false;
    bool m_inGeometries = false;
    int m_lastEmittedSource = -2;
};

// Icons for the four competition states (0 준비, 1 접수, 2 마감, 3 정정) and for approval
// (0 비승인, 1 승인), drawn here so every grid shows the same.
QMap<int, QIcon> competStatusIcons();
QMap<int, QString> competStatusTexts();
QMap<int, QIcon> approvalIcons();
QMap<int, QString> approvalTexts();
