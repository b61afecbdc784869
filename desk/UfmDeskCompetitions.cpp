#include "desk/UfmDeskCompetitions.h"

#include "desk/UfmDeskKindEdit.h"
#include "desk/UfmDeskWeightEdit.h"
#include "widgets/MessageService.h"
#include "widgets/ResultGrid.h"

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

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

QPushButton *button(const char *name, const char *text, QWidget *parent)
{
    auto *b = new QPushButton(S(text), parent);
    b->setObjectName(S(name));
    return b;
}

QLineEdit *edit(const char *name, int maxLength, const char *accessible, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(S(name));
    e->setMaxLength(maxLength);
    e->setAccessibleName(S(accessible));
    return e;
}

QVariant textOrNull(const QLineEdit *e)
{
    const QString t = e->text().trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

} // namespace

TfmDeskCompetitions::TfmDeskCompetitions(data::Connection *connection, QWidget *parent)
    : TDeskWindow(connection, parent)
{
    setObjectName(S("fmDeskCompetitions"));
    setWindowTitle(S("대회 관리"));
    DESK_COMPET_SEL = proc("DESK_COMPET_SEL");
    DESK_COMPET_SAVE = proc("DESK_COMPET_SAVE");
    DESK_KIND_SEL = proc("DESK_KIND_SEL");
    DESK_KIND_SAVE = proc("DESK_KIND_SAVE");
    DESK_KIND_DEL = proc("DESK_KIND_DEL");
    DESK_WEIGHT_SEL = proc("DESK_WEIGHT_SEL");
    DESK_WEIGHT_SAVE = proc("DESK_WEIGHT_SAVE");
    DESK_WEIGHT_DEL = proc("DESK_WEIGHT_DEL");

    // Competitions.
    auto *grpCompet = new QGroupBox(S("대회리스트"), this);
    gridCompet = new ResultGrid(grpCompet);
    gridCompet->setObjectName(S("gridCompet"));
    gridCompet->setAccessibleName(S("대회리스트"));
    gridCompet->setup(
        source(DESK_COMPET_SEL),
        {
            {.name = S("gridCompetC_NAME"), .caption = S("대회명"), .field = S("C_NAME"), .width = 220},
            {.name = S("gridCompetS_DATE"), .caption = S("대회시작"), .field = S("S_DATE"), .width = 90},
            {.name = S("gridCompetE_DATE"), .caption = S("대회종료"), .field = S("E_DATE"), .width = 90},
            {.name = S("gridCompetIS_ACTIVE"),
             .caption = S("상태"),
             .field = S("IS_ACTIVE"),
             .display = GridDisplay::ValueText,
             .width = 50,
             .texts = competStatusTexts()},
            {.name = S("gridCompetSHOW_LIST"),
             .caption = S("공개"),
             .field = S("SHOW_LIST"),
             .display = GridDisplay::ValueText,
             .width = 60,
             .texts = {{0, S("비공개")}, {1, S("공개")}}},
            {.name = S("gridCompetENTRIES"),
             .caption = S("접수"),
             .field = S("ENTRIES"),
             .width = 50,
             .align = Qt::AlignRight | Qt::AlignVCenter},
            {.name = S("gridCompetID"), .field = S("ID"), .visible = false},
        });
    (new QVBoxLayout(grpCompet))->addWidget(gridCompet);

    auto *grpForm = new QGroupBox(S("대회정보"), grpCompet);
    edtName = edit("edtName", 50, "대회명", grpForm);
    edtStart = edit("edtStart", 10, "대회시작", grpForm);
    edtEnd = edit("edtEnd", 10, "대회종료", grpForm);
    edtPlace = edit("edtPlace", 50, "대회장소", grpForm);
    edtRegStart = edit("edtRegStart", 10, "접수시작", grpForm);
    edtRegEnd = edit("edtRegEnd", 10, "접수마감", grpForm);
    for (QLineEdit *e : {edtStart, edtEnd, edtRegStart, edtRegEnd})
        e->setPlaceholderText(S("2026-09-12"));
    cbStatus = new QComboBox(grpForm);
    cbStatus->setObjectName(S("cbStatus"));
    const QMap<int, QString> statuses = competStatusTexts();
    for (auto it = statuses.begin(); it != statuses.end(); ++it)
        cbStatus->addItem(it.value(), it.key());
    chkShow = new QCheckBox(S("클럽에 대회를 보여줍니다"), grpForm);
    chkShow->setObjectName(S("chkShow"));
    btnNew = button("btnNew", "새 대회", grpForm);
    btnSave = button("btnSave", "저장", grpForm);
    auto *form = new QFormLayout;
    form->addRow(S("대회명"), edtName);
    form->addRow(S("대회시작"), edtStart);
    form->addRow(S("대회종료"), edtEnd);
    form->addRow(S("대회장소"), edtPlace);
    form->addRow(S("접수시작"), edtRegStart);
    form->addRow(S("접수마감"), edtRegEnd);
    form->addRow(S("상태"), cbStatus);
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
    auto *grpKind = new QGroupBox(S("출전구분 및 참가비"), this);
    gridKind = new ResultGrid(grpKind);
    gridKind->setObjectName(S("gridKind"));
    gridKind->setAccessibleName(S("출전구분"));
    gridKind->setup(
        source(DESK_KIND_SEL),
        {
            {.name = S("gridKindK_KIND"),
             .caption = S("종목"),
             .field = S("K_KIND"),
             .display = GridDisplay::ValueText,
             .width = 60,
             .texts = {{0, S("겨루기")}, {1, S("품새")}}},
            {.name = S("gridKindK_NAME"), .caption = S("출전구분"), .field = S("K_NAME"), .width = 120},
            {.name = S("gridKindK_GROUP"),
             .caption = S("개인/단체"),
             .field = S("K_GROUP"),
             .display = GridDisplay::ValueText,
             .width = 70,
             .texts = {{0, S("개인")}, {1, S("단체")}}},
            {.name = S("gridKindUPRICE"),
             .caption = S("참가비"),
             .field = S("UPRICE"),
             .display = GridDisplay::Number,
             .width = 80,
             .align = Qt::AlignRight | Qt::AlignVCenter,
             .format = S("#,0")},
            {.name = S("gridKindENTRIES"),
             .caption = S("접수"),
             .field = S("ENTRIES"),
             .width = 50,
             .align = Qt::AlignRight | Qt::AlignVCenter},
            {.name = S("gridKindID"), .field = S("ID"), .visible = false},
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

    auto *grpWeight = new QGroupBox(S("체급(품새 종목 및 부별)"), this);
    gridWeight = new ResultGrid(grpWeight);
    gridWeight->setObjectName(S("gridWeight"));
    gridWeight->setAccessibleName(S("체급"));
    gridWeight->setup(
        source(DESK_WEIGHT_SEL),
        {
            {.name = S("gridWeightW_NAME"), .caption = S("체급(종목)"), .field = S("W_NAME"), .width = 100},
            {.name = S("gridWeightW_DESC"), .caption = S("설명"), .field = S("W_DESC"), .width = 120},
            {.name = S("gridWeightENTRIES"),
             .caption = S("접수"),
             .field = S("ENTRIES"),
             .width = 50,
             .align = Qt::AlignRight | Qt::AlignVCenter},
            {.name = S("gridWeightID"), .field = S("ID"), .visible = false},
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

    connect(gridCompet, &ResultGrid::focusedRowChanged, this,
            &TfmDeskCompetitions::gridCompetFocusedRecordChanged);
    connect(gridKind, &ResultGrid::focusedRowChanged, this,
            &TfmDeskCompetitions::gridKindFocusedRecordChanged);
    connect(btnNew, &QPushButton::clicked, this, &TfmDeskCompetitions::btnNewClick);
    connect(btnSave, &QPushButton::clicked, this, &TfmDeskCompetitions::btnSaveClick);
    connect(btnKindAdd, &QPushButton::clicked, this, &TfmDeskCompetitions::btnKindAddClick);
    connect(btnKindEdit, &QPushButton::clicked, this, &TfmDeskCompetitions::btnKindEditClick);
    connect(btnKindDel, &QPushButton::clicked, this, &TfmDeskCompetitions::btnKindDelClick);
    connect(btnWeightAdd, &QPushButton::clicked, this, &TfmDeskCompetitions::btnWeightAddClick);
    connect(btnWeightEdit, &QPushButton::clicked, this, &TfmDeskCompetitions::btnWeightEditClick);
    connect(btnWeightDel, &QPushButton::clicked, this, &TfmDeskCompetitions::btnWeightDelClick);
}

void TfmDeskCompetitions::FormShow()
{
    Requery(*DESK_COMPET_SEL);
    gridCompetFocusedRecordChanged();
}

void TfmDeskCompetitions::gridCompetFocusedRecordChanged()
{
    if (gridCompet->rowCount() == 0) {
        btnNewClick();
        return;
    }
    auto value = [this](const char *field) { return gridCompet->focusedValue(S(field)); };
    m_editedId = value("ID").toInt();
    edtName->setText(value("C_NAME").toString());
    edtStart->setText(value("S_DATE").toString());
    edtEnd->setText(value("E_DATE").toString());
    edtPlace->setText(value("C_PLACE").toString());
    edtRegStart->setText(value("REG_SDATE").toString());
    edtRegEnd->setText(value("REG_EDATE").toString());
    cbStatus->setCurrentIndex(std::max(0, cbStatus->findData(value("IS_ACTIVE").toInt())));
    chkShow->setChecked(value("SHOW_LIST").toInt() != 0);
    loadKinds();
}

void TfmDeskCompetitions::loadKinds()
{
    DESK_KIND_SEL->setParam(S("C_ID"), m_editedId);
    Requery(*DESK_KIND_SEL);
    gridKindFocusedRecordChanged();
    for (QPushButton *b : {btnKindAdd, btnKindEdit, btnKindDel})
        b->setEnabled(m_editedId > 0);
}

void TfmDeskCompetitions::gridKindFocusedRecordChanged()
{
    const int category = gridKind->rowCount() > 0 ? gridKind->focusedValue(S("ID")).toInt() : 0;
    DESK_WEIGHT_SEL->setParam(S("CATEGORY_ID"), category);
    Requery(*DESK_WEIGHT_SEL);
    for (QPushButton *b : {btnWeightAdd, btnWeightEdit, btnWeightDel})
        b->setEnabled(category > 0);
}

void TfmDeskCompetitions::btnNewClick()
{
    m_editedId = 0;
    for (QLineEdit *e : {edtName, edtStart, edtEnd, edtPlace, edtRegStart, edtRegEnd})
        e->clear();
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
    return MessageService::refuse(e, S("%1은(는) 2026-09-12 처럼 연-월-일로 입력하세요.").arg(what));
}

void TfmDeskCompetitions::btnSaveClick()
{
    if (edtName->text().trimmed().isEmpty()) {
        MessageService::refuse(edtName, S("대회명을 입력하세요."));
        return;
    }
    if (!validDate(edtStart, S("대회시작")) || !validDate(edtEnd, S("대회종료")) ||
        !validDate(edtRegStart, S("접수시작")) || !validDate(edtRegEnd, S("접수마감")))
        return;
    DESK_COMPET_SAVE->setParam(S("ID"), m_editedId);
    DESK_COMPET_SAVE->setParam(S("C_NAME"), edtName->text().trimmed());
    DESK_COMPET_SAVE->setParam(S("S_DATE"), textOrNull(edtStart));
    DESK_COMPET_SAVE->setParam(S("E_DATE"), textOrNull(edtEnd));
    DESK_COMPET_SAVE->setParam(S("C_PLACE"), textOrNull(edtPlace));
    DESK_COMPET_SAVE->setParam(S("REG_SDATE"), textOrNull(edtRegStart));
    DESK_COMPET_SAVE->setParam(S("REG_EDATE"), textOrNull(edtRegEnd));
    DESK_COMPET_SAVE->setParam(S("IS_ACTIVE"), cbStatus->currentData().toInt());
    DESK_COMPET_SAVE->setParam(S("SHOW_LIST"), chkShow->isChecked() ? 1 : 0);
    DESK_COMPET_SAVE->refresh();
    const int id = DESK_COMPET_SAVE->fieldInt(S("NEW_ID"));
    DESK_COMPET_SEL->refresh();
    gridCompet->locate(S("ID"), id);
    gridCompetFocusedRecordChanged();
}

void TfmDeskCompetitions::editKind(bool add)
{
    if (m_editedId == 0 || (!add && gridKind->rowCount() == 0))
        return;
    TfmDeskKindEdit dlg(this);
    if (!add) {
        dlg.edtKName->setText(gridKind->focusedValue(S("K_NAME")).toString());
        dlg.cbKind->setCurrentIndex(dlg.cbKind->findData(gridKind->focusedValue(S("K_KIND")).toInt()));
        dlg.cbGroup->setCurrentIndex(dlg.cbGroup->findData(gridKind->focusedValue(S("K_GROUP")).toInt()));
        dlg.edtPrice->setValue(qRound(gridKind->focusedValue(S("UPRICE")).toDouble()));
    }
    if (dlg.exec() != QDialog::Accepted)
        return;
    DESK_KIND_SAVE->setParam(S("ID"), add ? 0 : gridKind->focusedValue(S("ID")).toInt());
    DESK_KIND_SAVE->setParam(S("C_ID"), m_editedId);
    DESK_KIND_SAVE->setParam(S("K_NAME"), dlg.edtKName->text().trimmed());
    DESK_KIND_SAVE->setParam(S("UPRICE"), double(dlg.edtPrice->value()));
    DESK_KIND_SAVE->setParam(S("K_KIND"), dlg.cbKind->currentData().toInt());
    DESK_KIND_SAVE->setParam(S("K_GROUP"), dlg.cbGroup->currentData().toInt());
    int id = 0;
    if (changeRow(
            [this, &id] {
                DESK_KIND_SAVE->refresh();
                id = DESK_KIND_SAVE->fieldInt(S("NEW_ID"));
            },
            *DESK_KIND_SEL)) {
        DESK_KIND_SEL->refresh();
        gridKind->locate(S("ID"), id);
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
    if (gridKind->rowCount() == 0 || !MessageService::confirmDelete(this))
        return;
    DESK_KIND_DEL->setParam(S("ID"), gridKind->focusedValue(S("ID")));
    if (changeRow([this] { DESK_KIND_DEL->execute(); }, *DESK_KIND_SEL))
        DESK_KIND_SEL->refresh();
    gridKindFocusedRecordChanged();
}

void TfmDeskCompetitions::editWeight(bool add)
{
    if (gridKind->rowCount() == 0 || (!add && gridWeight->rowCount() == 0))
        return;
    TfmDeskWeightEdit dlg(this);
    if (!add) {
        dlg.edtWName->setText(gridWeight->focusedValue(S("W_NAME")).toString());
        dlg.edtWDesc->setText(gridWeight->focusedValue(S("W_DESC")).toString());
    }
    if (dlg.exec() != QDialog::Accepted)
        return;
    DESK_WEIGHT_SAVE->setParam(S("ID"), add ? 0 : gridWeight->focusedValue(S("ID")).toInt());
    DESK_WEIGHT_SAVE->setParam(S("CATEGORY_ID"), gridKind->focusedValue(S("ID")));
    DESK_WEIGHT_SAVE->setParam(S("W_NAME"), dlg.edtWName->text().trimmed());
    DESK_WEIGHT_SAVE->setParam(S("W_DESC"), dlg.edtWDesc->text().trimmed());
    int id = 0;
    if (changeRow(
            [this, &id] {
                DESK_WEIGHT_SAVE->refresh();
                id = DESK_WEIGHT_SAVE->fieldInt(S("NEW_ID"));
            },
            *DESK_WEIGHT_SEL)) {
        DESK_WEIGHT_SEL->refresh();
        gridWeight->locate(S("ID"), id);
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
    if (gridWeight->rowCount() == 0 || !MessageService::confirmDelete(this))
        return;
    DESK_WEIGHT_DEL->setParam(S("ID"), gridWeight->focusedValue(S("ID")));
    if (changeRow([this] { DESK_WEIGHT_DEL->execute(); }, *DESK_WEIGHT_SEL))
        DESK_WEIGHT_SEL->refresh();
}
