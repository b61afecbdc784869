/*
 * Edits the one association record. The text fields are built from the kFields table, so each
 * edit, its result column and its save parameter share one index. FormShow loads the record
 * through ASSOCIATION_INFO_SEL, or a default name when there is none. btnSaveClick sends every
 * field through DESK_ASSOCIATION_SAVE and reloads. m_sealChanged decides whether the seal goes to
 * the server: the pick and clear buttons set it, and loading resets it.
 */
#include "desk/UfmDeskAssociation.h"

#include "widgets/MessageService.h"
#include "widgets/PhotoFrame.h"
#include "widgets/SlotGuard.h"

#include <QBuffer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The fields with their result columns and captions.
struct Field
{
    // Object name of the edit, used by edit() to find it.
    const char *name;
    // Both the column read from ASSOCIATION_INFO_SEL and the parameter name of
    // DESK_ASSOCIATION_SAVE.
    const char *column;
    const char *caption;
    int maxLength;
};

// The order here is the order of the form rows and of m_fieldEdits.
const Field kFields[] = {
    {"edtName", "A_NAME", "협회 이름", 50},
    {"edtAddress1", "ADDRESS1", "주소 첫째 줄", 100},
    {"edtAddress2", "ADDRESS2", "주소 둘째 줄", 100},
    {"edtTelephone", "TELEPHONE", "전화번호", 50},
    {"edtSparringAccount", "SPARRING_ACCOUNT", "겨루기 입금계좌", 100},
    {"edtPumsaeAccount", "PUMSAE_ACCOUNT", "품새 입금계좌", 100},
    {"edtAccountHolder", "ACCOUNT_HOLDER", "예금주", 50},
    {"edtSupportContact", "SUPPORT_CONTACT", "프로그램 문의처", 100},
};

} // namespace

TfmDeskAssociation::TfmDeskAssociation(data::Connection *connection, QWidget *parent)
    : TDeskWindow(connection, parent)
{
    setObjectName(QStringLiteral("fmDeskAssociation"));
    setWindowTitle(QStringLiteral("협회 정보"));
    ASSOCIATION_INFO_SEL = proc("ASSOCIATION_INFO_SEL");
    DESK_ASSOCIATION_SAVE = proc("DESK_ASSOCIATION_SAVE");

    auto *grpInfo = new QGroupBox(
        QStringLiteral("협회 정보 (클럽의 접수확인서, 영수증, 등록증과 참가비 안내에 인쇄됩니다)"), this);
    auto *form = new QFormLayout;
    // The edits are created in table order, so m_fieldEdits[i] belongs to kFields[i].
    for (const Field &f : kFields) {
        auto *e = new QLineEdit(grpInfo);
        e->setObjectName(QString::fromUtf8(f.name));
        e->setMaxLength(f.maxLength);
        e->setAccessibleName(QString::fromUtf8(f.caption));
        m_fieldEdits << e;
        form->addRow(QString::fromUtf8(f.caption), e);
    }
    // Each name has to match an entry of kFields, or edit() returns null.
    edtName = edit("edtName");
    edtAddress1 = edit("edtAddress1");
    edtAddress2 = edit("edtAddress2");
    edtTelephone = edit("edtTelephone");
    edtSparringAccount = edit("edtSparringAccount");
    edtPumsaeAccount = edit("edtPumsaeAccount");
    edtAccountHolder = edit("edtAccountHolder");
    edtSupportContact = edit("edtSupportContact");
    edtSparringAccount->setPlaceholderText(QStringLiteral("예: 국민은행 123456-01-234567"));
    edtPumsaeAccount->setPlaceholderText(QStringLiteral("예: 농협 301-0123-4567-89"));

    auto *grpSeal = new QGroupBox(QStringLiteral("직인"), grpInfo);
    imgSeal = new PhotoFrame(grpSeal);
    imgSeal->setObjectName(QStringLiteral("imgSeal"));
    imgSeal->setAccessibleName(QStringLiteral("직인"));
    btnSealPick = new QPushButton(QStringLiteral("직인 그림 선택"), grpSeal);
    btnSealPick->setObjectName(QStringLiteral("btnSealPick"));
    btnSealClear = new QPushButton(QStringLiteral("직인 지우기"), grpSeal);
    btnSealClear->setObjectName(QStringLiteral("btnSealClear"));
    auto *sealNote =
        new QLabel(QStringLiteral("직인을 지우면 프로그램에 들어 있는 직인이 인쇄됩니다."), grpSeal);
    sealNote->setWordWrap(true);
    auto *sealLayout = new QVBoxLayout(grpSeal);
    sealLayout->addWidget(imgSeal, 0, Qt::AlignHCenter);
    sealLayout->addWidget(btnSealPick);
    sealLayout->addWidget(btnSealClear);
    sealLayout->addWidget(sealNote);
    sealLayout->addStretch();

    btnSave = new QPushButton(QStringLiteral("저장"), grpInfo);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    auto *body = new QHBoxLayout;
    body->addLayout(form, 1);
    body->addWidget(grpSeal);
    auto *infoLayout = new QVBoxLayout(grpInfo);
    infoLayout->addLayout(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    infoLayout->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpInfo);
    layout->addStretch();

    SlotGuard::connect(btnSealPick, &QPushButton::clicked, this, &TfmDeskAssociation::btnSealPickClick);
    SlotGuard::connect(btnSealClear, &QPushButton::clicked, this, &TfmDeskAssociation::btnSealClearClick);
    SlotGuard::connect(btnSave, &QPushButton::clicked, this, &TfmDeskAssociation::btnSaveClick);
}

// Relies on m_fieldEdits and kFields sharing indexes, and scans at most m_fieldEdits.size()
// entries.
QLineEdit *TfmDeskAssociation::edit(const char *name) const
{
    for (qsizetype i = 0; i < m_fieldEdits.size(); ++i)
        if (qstrcmp(kFields[i].name, name) == 0)
            return m_fieldEdits[i];
    return nullptr;
}

void TfmDeskAssociation::FormShow()
{
    Requery(*ASSOCIATION_INFO_SEL);
    // With no row yet, every field is emptied and only the name gets a default.
    const bool any = ASSOCIATION_INFO_SEL->recordCount() > 0;
    for (qsizetype i = 0; i < m_fieldEdits.size(); ++i)
        m_fieldEdits[i]->setText(any ? ASSOCIATION_INFO_SEL->fieldString(QLatin1String(kFields[i].column))
                                     : QString());
    if (!any)
        edtName->setText(QStringLiteral("누리태권도협회"));
    // An empty blob shows an empty frame.
    imgSeal->loadFromBlob(any ? ASSOCIATION_INFO_SEL->fieldBytes(QStringLiteral("SEAL")) : QByteArray());
    // Loading resets the flag, so a seal that was only shown is not sent back.
    m_sealChanged = false;
}

void TfmDeskAssociation::btnSealPickClick()
{
    // Only a file that was actually picked marks the seal as changed.
    if (imgSeal->pickFile(this))
        m_sealChanged = true;
}

void TfmDeskAssociation::btnSealClearClick()
{
    // Clearing counts as a change, so the save sends empty bytes.
    imgSeal->Blank();
    m_sealChanged = true;
}

void TfmDeskAssociation::btnSaveClick()
{
    if (edtName->text().trimmed().isEmpty()) {
        MessageService::refuse(edtName, QStringLiteral("협회 이름을 입력하세요."));
        return;
    }
    // Trimmed texts are sent as they are; an empty field goes as an empty string, not as null.
    for (qsizetype i = 0; i < m_fieldEdits.size(); ++i)
        DESK_ASSOCIATION_SAVE->setParam(QLatin1String(kFields[i].column), m_fieldEdits[i]->text().trimmed());
    // The seal keeps its colours and edges as PNG; an unchanged seal is not sent again.
    QVariant seal;
    // Unchanged leaves seal null. Cleared sends an empty byte array, and a picked image sends its
    // PNG bytes.
    if (m_sealChanged) {
        QByteArray png;
        if (imgSeal->hasImage()) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            imgSeal->image().save(&buffer, "PNG");
        }
        seal = png;
    }
    DESK_ASSOCIATION_SAVE->setParam(QStringLiteral("SEAL"), seal);
    DESK_ASSOCIATION_SAVE->execute();
    // The reload shows what the server now holds and resets m_sealChanged.
    FormShow();
    MessageService::show(
        this, QStringLiteral("협회 정보를 저장했습니다. 클럽의 프로그램에는 다음 로그인부터 나타납니다."));
}
