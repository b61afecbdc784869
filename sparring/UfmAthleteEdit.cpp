/*
 * Dialog for adding or editing one sparring athlete: category, weight class, name, resident
 * number, foreigner flag and grade. The constructor runs FormShow, which reads the categories of
 * CurCompetId and fills the category box; each category change reloads the weight classes of that
 * category. Combo items carry each record's ID as data, and keyOf and selectKey translate between
 * that ID and the selection, with 0 and index -1 meaning nothing chosen. btnSaveClick checks the
 * fields in a fixed order and only accepts the dialog; the dialog itself writes nothing to the
 * database. focusRefusedField puts the focus on a field that a refusal message names.
 */
#include "sparring/UfmAthleteEdit.h"

#include "app/GlobalVars.h"
#include "common/Jumin.h"
#include "common/TextRules.h"
#include "data/UDataModule1.h"
#include "widgets/MessageService.h"
#include "widgets/SlotGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace GlobalVars;

namespace {

// Returns 0 when nothing is selected, otherwise the item's ID as set by fill; a caller treats 0 or
// less as "not chosen".
int keyOf(const QComboBox *box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

void selectKey(QComboBox *box, int id)
{
    // An ID of 0 or less clears the selection; an ID the list doesn't hold also clears it, because
    // findData returns -1. For example, selectKey(lcbWeight, 7) on a list without 7 leaves no
    // weight chosen.
    box->setCurrentIndex(id > 0 ? box->findData(id) : -1);
}

QLabel *redNote(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    return l;
}

} // namespace

TfmAthleteEdit::TfmAthleteEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAthleteEdit"));
    setWindowTitle(QStringLiteral("선수 등록/수정"));

    auto *group = new QGroupBox(QStringLiteral("출전선수정보"), this);
    auto *form = new QFormLayout(group);

    cbCategory = new QComboBox(group);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    lcbWeight = new QComboBox(group);
    lcbWeight->setObjectName(QStringLiteral("lcbWeight"));
    EditName = new QLineEdit(group);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMaxLength(10); // A_NAME holds 10 characters
    EditJumin = new QLineEdit(group);
    EditJumin->setObjectName(QStringLiteral("EditJumin"));
    EditJumin->setMaxLength(14);
    // Only digits can be typed, so the hyphen the red note warns against can't be entered.
    EditJumin->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditJumin));
    chkForien = new QCheckBox(QStringLiteral("외국인번호"), group);
    chkForien->setObjectName(QStringLiteral("chkForien"));
    EditYear = new QLineEdit(group);
    EditYear->setObjectName(QStringLiteral("EditYear"));
    EditYear->setAlignment(Qt::AlignCenter);
    EditYear->setMaxLength(4);
    EditYear->setFixedWidth(50);

    // Each label becomes the buddy and the accessible name of its field; `row` is an optional
    // wrapper holding the field plus a note, and it is what the form shows.
    auto addRow = [&](const QString &label, QWidget *field, QWidget *row = nullptr) {
        auto *l = new QLabel(label, group);
        l->setBuddy(field);
        field->setAccessibleName(label);
        form->addRow(l, row ? row : field);
    };
    addRow(QStringLiteral("출전구분"), cbCategory);
    addRow(QStringLiteral("체급구분"), lcbWeight);
    addRow(QStringLiteral("선수명"), EditName);
    auto *juminBox = new QWidget(group);
    auto *juminLayout = new QVBoxLayout(juminBox);
    juminLayout->setContentsMargins(0, 0, 0, 0);
    juminLayout->addWidget(EditJumin);
    juminLayout->addWidget(redNote(QStringLiteral("(\"-\"없이 숫자만 입력)"), juminBox));
    addRow(QStringLiteral("주민번호"), EditJumin, juminBox);
    // The checkbox carries its own text, so its form row has an empty label.
    form->addRow(QString(), chkForien);
    auto *yearBox = new QWidget(group);
    auto *yearLayout = new QHBoxLayout(yearBox);
    yearLayout->setContentsMargins(0, 0, 0, 0);
    yearLayout->addWidget(EditYear);
    yearLayout->addWidget(redNote(QStringLiteral("(해당할 경우만)"), yearBox));
    yearLayout->addStretch();
    addRow(QStringLiteral("학년"), EditYear, yearBox);

    btnSave = new QPushButton(QStringLiteral("저장"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // fixed border
    // A fixed-size dialog takes its layout's size: widen the group to the dialog's 279 pixels.
    group->setMinimumWidth(279 - layout->contentsMargins().left() - layout->contentsMargins().right());

    SlotGuard::connect(btnSave, &QPushButton::clicked, this, &TfmAthleteEdit::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A new category reloads the weight list for that category.
    SlotGuard::connect(cbCategory, &QComboBox::currentIndexChanged, this,
                       &TfmAthleteEdit::cxLookupComboBox1PropertiesEditValueChanged);

    // Run once here so both lists are filled as soon as the dialog exists, and setCategoryKey and
    // setWeightKey can find their IDs.
    FormShow();
}

void TfmAthleteEdit::fill(QComboBox *box, const QString &procName, const QString &textField)
{
    const data::StoredProc &p = DataModule1->proc(procName);
    // Signals are blocked so clearing and refilling cbCategory doesn't trigger the weight reload
    // once per item; the box ends with no selection.
    const QSignalBlocker block(box);
    box->clear();
    for (int r = 0; r < p.recordCount(); ++r)
        box->addItem(p.value(r, textField).toString(), p.value(r, QStringLiteral("ID")).toInt());
    box->setCurrentIndex(-1);
}

void TfmAthleteEdit::FormShow()
{
    data::StoredProc &kinds = DataModule1->proc(QStringLiteral("APPLIED_KIND_SEL"));
    kinds.setParam(QStringLiteral("C_ID"), CurCompetId);
    kinds.setParam(QStringLiteral("KIND"), 0); // sparring categories
    // The first show opens the procedure; later shows refresh it with the parameters just set.
    if (!kinds.isOpen())
        kinds.open();
    else
        kinds.refresh();
    // The chosen category is kept across the refill; on the first show nothing is chosen, keep is
    // 0 and the box stays empty.
    const int keep = categoryKey();
    fill(cbCategory, QStringLiteral("APPLIED_KIND_SEL"), QStringLiteral("K_NAME"));
    selectKey(cbCategory, keep);
    // Each category's weight classes are read once while the editor is open.
    DataModule1->proc(QStringLiteral("ATHLETE_WEIGHT_SEL")).clearCache();
    // Called directly because fill blocked the change signal, so the weight list follows the
    // restored category.
    cxLookupComboBox1PropertiesEditValueChanged();
}

void TfmAthleteEdit::cxLookupComboBox1PropertiesEditValueChanged()
{
    // A weight class kept from another category would be stored with the wrong category:
    // keep the choice only when the new category offers it.
    const int keep = weightKey();
    if (categoryKey() <= 0) {
        // No category, no weight classes: nothing to ask the server.
        const QSignalBlocker block(lcbWeight);
        lcbWeight->clear();
        lcbWeight->setCurrentIndex(-1);
        return;
    }
    data::StoredProc &weights = DataModule1->proc(QStringLiteral("ATHLETE_WEIGHT_SEL"));
    weights.setParam(QStringLiteral("CAT_ID"), categoryKey());
    // Reads through the cache that FormShow cleared, so going back to a category already seen
    // reuses its weight classes.
    weights.requeryCached();
    fill(lcbWeight, QStringLiteral("ATHLETE_WEIGHT_SEL"), QStringLiteral("W_NAME"));
    selectKey(lcbWeight, keep);
}

int TfmAthleteEdit::categoryKey() const
{
    return keyOf(cbCategory);
}

void TfmAthleteEdit::setCategoryKey(int id)
{
    selectKey(cbCategory, id);
}

int TfmAthleteEdit::weightKey() const
{
    return keyOf(lcbWeight);
}

void TfmAthleteEdit::setWeightKey(int id)
{
    selectKey(lcbWeight, id);
}

// Used when an existing entry is edited: the category can't be changed, and the tooltip tells the
// user to delete and register the athlete again.
void TfmAthleteEdit::lockCategory()
{
    cbCategory->setEnabled(false);
    cbCategory->setToolTip(QStringLiteral("출전구분을 바꾸려면 선수를 삭제한 후 다시 등록하세요."));
}

void TfmAthleteEdit::btnSaveClick()
{
    // Checks run in this order and stop at the first failure; a refusal leaves the dialog open
    // with the message pointing at the field.
    if (categoryKey() <= 0)
        return void(MessageService::refuse(cbCategory, QStringLiteral("출전구분을 입력하세요.")));
    if (weightKey() <= 0)
        return void(MessageService::refuse(lcbWeight, QStringLiteral("체급구분을 입력하세요.")));
    if (EditName->text().isEmpty())
        return void(MessageService::refuse(EditName, QStringLiteral("선수명을 입력하세요.")));
    if (HasForbiddenChars(EditName->text()))
        return void(MessageService::refuse(EditName, ForbiddenCharsMessage(QStringLiteral("선수명"))));
    // The server stores grades 0 to 20; a wrong one is caught here, while the editor is open.
    const QString grade = EditYear->text().trimmed();
    bool gradeOk = true;
    // An empty grade counts as 0 and passes; "abc" fails toInt and "21" is out of range, so both
    // are refused.
    const int gradeValue = grade.isEmpty() ? 0 : grade.toInt(&gradeOk);
    if (!gradeOk || gradeValue < 0 || gradeValue > 20)
        return void(
            MessageService::refuse(EditYear, QStringLiteral("학년은 0에서 20 사이의 숫자로 입력하세요.")));
    // A foreign number is checked only by IsAcceptedJumin in foreign mode; the 13-digit and
    // IsValidJumin checks below apply only to resident numbers.
    if (chkForien->isChecked()) {
        if (!IsAcceptedJumin(EditJumin->text(), true))
            return void(MessageService::refuse(
                EditJumin, QStringLiteral("외국인은 외국인등록번호 13자리를 입력하세요.")));
        return accept();
    }
    // A wrong length gets its own message: 12 digits stop here, while 13 digits that fail
    // IsValidJumin get the second message.
    if (EditJumin->text().trimmed().size() != 13)
        return void(MessageService::refuse(EditJumin,
                                           QStringLiteral("주민번호가 잘못 되었습니다. 다시 확인하세요.")));
    if (!IsValidJumin(EditJumin->text()))
        return void(MessageService::refuse(EditJumin, QStringLiteral("잘못된 주민번호 입니다. 확인하세요.")));
    accept();
}

void TfmAthleteEdit::focusRefusedField(const QString &message)
{
    // Pairs each field name that a refusal message may contain with the widget to focus;
    // focusNamed does the matching.
    MessageService::focusNamed(message, {{QStringLiteral("주민번호"), EditJumin},
                                         {QStringLiteral("선수명"), EditName},
                                         {QStringLiteral("학년"), EditYear},
                                         {QStringLiteral("체급"), lcbWeight},
                                         {QStringLiteral("출전구분"), cbCategory}});
}
