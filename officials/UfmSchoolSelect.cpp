/*
 * Lets the user pick one row of the SCHOOL_MEMBER_SEL result, which is shown in a ResultGrid
 * through a ResultSetModel. The result is queried asynchronously once, on the first show the
 * program makes. A search never queries again; instead it installs a row filter on the grid, built
 * from a NamePattern. Choosing a row, by button or by double-clicking a valid cell, accepts only
 * while the grid has a focused row, and selectedId and selectedName then read ID and S_NAME from
 * that row.
 */
#include "officials/UfmSchoolSelect.h"

#include "data/ResultSetModel.h"
#include "data/StoredProc.h"
#include "widgets/BusyCover.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"
#include "widgets/ResultGridView.h"
#include "widgets/SlotGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfmSchoolSelect::TfmSchoolSelect(data::Connection *connection, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSchoolSelect"));
    setWindowTitle(QStringLiteral("학교선택"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(567, 500);

    SCHOOL_MEMBER_SEL = new data::StoredProc(connection, QStringLiteral("SCHOOL_MEMBER_SEL"), this);
    d_SCHOOL_MEMBER_SEL = new data::ResultSetModel(SCHOOL_MEMBER_SEL, this);

    auto *label = new QLabel(QStringLiteral("학교명"), this);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setMaxLength(30);
    label->setBuddy(edtSearch);
    edtSearch->setAccessibleName(QStringLiteral("학교명"));
    btnSearch = new QPushButton(QStringLiteral("검색"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    // Enter in the search box runs the search; the other buttons are not auto-default, so Enter
    // keeps going to 검색 even while one of them has focus.
    btnSearch->setDefault(true);
    btnSelect = new QPushButton(QStringLiteral("선택"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setAutoDefault(false);
    btnDel = new QPushButton(QStringLiteral("취소"), this);
    btnDel->setObjectName(QStringLiteral("btnDel"));
    btnDel->setAutoDefault(false);

    auto *bar = new QHBoxLayout;
    bar->addWidget(label);
    bar->addWidget(edtSearch, 1);
    bar->addWidget(btnSearch);
    bar->addWidget(btnSelect);
    bar->addWidget(btnDel);

    const QString g = QStringLiteral("gridSchool");
    GridColumn kind = gridColumn(g, "M_KIND", QStringLiteral("구분"), 70);
    kind.display = GridDisplay::ValueText;
    // Stored kind codes 0 to 3 are shown as these texts rather than as numbers.
    kind.texts = {{0, QStringLiteral("초등학교")},
                  {1, QStringLiteral("중학교")},
                  {2, QStringLiteral("고등학교")},
                  {3, QStringLiteral("대학교")}};
    kind.sortIndex = 0;
    GridColumn name = gridColumn(g, "S_NAME", QStringLiteral("학교명"), 150);
    name.sortIndex = 1;
    GridColumn id = hiddenColumn(g, "ID", QStringLiteral("No"));
    id.align = Qt::AlignCenter;
    QVector<GridColumn> columns = {
        id,
        hiddenColumn(g, "REG_DATE", QStringLiteral("등록일자")),
        kind,
        name,
        hiddenColumn(g, "JIGWI", QStringLiteral("직위")),
        hiddenColumn(g, "C_NAME", QStringLiteral("성명")),
        hiddenColumn(g, "C_BIRTH"),
        hiddenColumn(g, "C_TEL"),
        hiddenColumn(g, "C_EMAIL"),
        hiddenColumn(g, "POST_NO"),
        gridColumn(g, "S_AREA", QStringLiteral("지역명"), 70),
        gridColumn(g, "ADDR1", QStringLiteral("주소"), 200),
        hiddenColumn(g, "ADDR2", QStringLiteral("번지")),
        hiddenColumn(g, "S_SEX"),
    };
    for (GridColumn &c : columns)
        c.sortable = false;
    gridSchool = new ResultGrid(this);
    gridSchool->setObjectName(QStringLiteral("gridSchool"));
    gridSchool->setAccessibleName(QStringLiteral("학교 목록"));
    gridSchool->setup(d_SCHOOL_MEMBER_SEL, columns);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(gridSchool, 1);

    SlotGuard::connect(btnSearch, &QPushButton::clicked, this, &TfmSchoolSelect::btnSearchClick);
    SlotGuard::connect(btnSelect, &QPushButton::clicked, this, &TfmSchoolSelect::btnSelectClick);
    connect(btnDel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click goes through btnSelect, so it meets the same focused-row check as the button;
    // a double-click outside any cell gives an invalid index and does nothing.
    SlotGuard::connect(gridSchool->view(), &QAbstractItemView::doubleClicked, this,
                       [this](const QModelIndex &index) {
                           if (index.isValid())
                               btnSelect->click();
                       });
}

void TfmSchoolSelect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_loadPosted makes the list load once for the dialog's life, even if it is hidden and shown
    // again; a spontaneous show never starts the load.
    if (!event->spontaneous() && !m_loadPosted) {
        m_loadPosted = true;
        Busy::loadAfterShow(this, [this] { FormShow(); });
    }
}

void TfmSchoolSelect::FormShow()
{
    Busy::watch(this, SCHOOL_MEMBER_SEL->requeryAsync(this), Busy::loading(), Busy::closing(this));
}

namespace {

// A typed search, taken apart once: "%" any run of characters, "_" exactly one, anything else
// itself; a name matches when the pattern occurs anywhere in it. Thousands of names are checked
// per search, so no expression is built per name.
class NamePattern
{
public:
    // Splitting on % gives the literal parts in order, so "a%b_c" becomes "a" and "b_c". Empty
    // parts from a leading, trailing or doubled % are skipped when matching, so empty typed text
    // matches every name.
    explicit NamePattern(const QString &typed) : m_parts(typed.split(QLatin1Char('%'))) {}

    bool matches(const QString &name) const
    {
        // Each part is placed at its earliest fit after the end of the previous one; the earliest
        // fit leaves the most room for the later parts, so a match is never missed. Example: name
        // "abcab", typed "b%a": "b" fits at 1, from becomes 2, and "a" fits at 3, so the name
        // matches. Characters are compared exactly, so case matters.
        qsizetype from = 0;
        for (const QString &part : m_parts) {
            if (part.isEmpty())
                continue;
            const qsizetype at = find(name, part, from);
            if (at < 0)
                return false;
            from = at + part.size();
        }
        return true;
    }

private:
    // The first place from `from` on where part fits, "_" fitting any one character.
    static qsizetype find(const QString &name, const QString &part, qsizetype from)
    {
        // The loop stops once the part no longer fits in the rest of the name, so a part longer
        // than that fails at once.
        for (qsizetype i = from; i + part.size() <= name.size(); ++i) {
            qsizetype j = 0;
            while (j < part.size() && (part.at(j) == u'_' || part.at(j) == name.at(i + j)))
                ++j;
            if (j == part.size())
                return i;
        }
        return -1;
    }

    QStringList m_parts;
};

} // namespace

bool TfmSchoolSelect::nameMatches(const QString &name, const QString &typed)
{
    return NamePattern(typed).matches(name);
}

void TfmSchoolSelect::btnSearchClick()
{
    // The list was fetched once; the search narrows what the grid shows without asking again.
    const NamePattern pattern(edtSearch->text());
    // The pattern is captured by value. Rows whose S_NAME is missing or null are hidden for every
    // search, even an empty one.
    gridSchool->setRowFilter([pattern](const ResultGridModel &model, int sourceRow) {
        const QVariant name = model.sourceValue(sourceRow, QStringLiteral("S_NAME"));
        return name.isValid() && !name.isNull() && pattern.matches(name.toString());
    });
}

int TfmSchoolSelect::visibleRowCount() const
{
    return gridSchool->rowCount();
}

void TfmSchoolSelect::btnSelectClick()
{
    // When no row is focused, for example after a search that left no rows, the dialog stays open
    // and shows a message.
    const int row = gridSchool->focusedRow();
    if (row < 0) {
        MessageService::show(this, QStringLiteral("선택할 학교가 없습니다."));
        return;
    }
    accept();
}

int TfmSchoolSelect::selectedId() const
{
    // A value that cannot be read as a number gives 0.
    return gridSchool->focusedValue(QStringLiteral("ID")).toInt();
}

QString TfmSchoolSelect::selectedName() const
{
    return gridSchool->focusedValue(QStringLiteral("S_NAME")).toString();
}
