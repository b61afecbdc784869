/*
 * Shows which update version is currently published and publishes a new signed installer. FormShow
 * fills the label from VERSION_MANAGER_SEL, and the two browse buttons only fill the path edits.
 * btnPublishClick checks the inputs in order, reads the key and the installer, then signs and
 * checks the result through Updater. It then asks for confirmation, writes through the window's
 * connection and calls FormShow again, so the label shows the new version.
 */
#include "desk/UfmDeskPublish.h"

#include "app/Updater.h"
#include "common/AppError.h"
#include "widgets/MessageService.h"
#include "widgets/SlotGuard.h"

#include <QDate>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmDeskPublish::TfmDeskPublish(data::Connection *connection, QWidget *parent)
    : TDeskWindow(connection, parent)
{
    setObjectName(QStringLiteral("fmDeskPublish"));
    setWindowTitle(QStringLiteral("업데이트 배포"));
    VERSION_MANAGER_SEL = proc("VERSION_MANAGER_SEL");

    lblPublished = new QLabel(this);
    lblPublished->setObjectName(QStringLiteral("lblPublished"));
    lblPublished->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lblPublished->setWordWrap(true);

    auto *grp = new QGroupBox(QStringLiteral("새 버전 배포"), this);
    // Builds one edit-plus-browse row inside grp and returns the new widgets through the reference
    // parameters, so the two addRow calls below set edtKeyFile/btnKeyFile and
    // edtInstaller/btnInstaller; addRow takes ownership of the returned layout.
    auto fileRow = [grp](const char *editName, const char *buttonName, QLineEdit *&edit,
                         QPushButton *&button) {
        edit = new QLineEdit(grp);
        edit->setObjectName(QString::fromUtf8(editName));
        button = new QPushButton(QStringLiteral("찾아보기"), grp);
        button->setObjectName(QString::fromUtf8(buttonName));
        auto *row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(button);
        return row;
    };
    auto *form = new QFormLayout(grp);
    form->addRow(QStringLiteral("서명 키 파일(비밀키)"),
                 fileRow("edtKeyFile", "btnKeyFile", edtKeyFile, btnKeyFile));
    form->addRow(QStringLiteral("설치 파일"),
                 fileRow("edtInstaller", "btnInstaller", edtInstaller, btnInstaller));
    edtVersion = new QLineEdit(grp);
    edtVersion->setObjectName(QStringLiteral("edtVersion"));
    edtVersion->setMaxLength(20);
    edtVersion->setPlaceholderText(QStringLiteral("예: 1.0.0.20"));
    form->addRow(QStringLiteral("버전"), edtVersion);
    edtMessage = new QLineEdit(grp);
    edtMessage->setObjectName(QStringLiteral("edtMessage"));
    edtMessage->setMaxLength(255);
    form->addRow(QStringLiteral("버전 설명"), edtMessage);
    edtKeyFile->setAccessibleName(QStringLiteral("서명 키 파일"));
    edtInstaller->setAccessibleName(QStringLiteral("설치 파일"));
    edtVersion->setAccessibleName(QStringLiteral("버전"));
    edtMessage->setAccessibleName(QStringLiteral("버전 설명"));
    btnPublish = new QPushButton(QStringLiteral("배포"), grp);
    btnPublish->setObjectName(QStringLiteral("btnPublish"));
    // The empty label puts the button in the field column, under the edits.
    form->addRow(QString(), btnPublish);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPublished);
    layout->addWidget(grp);
    layout->addStretch();

    SlotGuard::connect(btnKeyFile, &QPushButton::clicked, this, &TfmDeskPublish::btnKeyFileClick);
    SlotGuard::connect(btnInstaller, &QPushButton::clicked, this, &TfmDeskPublish::btnInstallerClick);
    SlotGuard::connect(btnPublish, &QPushButton::clicked, this, &TfmDeskPublish::btnPublishClick);
}

void TfmDeskPublish::FormShow()
{
    const QString version = Updater::GetServerVersion(*VERSION_MANAGER_SEL);
    // An empty version means nothing is published yet, and the date and message are then not read.
    if (version.isEmpty()) {
        lblPublished->setText(QStringLiteral("배포된 버전이 없습니다."));
        return;
    }
    // Read from the same procedure object that GetServerVersion was given, so this must follow
    // that call.
    const QString date =
        VERSION_MANAGER_SEL->field(QStringLiteral("UPDATE_DATE")).toDate().toString(Qt::ISODate);
    const QString message = VERSION_MANAGER_SEL->fieldString(QStringLiteral("UPDATE_MESSAGE"));
    lblPublished->setText(
        QStringLiteral("배포된 버전: %1 (%2)%3")
            .arg(version, date, message.isEmpty() ? QString() : QStringLiteral(" - ") + message));
}

void TfmDeskPublish::btnKeyFileClick()
{
    const QString f =
        MessageService::openFileName(this, QStringLiteral("서명 키 파일"), QStringLiteral("모든 파일 (*)"));
    // A cancelled dialog gives an empty name and leaves the current path unchanged.
    if (!f.isEmpty())
        edtKeyFile->setText(f);
}

void TfmDeskPublish::btnInstallerClick()
{
    const QString f = MessageService::openFileName(this, QStringLiteral("설치 파일"),
                                                   QStringLiteral("설치 파일 (*.sh *.exe);;모든 파일 (*)"));
    if (!f.isEmpty())
        edtInstaller->setText(f);
}

void TfmDeskPublish::btnPublishClick()
{
    // refuse returns void, so each failed check below can end the slot with return refuse(...).
    const auto refuse = [](QLineEdit *focus, const QString &text) { MessageService::refuse(focus, text); };
    if (edtKeyFile->text().trimmed().isEmpty())
        return refuse(edtKeyFile, QStringLiteral("서명 키 파일을 지정하세요."));
    if (edtInstaller->text().trimmed().isEmpty())
        return refuse(edtInstaller, QStringLiteral("설치 파일을 지정하세요."));
    bool notDotted = false;
    QString version;
    try {
        // Sets notDotted through the pointer; a rejected version throws AppError, and its message
        // is shown on the version field.
        version = Updater::CheckedPublishVersion(edtVersion->text(), &notDotted);
    } catch (const AppError &e) {
        return refuse(edtVersion, e.message());
    }
    // Both paths are trimmed before use, just as in the emptiness checks above.
    const QByteArray secret = Updater::ReadSecretKeyFile(edtKeyFile->text().trimmed());
    QFile file(edtInstaller->text().trimmed());
    if (!file.open(QIODevice::ReadOnly))
        return refuse(edtInstaller, QStringLiteral("설치 파일을 읽을 수 없습니다: %1").arg(file.fileName()));
    const QByteArray installer = file.readAll();
    // Signing and the client-trust check both run before the question, so anything they throw ends
    // the click before anything is asked or written.
    const Updater::SignedInstaller signedInstaller = Updater::SignForPublishing(installer, version, secret);
    Updater::RequireTrustedByClients(signedInstaller);
    QString question =
        QStringLiteral("버전 %1을(를) 배포합니다. 클럽의 프로그램은 다음 로그인 때 이 버전으로 "
                       "업데이트해야 합니다.")
            .arg(version);
    // Warns that this version will be compared as text rather than as dotted numbers.
    if (notDotted)
        question += QStringLiteral("\n버전이 점으로 구분된 숫자가 아니어서 글자 순서로 비교됩니다.");
    // Only an explicit Yes goes on; No is the default button.
    if (MessageService::ask(this, QStringLiteral("업데이트 배포"), question + QStringLiteral("\n배포할까요?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // The published bytes are the same ones that were signed, sent together with the signature
    // from signedInstaller.
    Updater::PublishUpdate(*connection(), version, installer, signedInstaller.signature,
                           edtMessage->text().trimmed());
    // Refreshes the label before the success message appears.
    FormShow();
    MessageService::show(this, QStringLiteral("버전 %1을(를) 배포했습니다.").arg(version));
}
