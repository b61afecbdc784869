/*
 * Manages competitions and, under the selected competition, its entry categories and their weight
 * classes, in three grids that drive one another. Moving in the competition grid fills the form
 * and reloads the categories. Moving in the category grid reloads the weight classes. The save and
 * delete actions go through the catalogue procedures and then refresh and relocate the affected
 * list. m_editedId holds the competition shown in the form, and 0 means a new one not yet saved.
 */
#include "desk/UfmDeskCompetitions.h"

#include "desk/UfmDeskKindEdit.h"
#include "desk/UfmDeskWeightEdit.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"
#include "widgets/SlotGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A push button with an object name, so it can be found by name.
QPushButton *button(const char *name, const char *text, QWidget *parent)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

QLineEdit *edit(const char *name, int maxLength, const char *accessible, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setMaxLength(maxLength);
    e->setAccessibleName(QString::fromUtf8(accessible));
    return e;
}

// An empty or blank field is sent as null rather than an empty string.
QVariant textOrNull(const QLineEdit *e)
{
    const QString t = e->text().trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

} // namespace

TfmDeskCompetitions::TfmDeskCompetitions(data::Connection *connection, QWidget *parent)
    : TDeskWindow(connection, parent)
{
    setObjectName(QStringLiteral("fmDeskCompetitions"));
    setWindowTitle(QStringLiteral("대회 관리"));
    DESK_COMPET_SEL = proc("DESK_COMPET_SEL");
    DESK_COMPET_SAVE = proc("DESK_COMPET_SAVE");
    DESK_KIND_SEL = proc("DESK_KIND_SEL");
    DESK_KIND_SAVE = proc("DESK_KIND_SAVE");
    DESK_KIND_DEL = proc("DESK_KIND_DEL");
    DESK_WEIGHT_SEL = proc("DESK_WEIGHT_SEL");
    DESK_WEIGHT_SAVE = proc("DESK_WEIGHT_SAVE");
    DESK_WEIGHT_DEL = proc("DESK_WEIGHT_DEL");

    // Competitions.
    auto *grpCompet = new QGroupBox(QStringLiteral("대회리스트"), this);
    gridCompet = new ResultGrid(grpCompet);
    gridCompet->setObjectName(QStringLiteral("gridCompet"));
    gridCompet->setAccessibleName(QStringLiteral("대회리스트"));
    // The hidden ID column is what focusedValue("ID") and locate work with.
    gridCompet->setup(
        source(DESK_COMPET_SEL),
        {
            {.name = QStringLiteral("gridCompetC_NAME"),
             .caption = QStringLiteral("대회명"),
             .field = QStringLiteral("C_NAME"),
             .width = 220},
            {.name = QStringLiteral("gridCompetS_DATE"),
             .caption = QStringLiteral("대회시작"),
             .field = QStringLiteral("S_DATE"),
             .width = 90},
            {.name = QStringLiteral("gridCompetE_DATE"),
             .caption = QStringLiteral("대회종료"),
             .field = QStringLiteral("E_DATE"),
             .width = 90},
            {.name = QStringLiteral("gridCompetIS_ACTIVE"),
             .caption = QStringLiteral("상태"),
             .field = QStringLiteral("IS_ACTIVE"),
             .display = GridDisplay::ValueText,
             .width = 50,
             .texts = competStatusTexts()},
            {.name = QStringLiteral("gridCompetSHOW_LIST"),
             .caption = QStringLiteral("공개"),
             .field = QStringLiteral("SHOW_LIST"),
             .display = GridDisplay::ValueText,
             .width = 60,
             .texts = {{0, QStringLiteral("비공개")}, {1, QStringLiteral("공개")}}},
            {.name = QStringLiteral("gridCompetENTRIES"),
             .caption = QStringLiteral("접수"),
             .field = QStringLiteral("ENTRIES"),
             .width = 50,
             .align = Qt::AlignRight | Qt::AlignVCenter},
            {.name = QStringLiteral("gridCompetID"), .field = QStringLiteral("ID"), .visible = false},
        });
    (new QVBoxLayout(grpCompet))->addWidget(gridCompet);

    auto *grpForm = new QGroupBox(QStringLiteral("대회정보"), grpCompet);
    edtName = edit("edtName", 50, "대회명", grpForm);
    edtStart = edit("edtStart", 10, "대회시작", grpForm);
    edtEnd = edit("edtEnd", 10, "대회종료", grpForm);
    edtPlace = edit("edtPlace", 50, "대회장소", grpForm);
    edtRegStart = edit("edtRegStart", 10, "접수시작", grpForm);
    edtRegEnd = edit("edtRegEnd", 10, "접수마감", grpForm);
    for (QLineEdit *e : {edtStart, edtEnd, edtRegStart, edtRegEnd})
        e->setPlaceholderText(QStringLiteral("2026-09-12"));
    cbStatus = new QComboBox(grpForm);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    // The combo lists the status map in key order, and each item keeps its key as data for
    // findData and for the save.
    const QMap<int, QString> statuses = competStatusTexts();
    for (auto it = statuses.begin(); it != statuses.end(); ++it)
        cbStatus->addItem(it.value(), it.key());
    chkShow = new QCheckBox(QStringLiteral("클럽에 대회를 보여줍니다"), grpForm);
    chkShow->setObjectName(QStringLiteral("chkShow"));
    btnNew = button("btnNew", "새 대회", grpForm);
    btnSave = button("btnSave", "저장", grpForm);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("대회명"), edtName);
    form->addRow(QStringLiteral("대회시작"), edtStart);
    form->addRow(QStringLiteral("대회종료"), edtEnd);
    form->addRow(QStringLiteral("대회장소"), edtPlace);
    form->addRow(QStringLiteral("접수시작"), edtRegStart);
    form->addRow(QStringLiteral("접수마감"), edtRegEnd);
    form->addRow(QStringLiteral("상태"), cbStatus);
    form->addRow(QString(), chkShow);
    auto *formButtons = new QHBoxLayout;
    formButtons->addStretch();
    formButtons->addWidget(btnNew);
    formButtons->addWidget(btnSave);
    auto *formLayout = new QVBoxLayout(grpForm);
    formLayout->addLayout(form);
    formLayout->addLayout(formButtons);
    grpCompet->layout()->addWidget(grpForm);

    // Categories and their weight classes.
    auto *grpKind = new QGroupBox(QStringLiteral("출전구분 및 참가비"), this);
    gridKind = new ResultGrid(grpKind);
    gridKind->setObjectName(QStringLiteral("gridKind"));
    gridKind->setAccessibleName(QStringLiteral("출전구분"));
    gridKind->setup(
        source(DESK_KIND_SEL),
        {
            {.name = QStringLiteral("gridKindK_KIND"),
             .caption = QStringLiteral("종목"),
             .field = QStringLiteral("K_KIND"),
             .display = GridDisplay::ValueText,
             .width = 60,
             .texts = {{0, QStringLiteral("겨루기")}, {1, QStringLiteral("품새")}}},
            {.name = QStringLiteral("gridKindK_NAME"),
             .caption = QStringLiteral("출전구분"),
             .field = QStringLiteral("K_NAME"),
             .width = 120},
            {.name = QStringLiteral("gridKindK_GROUP"),
             .caption = QStringLiteral("개인/단체"),
             .field = QStringLiteral("K_GROUP"),
             .display = GridDisplay::ValueText,
             .width = 70,
             .texts = {{0, QStringLiteral("개인")}, {1, QStringLiteral("단체")}}},
            {.name = QStringLiteral("gridKindUPRICE"),
             .caption = QStringLiteral("참가비"),
             .field = QStringLiteral("UPRICE"),
             .display = GridDisplay::Number,
             .width = 80,
             .align = Qt::AlignRight | Qt::AlignVCenter,
             .format = QStringLiteral("#,0")},
            {.name = QStringLiteral("gridKindENTRIES"),
             .caption = QStringLiteral("접수"),
             .field = QStringLiteral("ENTRIES"),
             .width = 50,
             .align = Qt::AlignRight | Qt::AlignVCenter},
            {.name = QStringLiteral("gridKindID"), .field = QStringLiteral("ID"), .visible = false},
        });
    btnKindAdd = button("btnKindAdd", "추가", grpKind);
    btnKindEdit = button("btnKindEdit", "수정", grpKind);
    btnKindDel = button("btnKindDel", "삭제", grpKind);
    auto *kindButtons = new QHBoxLayout;
    kindButtons->addWidget(btnKindAdd);
    kindButtons->addWidget(btnKindEdit);
    kindButtons->addWidget(btnKindDel);
    kindButtons->addStretch();
    auto *kindLayout = new QVBoxLayout(grpKind);
    kindLayout->addLayout(kindButtons);
    kindLayout->addWidget(gridKind, 1);

    auto *grpWeight = new QGroupBox(QStringLiteral("체급(품새 종목 및 부별)"), this);
    gridWeight = new ResultGrid(grpWeight);
    gridWeight->setObjectName(QStringLiteral("gridWeight"));
    gridWeight->setAccessibleName(QStringLiteral("체급"));
    gridWeight->setup(
        source(DESK_WEIGHT_SEL),
        {
            {.name = QStringLiteral("gridWeightW_NAME"),
             .caption = QStringLiteral("체급(종목)"),
             .field = QStringLiteral("W_NAME"),
             .width = 100},
            {.name = QStringLiteral("gridWeightW_DESC"),
             .caption = QStringLiteral("설명"),
             .field = QStringLiteral("W_DESC"),
             .width = 120},
            {.name = QStringLiteral("gridWeightENTRIES"),
             .caption = QStringLiteral("접수"),
             .field = QStringLiteral("ENTRIES"),
             .width = 50,
             .align = Qt::AlignRight | Qt::AlignVCenter},
            {.name = QStringLiteral("gridWeightID"), .field = QStringLiteral("ID"), .visible = false},
        });
    btnWeightAdd = button("btnWeightAdd", "추가", grpWeight);
    btnWeightEdit = button("btnWeightEdit", "수정", grpWeight);
    btnWeightDel = button("btnWeightDel", "삭제", grpWeight);
    auto *weightButtons = new QHBoxLayout;
    weightButtons->addWidget(btnWeightAdd);
    weightButtons->addWidget(btnWeightEdit);
    weightButtons->addWidget(btnWeightDel);
    weightButtons->addStretch();
    auto *weightLayout = new QVBoxLayout(grpWeight);
    weightLayout->addLayout(weightButtons);
    weightLayout->addWidget(gridWeight, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(grpKind, 3);
    right->addWidget(grpWeight, 2);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(grpCompet, 1);
    layout->addLayout(right, 1);

    // Each grid's focus change feeds the next level: competition to categories, categories to
    // weights.
    SlotGuard::connect(gridCompet, &ResultGrid::focusedRowChanged, this,
                       &TfmDeskCompetitions::gridCompetFocusedRecordChanged);
    SlotGuard::connect(gridKind, &ResultGrid::focusedRowChanged, this,
                       &TfmDeskCompetitions::gridKindFocusedRecordChanged);
    SlotGuard::connect(btnNew, &QPushButton::clicked, this, &TfmDeskCompetitions::btnNewClick);
    SlotGuard::connect(btnSave, &QPushButton::clicked, this, &TfmDeskCompetitions::btnSaveClick);
    SlotGuard::connect(btnKindAdd, &QPushButton::clicked, this, &TfmDeskCompetitions::btnKindAddClick);
    SlotGuard::connect(btnKindEdit, &QPushButton::clicked, this, &TfmDeskCompetitions::btnKindEditClick);
    SlotGuard::connect(btnKindDel, &QPushButton::clicked, this, &TfmDeskCompetitions::btnKindDelClick);
    SlotGuard::connect(btnWeightAdd, &QPushButton::clicked, this, &TfmDeskCompetitions::btnWeightAddClick);
    SlotGuard::connect(btnWeightEdit, &QPushButton::clicked, this, &TfmDeskCompetitions::btnWeightEditClick);
    SlotGuard::connect(btnWeightDel, &QPushButton::clicked, this, &TfmDeskCompetitions::btnWeightDelClick);
}

void TfmDeskCompetitions::FormShow()
{
    // After the reload, the form follows whatever row is focused, or switches to a new competition
    // when the list is empty.
    Requery(*DESK_COMPET_SEL);
    gridCompetFocusedRecordChanged();
}

void TfmDeskCompetitions::gridCompetFocusedRecordChanged()
{
    // With no competitions the form switches to a new one, so m_editedId becomes 0.
    if (gridCompet->rowCount() == 0) {
        btnNewClick();
        return;
    }
    auto value = [this](const char *field) { return gridCompet->focusedValue(QString::fromUtf8(field)); };
    m_editedId = value("ID").toInt();
    edtName->setText(value("C_NAME").toString());
    edtStart->setText(value("S_DATE").toString());
    edtEnd->setText(value("E_DATE").toString());
    edtPlace->setText(value("C_PLACE").toString());
    edtRegStart->setText(value("REG_SDATE").toString());
    edtRegEnd->setText(value("REG_EDATE").toString());
    // An unknown status gives findData -1, and the first item is chosen instead.
    cbStatus->setCurrentIndex(std::max(0, cbStatus->findData(value("IS_ACTIVE").toInt())));
    chkShow->setChecked(value("SHOW_LIST").toInt() != 0);
    loadKinds();
}

// With m_editedId 0 the categories are asked for competition 0 and the category buttons are
// disabled. The weights follow through gridKindFocusedRecordChanged.
void TfmDeskCompetitions::loadKinds()
{
    DESK_KIND_SEL->setParam(QStringLiteral("C_ID"), m_editedId);
    Requery(*DESK_KIND_SEL);
    gridKindFocusedRecordChanged();
    for (QPushButton *b : {btnKindAdd, btnKindEdit, btnKindDel})
        b->setEnabled(m_editedId > 0);
}

void TfmDeskCompetitions::gridKindFocusedRecordChanged()
{
    // No categories gives category 0, which disables the weight buttons.
    const int category = gridKind->rowCount() > 0 ? gridKind->focusedValue(QStringLiteral("ID")).toInt() : 0;
    DESK_WEIGHT_SEL->setParam(QStringLiteral("CATEGORY_ID"), category);
    Requery(*DESK_WEIGHT_SEL);
    for (QPushButton *b : {btnWeightAdd, btnWeightEdit, btnWeightDel})
        b->setEnabled(category > 0);
}

void TfmDeskCompetitions::btnNewClick()
{
    // ID 0 is sent with the save and marks an insert.
    m_editedId = 0;
    for (QLineEdit *e : {edtName, edtStart, edtEnd, edtPlace, edtRegStart, edtRegEnd})
        e->clear();
    // A new competition starts with the status whose key is 0 and is shown to clubs.
    cbStatus->setCurrentIndex(std::max(0, cbStatus->findData(0)));
    chkShow->setChecked(true);
    loadKinds();
    edtName->setFocus();
}

bool TfmDeskCompetitions::validDate(QLineEdit *e, const QString &what)
{
    const QString t = e->text().trimmed();
    // Only the stored form itself: the ISO reader also takes "2026/10/31" or "2026.10.31", which
    // would be stored as typed and sort apart from the other dates.
    if (t.isEmpty() || QDate::fromString(t, Qt::ISODate).toString(Qt::ISODate) == t)
        return true;
    return MessageService::refuse(
        e, QStringLiteral("%1은(는) 2026-09-12 처럼 연-월-일로 입력하세요.").arg(what));
}

void TfmDeskCompetitions::btnSaveClick()
{
    if (edtName->text().trimmed().isEmpty()) {
        MessageService::refuse(edtName, QStringLiteral("대회명을 입력하세요."));
        return;
    }
    // The first bad date gets the refusal and its focus; the dates after it are not checked.
    if (!validDate(edtStart, QStringLiteral("대회시작")) || !validDate(edtEnd, QStringLiteral("대회종료")) ||
        !validDate(edtRegStart, QStringLiteral("접수시작")) ||
        !validDate(edtRegEnd, QStringLiteral("접수마감")))
        return;
    DESK_COMPET_SAVE->setParam(QStringLiteral("ID"), m_editedId);
    DESK_COMPET_SAVE->setParam(QStringLiteral("C_NAME"), edtName->text().trimmed());
    DESK_COMPET_SAVE->setParam(QStringLiteral("S_DATE"), textOrNull(edtStart));
    DESK_COMPET_SAVE->setParam(QStringLiteral("E_DATE"), textOrNull(edtEnd));
    DESK_COMPET_SAVE->setParam(QStringLiteral("C_PLACE"), textOrNull(edtPlace));
    DESK_COMPET_SAVE->setParam(QStringLiteral("REG_SDATE"), textOrNull(edtRegStart));
    DESK_COMPET_SAVE->setParam(QStringLiteral("REG_EDATE"), textOrNull(edtRegEnd));
    DESK_COMPET_SAVE->setParam(QStringLiteral("IS_ACTIVE"), cbStatus->currentData().toInt());
    DESK_COMPET_SAVE->setParam(QStringLiteral("SHOW_LIST"), chkShow->isChecked() ? 1 : 0);
    // refresh() runs the save as a select, and its NEW_ID column gives the saved competition's ID,
    // for an insert as well as for an update.
    DESK_COMPET_SAVE->refresh();
    const int id = DESK_COMPET_SAVE->fieldInt(QStringLiteral("NEW_ID"));
    // The list is reloaded and the saved row focused, then the form is filled again from that row.
    DESK_COMPET_SEL->refresh();
    gridCompet->locate(QStringLiteral("ID"), id);
    gridCompetFocusedRecordChanged();
}

void TfmDeskCompetitions::editKind(bool add)
{
    // A category needs a saved competition, and editing needs a focused category.
    if (m_editedId == 0 || (!add && gridKind->rowCount() == 0))
        return;
    TfmDeskKindEdit::Kind current;
    if (!add)
        current = {gridKind->focusedValue(QStringLiteral("K_NAME")).toString(),
                   gridKind->focusedValue(QStringLiteral("K_KIND")).toInt(),
                   gridKind->focusedValue(QStringLiteral("K_GROUP")).toInt(),
                   int(qRound(gridKind->focusedValue(QStringLiteral("UPRICE")).toDouble()))};
    const int kindId = add ? 0 : gridKind->focusedValue(QStringLiteral("ID")).toInt();
    int id = 0;
    // Records whether a save was attempted. Cancelling before any attempt changes nothing and
    // skips the reload.
    bool tried = false;
    // The dialog stays open until the server has taken the values.
    TfmDeskKindEdit dlg(
        current,
        [this, kindId, &id, &tried](const TfmDeskKindEdit::Kind &k) {
            tried = true;
            DESK_KIND_SAVE->setParam(QStringLiteral("ID"), kindId);
            DESK_KIND_SAVE->setParam(QStringLiteral("C_ID"), m_editedId);
            DESK_KIND_SAVE->setParam(QStringLiteral("K_NAME"), k.name);
            DESK_KIND_SAVE->setParam(QStringLiteral("UPRICE"), double(k.price));
            DESK_KIND_SAVE->setParam(QStringLiteral("K_KIND"), k.kind);
            DESK_KIND_SAVE->setParam(QStringLiteral("K_GROUP"), k.group);
            return changeRow(
                [this, &id] {
                    DESK_KIND_SAVE->refresh();
                    id = DESK_KIND_SAVE->fieldInt(QStringLiteral("NEW_ID"));
                },
                *DESK_KIND_SEL);
        },
        this);
    // An accepted dialog refreshes the list and focuses the saved category by NEW_ID. A failed or
    // refused attempt still re-syncs the weights to whatever category is now focused.
    if (dlg.exec() == QDialog::Accepted) {
        DESK_KIND_SEL->refresh();
        gridKind->locate(QStringLiteral("ID"), id);
    } else if (!tried) {
        return;
    }
    gridKindFocusedRecordChanged();
}

void TfmDeskCompetitions::btnKindAddClick()
{
    editKind(true);
}

void TfmDeskCompetitions::btnKindEditClick()
{
    editKind(false);
}

void TfmDeskCompetitions::btnKindDelClick()
{
    // Nothing happens without a focused category or without the user's confirmation.
    if (gridKind->rowCount() == 0 || !MessageService::confirmDelete(this))
        return;
    DESK_KIND_DEL->setParam(QStringLiteral("ID"), gridKind->focusedValue(QStringLiteral("ID")));
    // On false, changeRow has already reloaded the list.
    if (changeRow([this] { DESK_KIND_DEL->execute(); }, *DESK_KIND_SEL))
        DESK_KIND_SEL->refresh();
    // The weights are re-synced to the category that now has the focus.
    gridKindFocusedRecordChanged();
}

void TfmDeskCompetitions::editWeight(bool add)
{
    // A weight class needs a focused category, and editing also needs a focused weight.
    if (gridKind->rowCount() == 0 || (!add && gridWeight->rowCount() == 0))
        return;
    TfmDeskWeightEdit::Weight current;
    if (!add)
        current = {gridWeight->focusedValue(QStringLiteral("W_NAME")).toString(),
                   gridWeight->focusedValue(QStringLiteral("W_DESC")).toString()};
    const int weightId = add ? 0 : gridWeight->focusedValue(QStringLiteral("ID")).toInt();
    // The category is captured when the dialog opens, so every attempt saves under that category.
    const QVariant category = gridKind->focusedValue(QStringLiteral("ID"));
    int id = 0;
    // The dialog stays open until the server has taken the values.
    TfmDeskWeightEdit dlg(
        current,
        [this, weightId, category, &id](const TfmDeskWeightEdit::Weight &w) {
            DESK_WEIGHT_SAVE->setParam(QStringLiteral("ID"), weightId);
            DESK_WEIGHT_SAVE->setParam(QStringLiteral("CATEGORY_ID"), category);
            DESK_WEIGHT_SAVE->setParam(QStringLiteral("W_NAME"), w.name);
            DESK_WEIGHT_SAVE->setParam(QStringLiteral("W_DESC"), w.description);
            return changeRow(
                [this, &id] {
                    DESK_WEIGHT_SAVE->refresh();
                    id = DESK_WEIGHT_SAVE->fieldInt(QStringLiteral("NEW_ID"));
                },
                *DESK_WEIGHT_SEL);
        },
        this);
    // Only an accepted dialog refreshes the list and focuses the saved weight class by NEW_ID.
    if (dlg.exec() == QDialog::Accepted) {
        DESK_WEIGHT_SEL->refresh();
        gridWeight->locate(QStringLiteral("ID"), id);
    }
}

void TfmDeskCompetitions::btnWeightAddClick()
{
    editWeight(true);
}

void TfmDeskCompetitions::btnWeightEditClick()
{
    editWeight(false);
}

void TfmDeskCompetitions::btnWeightDelClick()
{
    // Nothing happens without a focused weight class or without the user's confirmation.
    if (gridWeight->rowCount() == 0 || !MessageService::confirmDelete(this))
        return;
    DESK_WEIGHT_DEL->setParam(QStringLiteral("ID"), gridWeight->focusedValue(QStringLiteral("ID")));
    // The list is refreshed only after a successful delete; on false changeRow has already
    // reloaded it.
    if (changeRow([this] { DESK_WEIGHT_DEL->execute(); }, *DESK_WEIGHT_SEL))
        DESK_WEIGHT_SEL->refresh();
}
