/*
 * Adds screen reader support for two kinds of control and for labelled values. It does this by
 * installing a factory that Qt asks whenever it needs an accessible interface for an object. For a
 * combo box, the factory returns a combo interface that takes its name from its label and its
 * value from the chosen entry. For a table view marked through setEditableCells, it returns a
 * table interface with one child list: column headers first, then cells row by row. These children
 * are created the first time they are asked for, registered with QAccessible, and cached by index.
 * The cache is emptied when the model changes or the table interface is destroyed, so later
 * queries build fresh children. setEditableCells depends on the factory having been installed, and
 * setLabelledValue stands apart from it.
 */
#include "widgets/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

namespace {

// Dynamic property name that setEditableCells writes and factory reads to decide whether a table
// view gets the editable-cell interface.
const char kEditableCells[] = "vornEditableCells";

// A widget counts as labelled if it has an accessible name of its own, or if a QLabel among its
// parent's direct children has it as buddy; labels further up or elsewhere in the tree are not
// found.
bool hasLabel(const QWidget *w)
{
    if (!w->accessibleName().isEmpty())
        return true;
    const QWidget *parent = w->parentWidget();
    if (!parent)
        return false;
    // Walks every child of the parent on each call, so the result follows labels that are added or
    // re-buddied after the combo box was created.
    for (const QObject *o : parent->children()) {
        const auto *label = qobject_cast<const QLabel *>(o);
        if (label && label->buddy() == w)
            return true;
    }
    return false;
}

// A combo box named by its label (or accessible name), with the chosen entry as its value.
class ComboAccessible : public QAccessibleWidget
{
public:
    explicit ComboAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QComboBox *combo() const { return static_cast<QComboBox *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        // The value is computed fresh on each read, never stored, so it always matches what the
        // combo box currently shows.
        if (t == QAccessible::Value)
            return value();
        // The name: its own, else its label's; a combo box without either is named by its value.
        if (t == QAccessible::Name && !hasLabel(combo()))
            return value();
        return QAccessibleWidget::text(t);
    }

    QString value() const
    {
        // In an editable combo box the typed text may not match any entry yet, so the line edit is
        // read instead of currentText.
        return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text()
                                                            : combo()->currentText();
    }

    // The popup list view is exposed as the only child, so a screen reader can walk into the
    // entries while the list is open.
    int childCount() const override { return combo()->view() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && combo()->view() ? QAccessible::queryAccessibleInterface(combo()->view())
                                             : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && combo()->view() && child->object() == combo()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << showMenuAction() << pressAction();
    }
    void doAction(const QString &name) override
    {
        // Both action names toggle the popup, opening it when it is closed and closing it when it
        // is visible.
        if (name == showMenuAction() || name == pressAction()) {
            if (combo()->view() && combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

class EditableTableAccessible;

// A column header of an editable table.
class HeaderAccessible : public QAccessibleInterface
{
public:
    HeaderAccessible(QTableView *view, int column) : m_view(view), m_column(column) {}

    // A header needs both the view and its model; once the view is destroyed the QPointer becomes
    // null and every query returns empty.
    bool isValid() const override { return m_view && m_view->model(); }
    // There is no backing QObject, so this interface is reached only through the id that
    // EditableTableAccessible registers for it.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid()
                   ? m_view->model()->headerData(m_column, Qt::Horizontal).toString()
                   : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        QHeaderView *h = m_view->horizontalHeader();
        const QPoint zero = h->mapToGlobal(QPoint(0, 0));
        // sectionViewportPosition already allows for horizontal scrolling, so the rectangle moves
        // with the column; the y position and height cover the whole header row.
        return QRect(zero.x() + h->sectionViewportPosition(m_column), zero.y(), h->sectionSize(m_column),
                     h->height());
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !m_view || m_view->horizontalHeader()->isHidden() || m_view->isColumnHidden(m_column);
        return s;
    }

private:
    QPointer<QTableView> m_view;
    int m_column;
};

// A cell the user types into: its text is readable and editable through the text interfaces.
class EditableCellAccessible : public QAccessibleInterface,
                               public QAccessibleTableCellInterface,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface
{
public:
    // The persistent index follows its row and column through inserts and moves in the model, and
    // becomes invalid when its cell is removed.
    EditableCellAccessible(QTableView *view, const QModelIndex &index) : m_view(view), m_index(index) {}

    bool isValid() const override { return m_view && m_index.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        switch (t) {
        case QAccessible::TableCellInterface:
            return static_cast<QAccessibleTableCellInterface *>(this);
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface *>(this);
        case QAccessible::EditableTextInterface:
            // The editable-text interface is offered only while the model flags the cell as
            // editable, so read-only cells expose plain text only.
            return editable() ? static_cast<QAccessibleEditableTextInterface *>(this) : nullptr;
        default:
            return nullptr;
        }
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
        case QAccessible::Value:
            return content();
        case QAccessible::Description:
            // Which box this is: the column's caption and the row's place.
            return QStringLiteral("%1 %2")
                .arg(m_view->model()->headerData(m_index.column(), Qt::Horizontal).toString())
                .arg(m_index.row() + 1);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if ((t == QAccessible::Name || t == QAccessible::Value) && editable())
            setContent(text);
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_view->visualRect(m_index);
        // visualRect is in viewport coordinates, so it is mapped to screen coordinates; a null
        // rectangle, meaning no place in the view, is passed through unchanged.
        return r.isNull() ? r : QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        const QRect view(m_view->mapToGlobal(QPoint(0, 0)), m_view->size());
        // A cell scrolled out of the view's rectangle is reported invisible, even though it still
        // exists as a child.
        s.invisible = !view.intersects(rect());
        s.editable = editable();
        s.readOnly = !editable();
        s.focusable = true;
        s.selectable = true;
        // Converting the persistent index to QModelIndex lets it be compared with the view's
        // current index; this is how focusChild and this flag agree.
        s.focused = m_view->currentIndex() == QModelIndex(m_index);
        s.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
        return s;
    }

    // Table cell.
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_index.column(); }
    int rowIndex() const override { return m_index.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // Text.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    // There is no caret tracking, so the cursor is reported at the end of the text.
    int cursorPosition() const override { return int(content().size()); }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString s = content();
        // Out-of-range ends are clamped rather than rejected. With content "abc", text(-2, 10)
        // gives "abc" and text(5, 2) gives "", because start is clamped down to 2.
        if (endOffset < 0 || endOffset > s.size())
            endOffset = int(s.size());
        startOffset = std::clamp(startOffset, 0, endOffset);
        return s.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(content().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect cell = rect();
        const QFontMetrics m(m_view->font());
        const QString s = content();
        // characterRect and offsetAtPoint use the same horizontal offset from the cell's left
        // edge, so mapping a character to a point and back gives the same offset.
        const int x = m.horizontalAdvance(s.left(offset)) + 4;
        return QRect(cell.left() + x, cell.top(), m.horizontalAdvance(s.mid(offset, 1)), cell.height());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QFontMetrics m(m_view->font());
        const QString s = content();
        const int x = point.x() - rect().left() - 4;
        for (int i = 0; i < s.size(); ++i) {
            // Returns the first character whose right edge passes x. A point left of the text
            // gives 0, and a point past the end gives the length.
            if (m.horizontalAdvance(s.left(i + 1)) > x)
                return i;
        }
        return int(s.size());
    }
    void scrollToSubstring(int, int) override
    {
        if (isValid())
            m_view->scrollTo(m_index);
    }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Editable text.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    // Every edit is a whole-string replacement written back through the model. For example,
    // "hello" with replaceText(1, 3, "EY") becomes "hEYlo".
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        QString s = content();
        startOffset = std::clamp(startOffset, 0, int(s.size()));
        endOffset = std::clamp(endOffset, startOffset, int(s.size()));
        s.replace(startOffset, endOffset - startOffset, text);
        setContent(s);
    }

private:
    bool editable() const { return isValid() && (m_index.flags() & Qt::ItemIsEditable); }
    QString content() const { return isValid() ? m_index.data(Qt::EditRole).toString() : QString(); }
    void setContent(const QString &text)
    {
        // Writes go only through setData with EditRole; on a cell that is not editable the call
        // does nothing and reports no failure.
        if (editable())
            m_view->model()->setData(m_index, text, Qt::EditRole);
    }

    QPointer<QTableView> m_view;
    QPersistentModelIndex m_index;
};

// A table whose cells take typing: column headers first, then the cells row by row.
class EditableTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit EditableTableAccessible(QTableView *view) : QAccessibleWidget(view, QAccessible::Table) {}
    // The child interfaces are registered with QAccessible, which owns them, so they are deleted
    // here by id to avoid leaving them behind after the table interface goes.
    ~EditableTableAccessible() override { clearChildren(); }

    QTableView *view() const { return static_cast<QTableView *>(object()); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Adds one extra row for the headers. For example, 3 columns and 4 rows give 3 + 12 = 15
    // children.
    int childCount() const override { return columnCount() * (rowCount() + 1); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // An index not yet in the cache reads as a zero id and falls through to create the
        // interface.
        if (const auto id = m_children.value(index))
            return QAccessible::accessibleInterface(id);
        const int columns = columnCount();
        QAccessibleInterface *iface = nullptr;
        if (index < columns) {
            iface = new HeaderAccessible(view(), index);
        } else {
            // Cell indexes start after the headers. With 3 columns, index 7 gives row 7/3 − 1 = 1
            // and column 7 % 3 = 1.
            const QModelIndex cell =
                view()->model()->index(index / columns - 1, index % columns, view()->rootIndex());
            iface = new EditableCellAccessible(view(), cell);
        }
        // Registering hands ownership to QAccessible. The cache keeps only the id, so repeated
        // queries return the same object.
        m_children.insert(index, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only children that have already been created can be found; any other interface yields
        // -1.
        for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Screen coordinates are mapped into the viewport, because indexAt works in viewport
        // coordinates.
        const QPoint p = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(p);
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }

    // Table.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        // The inverse of the layout in child(): row 1, column 1 with 3 columns gives (1+1)*3 + 1 =
        // 7.
        return child((row + 1) * columnCount() + column);
    }
    int selectedCellCount() const override { return int(selectedIndexes().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> out;
        for (const QModelIndex &i : selectedIndexes())
            out << cellAt(i.row(), i.column());
        return out;
    }
    QString columnDescription(int column) const override
    {
        return view()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int row) const override { return QString::number(row + 1); }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override
    {
        return view()->model() ? view()->model()->columnCount(view()->rootIndex()) : 0;
    }
    int rowCount() const override
    {
        return view()->model() ? view()->model()->rowCount(view()->rootIndex()) : 0;
    }
    QList<int> selectedColumns() const override
    {
        QList<int> out;
        for (int c = 0; c < columnCount(); ++c)
            if (isColumnSelected(c))
                out << c;
        return out;
    }
    QList<int> selectedRows() const override
    {
        QList<int> out;
        for (int r = 0; r < rowCount(); ++r)
            if (isRowSelected(r))
                out << r;
        return out;
    }
    bool isColumnSelected(int column) const override
    {
        return view()->selectionModel() &&
               view()->selectionModel()->isColumnSelected(column, view()->rootIndex());
    }
    bool isRowSelected(int row) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, view()->rootIndex());
    }
    bool selectRow(int row) override
    {
        // Selection goes through the view, so the view's selection behaviour and mode apply; the
        // call reports success either way.
        view()->selectRow(row);
        return true;
    }
    bool selectColumn(int column) override
    {
        view()->selectColumn(column);
        return true;
    }
    bool unselectRow(int row) override
    {
        if (!view()->selectionModel())
            return false;
        // Deselecting one index with the Rows flag removes the whole row; unselectColumn does the
        // same for a column through row 0.
        view()->selectionModel()->select(view()->model()->index(row, 0, view()->rootIndex()),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectColumn(int column) override
    {
        if (!view()->selectionModel())
            return false;
        view()->selectionModel()->select(view()->model()->index(0, column, view()->rootIndex()),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Columns);
        return true;
    }
    // After a model change, cached indexes may point to other cells, so every child is discarded
    // and rebuilt on the next query.
    void modelChange(QAccessibleTableModelChangeEvent *) override { clearChildren(); }

private:
    QModelIndexList selectedIndexes() const
    {
        return view()->selectionModel() ? view()->selectionModel()->selectedIndexes() : QModelIndexList();
    }
    void clearChildren()
    {
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }

    // Mutable because the const child() fills the cache on demand. Each key is a child index in
    // the headers-then-cells layout.
    mutable QHash<int, QAccessible::Id> m_children;
};

QList<QAccessibleInterface *> EditableCellAccessible::columnHeaderCells() const
{
    QAccessibleInterface *t = table();
    // Because the headers occupy the first columnCount child slots, child(column) is this cell's
    // column header.
    return t && isValid() ? QList<QAccessibleInterface *>{t->child(m_index.column())}
                          : QList<QAccessibleInterface *>{};
}

QAccessibleInterface *factory(const QString &classname, QObject *object)
{
    // Asked for as soon as a combo box exists, before its label may: the interface looks for
    // the label whenever it is read.
    if (classname == QLatin1String("QComboBox")) {
        if (auto *combo = qobject_cast<QComboBox *>(object))
            return new ComboAccessible(combo);
    }
    if (object && object->property(kEditableCells).toBool()) {
        if (auto *view = qobject_cast<QTableView *>(object))
            return new EditableTableAccessible(view);
    }
    // Returning null lets Qt fall back to its own interface or another factory.
    return nullptr;
}

} // namespace

namespace Accessibility {

void install()
{
    // Installing the same factory twice would be redundant, so later calls return at once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

void setEditableCells(QAbstractItemView *view)
{
    view->setProperty(kEditableCells, true);
    // A running screen reader asks for a table as soon as it fills, before it could be marked:
    // that interface goes, so the next question gets the one for typed cells.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    // A table that already has the editable-cell interface is left alone, which keeps its cached
    // children when it is marked a second time.
    if (iface && !dynamic_cast<EditableTableAccessible *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void setLabelledValue(QLabel *label, const QString &caption, const QString &value)
{
    label->setText(value);
    // For example, caption "Total" with value "12,000" gives the name "Total 12,000"; an empty
    // value leaves just "Total".
    label->setAccessibleName(value.isEmpty() ? caption : caption + QLatin1Char(' ') + value);
}

} // namespace Accessibility
