#pragma once

#include "widgets/ResultGridModel.h"
#include "widgets/ResultGridProxy.h"

#include <QFrame>
#include <QIcon>
#include <QMap>

class GridFooter;
class ResultGridView;

// The shared read-only grid over a result set, configured by a column table: the table
// (ResultGridView over a ResultGridProxy over a ResultGridModel) and, under it, the footer row
// with the column sums. Row indicator, whole-row selection, hidden columns, lookups, value maps,
// row numbers, multi-key sort, filtering, merged cells, footer sums and two-line records.
// The focused row is kept in step with the procedure's current row; after the result set runs
// again the grid keeps the row with the same key, or goes to the first row.
class ResultGrid : public QFrame
{
    Q_OBJECT
public:
    explicit ResultGrid(QWidget *parent = nullptr);

    // Binds the grid to a data source with a column table; keyField identifies a row.
    void setup(data::ResultSetModel *source, const QVector<GridColumn> &columns,
               const QString &keyField = QStringLiteral("ID"));
    // The rows as shown (order, filter, merges, sums) and the rows as the procedure gave them.
    ResultGridProxy *gridModel() const { return m_proxy; }
    ResultGridModel *sourceModel() const { return m_model; }
    ResultGridView *view() const { return m_view; }
    GridFooter *footer() const { return m_footer; }

    // Names the grid for screen readers: the frame and the table inside it.
    void setAccessibleName(const QString &name);

    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    void setHeaderVisible(bool visible);
    // Shows only the rows the filter accepts (an empty filter shows all) and focuses the first.
    void setRowFilter(const ResultGridProxy::RowFilter &filter);

    // Rows shown. Like every read of rows below (value, text, search, sums, focusing a row by
    // position), it waits for the rest of a long list first; the table itself shows the rows as
    // they come.
    int rowCount() const;
    bool isComplete() const;
    int focusedRow() const; // display row, -1 when empty
    int focusedSourceRow() const;
    QVariant focusedValue(const QString &field) const;
    QVariant focusedKey() const;
    // Moves the focus to a display row (clamped); nothing on an empty grid.
    void focusRow(int displayRow);
    // Leaves no row focused, so that choosing any row, the one focused before included, tells
    // focusedRowChanged again (after a load that failed, for instance).
    void forgetFocus();
    // Focuses the first row whose field equals value; false (focus unchanged) when none.
    bool locate(const QString &field, const QVariant &value);
    // Text of a column (by name) in a display row, as shown.
    QString displayText(int displayRow, const QString &columnName) const;
    // The stored value of a field in a display row.
    QVariant value(int displayRow, const QString &field) const;
    double footerSum(const QString &columnName) const;

signals:
    // The focused row changed, also after the result set ran again (-1 / invalid when empty).
    void focusedRowChanged(int sourceRow, const QVariant &key);

private:
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onAboutToReset();
    void onReset();
    void onProcRowChanged(int row);
    void emitFocus();
    void completeRows() const;
    int shownRows() const;
    void focusShownRow(int displayRow);

    ResultGridView *m_view = nullptr;
    GridFooter *m_footer = nullptr;
    ResultGridModel *m_model = nullptr;
    ResultGridProxy *m_proxy = nullptr;
    QString m_keyField;
    QVariant m_keyBeforeReset;
    QVariant m_keyBeforeHead; // while the rest of a long list is on its way
    QVariant m_keyOfHead;
    bool m_appending = false;
    bool m_footerVisible = false;
    bool m_syncing = false;
    int m_lastEmittedSource = -2;
};

// Icons for the four competition states (0 준비, 1 접수, 2 마감, 3 정정) and for approval
// (0 비승인, 1 승인), drawn here so every grid shows the same.
QMap<int, QIcon> competStatusIcons();
QMap<int, QString> competStatusTexts();
QMap<int, QIcon> approvalIcons();
QMap<int, QString> approvalTexts();
