/*
 * Edits one pumsae entry. The left grids list the competition's categories and the events of the
 * focused one, and a stacked page on the right takes either one athlete or a team with a member
 * grid. On the first show FormShow queries the categories, in edit mode together with the events
 * and the team members, and then focuses CATEGORY_ID and WEIGHT_ID. After that, each change of
 * category focus reloads the events and picks the page by K_GROUP; m_shown and m_settling keep
 * that handler quiet until loading ends. Neither save writes anything: each only checks the fields
 * and ends the dialog with ResultOk or ResultYes.
 */
#include "pumsae/UfmAthletePumEdit.h"

#include "app/GlobalVars.h"
#include "common/Jumin.h"
#include "common/TextRules.h"
#include "data/ProcCatalogue.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "widgets/Accessibility.h"
#include "widgets/BusyCover.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"
#include "widgets/SlotGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace GlobalVars;

namespace {

// The size of a text input of a catalogue procedure, so boxes never take more than the server
// stores.
int inputSize(const char *proc, const char *param)
{
    // Looks the procedure up in the catalogue and then its inputs by exact name; an unknown
    // procedure or parameter gives 0.
    if (const data::ProcDef *def = data::findProc(QLatin1String(proc))) {
        for (const data::ColumnDef &p : def->inputs) {
            if (qstrcmp(p.name, param) == 0)
                return p.size;
        }
    }
    return 0;
}

QLabel *redNote(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: red;"));
    return l;
}

QComboBox *groupBox(const QString &name, QWidget *parent)
{
    auto *cb = new QComboBox(parent);
    cb->setObjectName(name);
    // Item data 0 is group A and 1 is group B. Starting at index -1 means nothing is chosen until
    // the user picks, which groupValue reports as -1.
    cb->addItem(QStringLiteral("A조(등록선수)"), 0);
    cb->addItem(QStringLiteral("B조(아마추어)"), 1);
    cb->setCurrentIndex(-1);
    return cb;
}

} // namespace

// Cell editors of the member grid: plain line edits limited to the column sizes; the grid
// remembers the open one so that "저장" can commit it.
class MemberDelegate : public QStyledItemDelegate
{
public:
    explicit MemberDelegate(TMemberGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        // The name column gets the name limit, and every other column gets the number limit.
        edit->setMaxLength(index.column() == TMemberGrid::kNameColumn ? m_grid->m_nameMax
                                                                      : m_grid->m_juminMax);
        // A number is digits and, as people write it, a hyphen; the server stores the digits.
        if (index.column() == TMemberGrid::kJuminColumn)
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), edit));
        // Kept so that commitEditing can push this editor's text before a save; closeEditor clears
        // it again.
        m_grid->m_editor = edit;
        return edit;
    }

private:
    TMemberGrid *m_grid;
};

TMemberGrid::TMemberGrid(QWidget *parent) : QTableWidget(kRows, 3, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("선수명"), QStringLiteral("주민번호")});
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Typing in a cell, clicking it or moving to it opens its editor, so members are typed
    // straight into the grid.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setTabKeyNavigation(true);
    // The delegate sizes every editor and records it in m_editor.
    setItemDelegate(new MemberDelegate(this));
    // Screen readers read and type the names and numbers, not only the grid's outline.
    Accessibility::setEditableCells(this);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    setColumnWidth(0, 36);
    setColumnWidth(kNameColumn, 110);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // All ten rows in view, without scrolling.
    setMinimumHeight(horizontalHeader()->sizeHint().height() +
                     kRows * verticalHeader()->defaultSectionSize() + 2 * frameWidth() + 2);
    for (int r = 0; r < kRows; ++r) {
        auto *no = new QTableWidgetItem(QString::number(r + 1));
        no->setTextAlignment(Qt::AlignCenter);
        // Enabled only, so the No cell can be neither selected nor edited.
        no->setFlags(Qt::ItemIsEnabled);
        setItem(r, 0, no);
        setMember(r, QString(), QString());
    }
    // The cursor starts in the first name cell, never on No.
    setCurrentCell(0, kNameColumn);
}

void TMemberGrid::setMaxLengths(int name, int jumin)
{
    // Only later setMember calls and newly opened editors use these limits; texts already in the
    // grid are not cut.
    m_nameMax = name;
    m_juminMax = jumin;
}

void TMemberGrid::commitEditing()
{
    if (m_editor) {
        // The pointer is copied here and cleared at the end because the qualified call below runs
        // the base closeEditor directly, bypassing this class's override that would otherwise
        // clear it. NoHint leaves the cursor where it is.
        QWidget *editor = m_editor;
        commitData(editor);
        QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
        m_editor = nullptr;
    }
}

QString TMemberGrid::memberName(int row) const
{
    const QTableWidgetItem *it = item(row, kNameColumn);
    // A cell without an item reads as empty.
    return it ? it->text() : QString();
}

QString TMemberGrid::memberJumin(int row) const
{
    const QTableWidgetItem *it = item(row, kJuminColumn);
    return it ? it->text() : QString();
}

void TMemberGrid::setMember(int row, const QString &name, const QString &jumin)
{
    // Rows outside the grid are ignored, and texts longer than the limits are cut to fit them.
    if (row < 0 || row >= kRows)
        return;
    setItem(row, kNameColumn, new QTableWidgetItem(name.left(m_nameMax)));
    setItem(row, kJuminColumn, new QTableWidgetItem(jumin.left(m_juminMax)));
}

QModelIndex TMemberGrid::nextCell(const QModelIndex &from) const
{
    // Forward order is name, then number, then the next row's name. No moves to the name cell of
    // its own row, and the last row's number cell stays put. Example: (3, number) gives (4, name),
    // and an invalid index gives (0, name).
    int row = from.isValid() ? from.row() : 0;
    int col = from.isValid() ? from.column() : 0;
    if (col < kNameColumn)
        col = kNameColumn;
    else if (col == kNameColumn)
        col = kJuminColumn;
    else if (row < kRows - 1) {
        ++row;
        col = kNameColumn;
    }
    return model()->index(row, col);
}

QModelIndex TMemberGrid::previousCell(const QModelIndex &from) const
{
    // Backward order: a number cell goes to the name of the same row, any other cell goes to the
    // previous row's number, and the first row stays on its name. Example: (4, name) gives (3,
    // number), while (0, name) stays where it is.
    int row = from.isValid() ? from.row() : 0;
    int col = from.isValid() ? from.column() : kNameColumn;
    if (col == kJuminColumn)
        col = kNameColumn;
    else if (row > 0) {
        --row;
        col = kJuminColumn;
    } else
        col = kNameColumn;
    return model()->index(row, col);
}

QModelIndex TMemberGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    switch (cursorAction) {
    // Tab and Backtab ask for MoveNext and MovePrevious, so they follow nextCell and previousCell.
    case MoveNext:
        return nextCell(currentIndex());
    case MovePrevious:
        return previousCell(currentIndex());
    case MoveLeft:
    case MoveHome: {
        // Left and Home use the table's own move, turned back to the name column whenever they
        // would land on No.
        const QModelIndex idx = QTableWidget::moveCursor(cursorAction, modifiers);
        // "No" is never focused.
        return idx.column() == 0 ? model()->index(idx.row(), kNameColumn) : idx;
    }
    default:
        return QTableWidget::moveCursor(cursorAction, modifiers);
    }
}

void TMemberGrid::keyPressEvent(QKeyEvent *event)
{
    // Enter with no editor open moves on as nextCell does; with an editor open, the key goes to
    // the editor, and closeEditor below moves on when the edit ends.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        setCurrentIndex(nextCell(currentIndex()));
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TMemberGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Forgets the recorded editor, so commitEditing never pushes one that is already closed.
    if (editor == m_editor)
        m_editor = nullptr;
    // Enter in a cell goes on to the next cell, as Tab does.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        hint = QAbstractItemDelegate::EditNextItem;
    QTableWidget::closeEditor(editor, hint);
}

// ---------------------------------------------------------------------------------------------

TfmAthletePumEdit::TfmAthletePumEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAthletePumEdit"));
    setWindowTitle(QStringLiteral("선수 등록/수정"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    buildLayout();
    // Team members are read through a procedure owned by this dialog, on the shared connection,
    // separately from DataModule1's procedures.
    APPLIED_TEAM_ATHLETE_SEL =
        new data::StoredProc(DataModule1->UniConnection1, QStringLiteral("APPLIED_TEAM_ATHLETE_SEL"), this);
}

void TfmAthletePumEdit::buildLayout()
{
    auto *root = new QHBoxLayout(this);

    // Left half: categories and their events.
    gridCategory = new ResultGrid(this);
    gridCategory->setObjectName(QStringLiteral("gridCategory"));
    gridCategory->setAccessibleName(QStringLiteral("출전선수구분"));
    {
        QVector<GridColumn> cols;
        GridColumn c;
        c = {};
        c.name = QStringLiteral("gridCategoryK_GROUP");
        c.caption = QStringLiteral("구분");
        c.field = QStringLiteral("K_GROUP");
        c.display = GridDisplay::ValueText;
        // K_GROUP is shown as text for 0 and 1, and showPageOf treats 1 as a team.
        c.texts = {{0, QStringLiteral("개인")}, {1, QStringLiteral("단체")}};
        c.align = Qt::AlignCenter;
        c.width = 44;
        cols << c;
        c = {};
        c.name = QStringLiteral("gridCategoryK_NAME");
        c.caption = QStringLiteral("출전선수구분");
        c.field = QStringLiteral("K_NAME");
        c.width = 110;
        cols << c;
        c = {};
        c.name = QStringLiteral("gridCategoryUPRICE");
        c.caption = QStringLiteral("참가비");
        c.field = QStringLiteral("UPRICE");
        c.display = GridDisplay::Number;
        c.format = QStringLiteral("#,0");
        c.align = Qt::AlignRight | Qt::AlignVCenter;
        c.width = 64;
        cols << c;
        for (const char *hidden : {"ID", "COMPET_ID", "K_KIND"}) {
            c = {};
            c.name = QStringLiteral("gridCategory") + QLatin1String(hidden);
            c.field = QLatin1String(hidden);
            c.visible = false;
            cols << c;
        }
        for (GridColumn &col : cols)
            col.sortable = false;
        gridCategory->setup(DataModule1->source(QStringLiteral("APPLIED_KIND_SEL")), cols);
    }
    gridWeight = new ResultGrid(this);
    gridWeight->setObjectName(QStringLiteral("gridWeight"));
    gridWeight->setAccessibleName(QStringLiteral("종목 및 부별"));
    {
        QVector<GridColumn> cols;
        GridColumn c;
        c.name = QStringLiteral("gridWeightW_NAME");
        c.caption = QStringLiteral("체급명");
        c.field = QStringLiteral("W_NAME");
        c.width = 100;
        cols << c;
        c = {};
        c.name = QStringLiteral("gridWeightW_DESC");
        c.caption = QStringLiteral("중량범위");
        c.field = QStringLiteral("W_DESC");
        c.width = 90;
        cols << c;
        for (const char *hidden : {"ID", "CATEGORY_ID"}) {
            c = {};
            c.name = QStringLiteral("gridWeight") + QLatin1String(hidden);
            c.field = QLatin1String(hidden);
            c.visible = false;
            cols << c;
        }
        for (GridColumn &col : cols)
            col.sortable = false;
        gridWeight->setup(DataModule1->source(QStringLiteral("ATHLETE_WEIGHT_SEL")), cols);
    }
    gridCategory->setMinimumSize(240, 360);
    gridWeight->setMinimumSize(210, 360);
    root->addWidget(gridCategory, 1);
    root->addWidget(gridWeight, 1);
    // A focus move in the category grid reloads the events and switches the page, through
    // gridCategoryFocusedRecordChanged.
    SlotGuard::connect(gridCategory, &ResultGrid::focusedRowChanged, this,
                       &TfmAthletePumEdit::gridCategoryFocusedRecordChanged);

    // Right half: one page per kind of entry; the tabs are never shown.
    cxPageControl1 = new QStackedWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    root->addWidget(cxPageControl1, 1);

    // nameMax limits EditName and, further down, the team name; juminMax limits EditJumin.
    const int nameMax = inputSize("APPLIED_ATHLETE2_INS", "A_NAME");
    const int juminMax = inputSize("APPLIED_ATHLETE2_INS", "A_JUMIN");

    // Page 0: one athlete.
    auto *page0 = new QWidget(cxPageControl1);
    page0->setObjectName(QStringLiteral("cxTabSheet1"));
    {
        auto *form = new QFormLayout;
        cbJo = groupBox(QStringLiteral("cbJo"), page0);
        EditName = new QLineEdit(page0);
        EditName->setObjectName(QStringLiteral("EditName"));
        EditName->setMaxLength(nameMax);
        EditJumin = new QLineEdit(page0);
        EditJumin->setObjectName(QStringLiteral("EditJumin"));
        EditJumin->setMaxLength(juminMax);
        // This box takes digits only, whereas the member cells also accept hyphens.
        EditJumin->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditJumin));
        EditJumin->setInputMethodHints(Qt::ImhDigitsOnly);
        chkForien = new QCheckBox(QStringLiteral("외국인번호"), page0);
        chkForien->setObjectName(QStringLiteral("chkForien"));
        EditSchoolName = new QLineEdit(page0);
        EditSchoolName->setObjectName(QStringLiteral("EditSchoolName"));
        EditSchoolName->setMaxLength(inputSize("APPLIED_ATHLETE2_INS", "SCHOOL_NAME"));

        // An extra widget, such as a red note, sits to the right of the field on the same form
        // row.
        auto addRow = [&](const QString &label, QWidget *field, QWidget *extra = nullptr) {
            auto *l = new QLabel(label, page0);
            l->setBuddy(field);
            if (!extra) {
                form->addRow(l, field);
                return;
            }
            auto *row = new QHBoxLayout;
            row->addWidget(field, 1);
            row->addWidget(extra);
            form->addRow(l, row);
        };
        addRow(QStringLiteral("조별"), cbJo);
        addRow(QStringLiteral("선수명"), EditName);
        addRow(QStringLiteral("주민번호"), EditJumin,
               redNote(QStringLiteral("(\"-\"없이 숫자만 입력)"), page0));
        form->addRow(QString(), chkForien);
        addRow(QStringLiteral("소속학교명"), EditSchoolName,
               redNote(QStringLiteral("(학교로 등록시)"), page0));

        btnSave = new QPushButton(QStringLiteral("저장"), page0);
        btnSave->setObjectName(QStringLiteral("btnSave"));
        btnSave->setDefault(true);
        btnCancel = new QPushButton(QStringLiteral("취소"), page0);
        btnCancel->setObjectName(QStringLiteral("btnCancel"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(btnSave);
        buttons->addWidget(btnCancel);

        auto *v = new QVBoxLayout(page0);
        v->addLayout(form);
        v->addStretch();
        v->addLayout(buttons);
        SlotGuard::connect(btnSave, &QPushButton::clicked, this, &TfmAthletePumEdit::btnSaveClick);
        connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    cxPageControl1->addWidget(page0);

    // Page 1: a team and up to ten members.
    auto *page1 = new QWidget(cxPageControl1);
    page1->setObjectName(QStringLiteral("cxTabSheet2"));
    {
        auto *form = new QFormLayout;
        cbJo2 = groupBox(QStringLiteral("cbJo2"), page1);
        edtTeamNo = new QSpinBox(page1);
        edtTeamNo->setObjectName(QStringLiteral("edtTeamNo"));
        edtTeamNo->setRange(0, 999); // the server keeps team numbers to 0..999
        edtTeamNo->setValue(1);
        edtTeamName = new QLineEdit(page1);
        edtTeamName->setObjectName(QStringLiteral("edtTeamName"));
        // The team name is the entry's A_NAME as well as each member's TEAM_NAME: the smaller size.
        edtTeamName->setMaxLength(std::min(nameMax, inputSize("APPLIED_TEAM_ATHLETE_INS", "TEAM_NAME")));
        const QString note = QStringLiteral("(동일 부/체급 팀 일경우 중복 안되도록)");
        auto addRow = [&](const QString &label, QWidget *field, QWidget *extra = nullptr) {
            auto *l = new QLabel(label, page1);
            l->setBuddy(field);
            if (!extra) {
                form->addRow(l, field);
                return;
            }
            auto *row = new QHBoxLayout;
            row->addWidget(field, 1);
            row->addWidget(extra);
            form->addRow(l, row);
        };
        addRow(QStringLiteral("조별"), cbJo2);
        addRow(QStringLiteral("팀No"), edtTeamNo, redNote(note, page1));
        addRow(QStringLiteral("팀명"), edtTeamName, redNote(note, page1));

        gridAthlete = new TMemberGrid(page1);
        gridAthlete->setObjectName(QStringLiteral("gridAthlete"));
        gridAthlete->setAccessibleName(QStringLiteral("팀 선수"));
        // Member cells take their limits from APPLIED_TEAM_ATHLETE_INS rather than from the
        // single-athlete procedure.
        gridAthlete->setMaxLengths(inputSize("APPLIED_TEAM_ATHLETE_INS", "A_NAME"),
                                   inputSize("APPLIED_TEAM_ATHLETE_INS", "A_JUMIN"));

        btnSave2 = new QPushButton(QStringLiteral("저장"), page1);
        btnSave2->setObjectName(QStringLiteral("btnSave2"));
        cxButton2 = new QPushButton(QStringLiteral("취소"), page1);
        cxButton2->setObjectName(QStringLiteral("cxButton2"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(btnSave2);
        buttons->addWidget(cxButton2);

        auto *v = new QVBoxLayout(page1);
        v->addLayout(form);
        v->addWidget(gridAthlete, 1);
        v->addLayout(buttons);
        SlotGuard::connect(btnSave2, &QPushButton::clicked, this, &TfmAthletePumEdit::btnSave2Click);
        connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    }
    cxPageControl1->addWidget(page1);
    cxPageControl1->setMinimumWidth(380);
}

int TfmAthletePumEdit::groupValue(const QComboBox *box)
{
    // Returns -1 when nothing is chosen; otherwise it returns the item's data, 0 or 1.
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

void TfmAthletePumEdit::setGroupValue(QComboBox *box, int value)
{
    // A value with no matching item gives index -1, which clears the choice.
    box->setCurrentIndex(box->findData(value));
}

QVariant TfmAthletePumEdit::categoryId() const
{
    // The category, its fee and the event are all read from whichever rows the grids focus at the
    // time of the call.
    return gridCategory->focusedValue(QStringLiteral("ID"));
}

double TfmAthletePumEdit::categoryPrice() const
{
    return gridCategory->focusedValue(QStringLiteral("UPRICE")).toDouble();
}

QVariant TfmAthletePumEdit::weightId() const
{
    return gridWeight->focusedValue(QStringLiteral("ID"));
}

int TfmAthletePumEdit::currentPage() const
{
    return cxPageControl1->currentIndex();
}

void TfmAthletePumEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_shown is set before anything loads and is never reset, so the load runs only once; it also
    // lets the focus handler run from then on.
    if (!m_shown) {
        m_shown = true;
        Busy::loadAfterShow(this, [this] { FormShow(); });
    }
}

void TfmAthletePumEdit::FormShow()
{
    data::StoredProc &kinds = DataModule1->proc(QStringLiteral("APPLIED_KIND_SEL"));
    kinds.setParam(QStringLiteral("C_ID"), CurCompetId);
    kinds.setParam(QStringLiteral("KIND"), 1);
    // Each category's events are read once while the editor is open.
    data::StoredProc &weights = DataModule1->proc(QStringLiteral("ATHLETE_WEIGHT_SEL"));
    weights.clearCache();
    // The focus moves while the categories arrive; their events are read once it has settled.
    m_settling = true;
    const auto shown = [this] {
        // Focuses the entry's own category, or the first row when that category is not listed.
        if (!gridCategory->locate(QStringLiteral("ID"), CATEGORY_ID))
            gridCategory->focusRow(0);
        // Settling has to end before the handler is called, or the handler would return without
        // loading anything.
        m_settling = false;
        // The focus handler loads the events of the focused category and shows its page.
        gridCategoryFocusedRecordChanged();
        // Runs after the handler's focusRow(0), so the entry's own event wins when it is listed.
        gridWeight->locate(QStringLiteral("ID"), WEIGHT_ID);
        // Members are blanked first, so any rows past those that are read stay empty.
        InitMemberRows();
        // In edit mode the members were already fetched together with the categories, so they are
        // copied without another read.
        if (IS_EDIT_MODE)
            FillTeamMembers(false);
    };
    data::PendingCall *call = nullptr;
    if (IS_EDIT_MODE) {
        // The entry's categories, its category's events and its team's members in one request.
        weights.setParam(QStringLiteral("CAT_ID"), CATEGORY_ID);
        // Sets the member query's parameters before the combined request sends it.
        setMemberParams();
        call =
            data::StoredProc::requeryTogetherAsync({&kinds, &weights, APPLIED_TEAM_ATHLETE_SEL}, this, shown);
    } else {
        // When adding, only the categories are read; the events load when the handler runs.
        call = kinds.requeryAsync(this, shown);
    }
    // On failure, settling is ended as well, before the error is passed to the handler from
    // Busy::closing.
    Busy::watch(this, call, Busy::loading(), [this, close = Busy::closing(this)](const data::DbError &e) {
        m_settling = false;
        close(e);
    });
}

void TfmAthletePumEdit::gridCategoryFocusedRecordChanged()
{
    // Ignored before the first show and while FormShow's load is still settling the focus.
    if (!m_shown || m_settling)
        return;
    data::StoredProc &weights = DataModule1->proc(QStringLiteral("ATHLETE_WEIGHT_SEL"));
    const QVariant id = categoryId();
    // With no focused category, the events are requested for category 0.
    weights.setParam(QStringLiteral("CAT_ID"), id.isValid() ? id : QVariant(0));
    weights.requeryCached();
    // The first event is focused after each reload.
    gridWeight->focusRow(0);
    showPageOf(gridCategory->focusedValue(QStringLiteral("K_GROUP")).toInt());
}

void TfmAthletePumEdit::showPageOf(int kGroup)
{
    // Only team categories (1) have a page of their own; any other kind is entered as one athlete.
    cxPageControl1->setCurrentIndex(kGroup == 1 ? 1 : 0);
}

void TfmAthletePumEdit::InitMemberRows()
{
    // Repaints are held off while every row is reset.
    gridAthlete->setUpdatesEnabled(false);
    for (int r = 0; r < TMemberGrid::kRows; ++r)
        gridAthlete->setMember(r, QString(), QString());
    gridAthlete->setUpdatesEnabled(true);
}

void TfmAthletePumEdit::setMemberParams()
{
    APPLIED_TEAM_ATHLETE_SEL->setParam(QStringLiteral("T_JONGMOK"), 1);
    APPLIED_TEAM_ATHLETE_SEL->setParam(QStringLiteral("T_A_GUID"), ATHLETE_GUID);
}

void TfmAthletePumEdit::FillTeamMembers(bool read)
{
    // When read is true, the members are fetched again here before they are copied.
    if (read) {
        setMemberParams();
        APPLIED_TEAM_ATHLETE_SEL->requery();
    }
    gridAthlete->setUpdatesEnabled(false);
    // At most kRows records are copied; any extra records are dropped, and rows past n keep their
    // current text.
    const int n = std::min(APPLIED_TEAM_ATHLETE_SEL->recordCount(), int(TMemberGrid::kRows));
    for (int r = 0; r < n; ++r) {
        gridAthlete->setMember(r, APPLIED_TEAM_ATHLETE_SEL->value(r, QStringLiteral("A_NAME")).toString(),
                               APPLIED_TEAM_ATHLETE_SEL->value(r, QStringLiteral("A_JUMIN")).toString());
    }
    gridAthlete->setUpdatesEnabled(true);
}

void TfmAthletePumEdit::btnSaveClick()
{
    // The checks run in this order and stop at the first failure, which refuses on that field and
    // returns without closing; return void(...) returns right after the call.
    if (groupValue(cbJo) < 0)
        return void(MessageService::refuse(cbJo, QStringLiteral("출전조(A/B)를 선택하세요.")));
    if (EditName->text().isEmpty())
        return void(MessageService::refuse(EditName, QStringLiteral("선수명을 입력하세요.")));
    if (HasForbiddenChars(EditName->text()))
        return void(MessageService::refuse(EditName, ForbiddenCharsMessage(QStringLiteral("선수명"))));
    if (HasForbiddenChars(EditSchoolName->text()))
        return void(MessageService::refuse(EditSchoolName, ForbiddenCharsMessage(QStringLiteral("학교명"))));
    // A foreign number is checked only by IsAcceptedJumin. A resident number must be 13 characters
    // long after trimming and must then pass IsValidJumin.
    if (chkForien->isChecked()) {
        if (!IsAcceptedJumin(EditJumin->text(), true))
            return void(MessageService::refuse(
                EditJumin, QStringLiteral("외국인은 외국인등록번호 13자리를 입력하세요.")));
    } else {
        if (EditJumin->text().trimmed().length() != 13)
            return void(MessageService::refuse(
                EditJumin, QStringLiteral("주민번호가 잘못 되었습니다. 다시 확인하세요.")));
        if (!IsValidJumin(EditJumin->text()))
            return void(
                MessageService::refuse(EditJumin, QStringLiteral("잘못된 주민번호 입니다. 확인하세요.")));
    }
    // ResultOk marks a save from the single-athlete page; the team page closes with ResultYes.
    done(ResultOk);
}

void TfmAthletePumEdit::btnSave2Click()
{
    if (groupValue(cbJo2) < 0)
        return void(MessageService::refuse(cbJo2, QStringLiteral("출전조(A/B)를 선택하세요.")));
    if (edtTeamName->text().isEmpty())
        return void(MessageService::refuse(edtTeamName, QStringLiteral("팀명을 입력하세요.")));
    if (HasForbiddenChars(edtTeamName->text()))
        return void(MessageService::refuse(edtTeamName, ForbiddenCharsMessage(QStringLiteral("팀명"))));
    // The school box sits on the athlete page but is checked for teams as well.
    if (HasForbiddenChars(EditSchoolName->text()))
        return void(MessageService::refuse(EditSchoolName, ForbiddenCharsMessage(QStringLiteral("학교명"))));
    // Any open cell editor is committed first, so text still being typed is counted.
    gridAthlete->commitEditing();
    // Each member is checked here by the server's own rule, while the typed team is still open.
    for (int r = 0; r < TMemberGrid::kRows; ++r) {
        const QString name = gridAthlete->memberName(r);
        const QString jumin = gridAthlete->memberJumin(r);
        // A row without a name or a number is not a member (the list stores complete rows only).
        if (name.isEmpty() || jumin.isEmpty())
            continue;
        // Messages number the members from 1, as the No column does.
        if (HasForbiddenChars(name))
            return void(refuseMember(r, TMemberGrid::kNameColumn,
                                     ForbiddenCharsMessage(QStringLiteral("%1번 팀원의 이름").arg(r + 1))));
        // Members are checked only with IsAcceptedJumin(…, true), not with the 13-character and
        // IsValidJumin checks used for a single athlete.
        if (!IsAcceptedJumin(jumin, true))
            return void(refuseMember(
                r, TMemberGrid::kJuminColumn,
                QStringLiteral("%1번 팀원의 주민번호가 올바르지 않습니다. 다시 확인하세요.").arg(r + 1)));
    }
    done(ResultYes);
}

bool TfmAthletePumEdit::refuseMember(int row, int column, const QString &message)
{
    // The offending cell is made current before the message, so the user lands on it.
    gridAthlete->setCurrentCell(row, column);
    return MessageService::refuse(gridAthlete, message);
}

void TfmAthletePumEdit::focusRefusedField(const QString &message)
{
    // Messages about members put the cursor in row 0: in the number column when the text mentions
    // 주민번호, otherwise in the name column. The member's row is not taken from the text.
    if (message.contains(QStringLiteral("팀원"))) {
        gridAthlete->setCurrentCell(0, message.contains(QStringLiteral("주민번호"))
                                           ? TMemberGrid::kJuminColumn
                                           : TMemberGrid::kNameColumn);
        gridAthlete->setFocus(Qt::OtherFocusReason);
        return;
    }
    // All other messages are passed to MessageService::focusNamed along with keyword and widget
    // pairs.
    MessageService::focusNamed(message, {{QStringLiteral("팀명"), edtTeamName},
                                         {QStringLiteral("주민번호"), EditJumin},
                                         {QStringLiteral("선수명"), EditName},
                                         {QStringLiteral("학교명"), EditSchoolName},
                                         {QStringLiteral("종목"), gridWeight},
                                         {QStringLiteral("출전"), gridCategory}});
}
