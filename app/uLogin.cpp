/*
 * Builds and runs the modal login dialog, which owns one database connection and four stored
 * procedures on it. Showing the dialog installs keyboard navigation, records the program's folder
 * and version, and queues a check of the server's published version. That check can switch to the
 * update page instead of the login page. A login click validates the fields, repeats the version
 * check, and then, depending on the checked radio button, looks up an official or a dojang. It
 * stores the found row in the global variables and accepts. The sign-up button opens the
 * registered "TfmLoginUserEdit" dialog, and accepting it accepts the login too.
 */
#include "app/uLogin.h"

#include "app/GlobalVars.h"
#include "app/Localisation.h"
#include "app/Updater.h"
#include "app/WorkWindows.h"
#include "app/qarnApp.h"
#include "common/AppError.h"
#include "common/FileVersion.h"
#include "common/Log.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "widgets/MessageService.h"
#include "widgets/SlotGuard.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace GlobalVars;

// Set by the constructor and cleared by the destructor only while it still points at that same
// window.
TfmLogin *fmLogin = nullptr;

namespace {

// Assign the inputs first; opens the result set or, when open, runs it again.
void requery(data::StoredProc &p)
{
    // The parameters must be set before this call; refresh re-runs an open result set so that new
    // parameter values take effect.
    if (p.isOpen())
        p.refresh();
    else
        p.open();
}

QLabel *label(const QString &text, QWidget *parent, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text, parent);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

} // namespace

// Delegates to the settings-taking constructor with the stored settings, so both constructors
// build the window the same way.
TfmLogin::TfmLogin(QWidget *parent) : TfmLogin(data::ConnectionSettings::load(), parent) {}

TfmLogin::TfmLogin(const data::ConnectionSettings &settings, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmLogin"));
    // The connection and all four procedures are children of the window, so Qt deletes them
    // together with it.
    UniConnectServer = new data::Connection(this);
    UniConnectServer->setObjectName(QStringLiteral("UniConnectServer"));
    UniConnectServer->setSettings(settings);
    // On the association's server the connection stays attached while the window is in use (every
    // new attachment costs several round trips); the embedded demo database is let go between
    // calls, so the association's tools can open the file meanwhile.
    UniConnectServer->setMode(settings.embedded() ? data::Connection::Mode::Disconnected
                                                  : data::Connection::Mode::Persistent);
    REGISTED_DIRECTOR_SEL_SEARCH2 =
        new data::StoredProc(UniConnectServer, QStringLiteral("REGISTED_DIRECTOR_SEL_SEARCH2"), this);
    REGISTED_CENTER_SEL_SEARCH =
        new data::StoredProc(UniConnectServer, QStringLiteral("REGISTED_CENTER_SEL_SEARCH"), this);
    VERSION_MANAGER_SEL = new data::StoredProc(UniConnectServer, QStringLiteral("VERSION_MANAGER_SEL"), this);
    UPDATE_FILE_SEL = new data::StoredProc(UniConnectServer, QStringLiteral("UPDATE_FILE_SEL"), this);

    // The layout is built before the window is published as fmLogin and its connection is
    // registered, so anything reached through them meets a complete window.
    buildLayout();
    fmLogin = this;
    RegisterLoginConnection(UniConnectServer);
}

TfmLogin::~TfmLogin()
{
    // A second login window may have replaced fmLogin meanwhile; only the current one clears the
    // global and the registered connection.
    if (fmLogin == this) {
        fmLogin = nullptr;
        RegisterLoginConnection(nullptr);
    }
}

data::StoredProc &TfmLogin::proc(const QString &name) const
{
    // Matches object names without regard to case, so "version_manager_sel" finds
    // VERSION_MANAGER_SEL; an unknown name throws AppError rather than returning a null reference.
    for (data::StoredProc *p :
         {REGISTED_DIRECTOR_SEL_SEARCH2, REGISTED_CENTER_SEL_SEARCH, VERSION_MANAGER_SEL, UPDATE_FILE_SEL}) {
        if (p->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return *p;
    }
    throw AppError(QStringLiteral("로그인 창에 %1이(가) 없습니다.").arg(name));
}

QString TfmLogin::programFile() const
{
    // An empty override means the running executable, so FormShow reads the folder and version of
    // the program itself.
    return m_programFile.isEmpty() ? QCoreApplication::applicationFilePath() : m_programFile;
}

void TfmLogin::buildLayout()
{
    setWindowTitle(QStringLiteral("온라인 대회접수"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // Runs before the banner pixmap is loaded from its resource path.
    InitShellResources();
    imgBanner = new QLabel(this);
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    imgBanner->setPixmap(QPixmap(QStringLiteral(":/images/login_banner.png")));
    imgBanner->setAlignment(Qt::AlignCenter);

    lblTitle = new QLabel(QStringLiteral("온라인 대회접수"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(24);
    lblTitle->setFont(titleFont);
    lblTitle->setStyleSheet(QStringLiteral("color: #3c2a78;"));

    lblVersion = new QLabel(QStringLiteral("현재버전:"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignBottom);

    cxPageControl1 = new QStackedWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    // The add order fixes the page indexes: 0 login, 1 update notice, 2 download notice.
    // CheckServerVersion relies on index 1.
    cxPageControl1->addWidget(buildLoginPage());
    cxPageControl1->addWidget(buildUpdatePage());
    cxPageControl1->addWidget(buildDownloadPage());
    cxPageControl1->setCurrentIndex(0);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(lblTitle);
    titleRow->addStretch();
    titleRow->addWidget(lblVersion);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(imgBanner);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 4, 16, 0);
    body->addLayout(titleRow);
    body->addWidget(cxPageControl1);
    layout->addLayout(body);
    // With a fixed size constraint the dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order: name, password, login, sign-up, then the kinds of user.
    setTabOrder(edtSearchName, edtSearchBirth);
    setTabOrder(edtSearchBirth, btnLogin);
    setTabOrder(btnLogin, btnAddUser);
    setTabOrder(btnAddUser, rbSchool);
    setTabOrder(rbSchool, rbCenter2);
    setTabOrder(rbCenter2, rbCenter);
}

QWidget *TfmLogin::buildLoginPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("cxTabSheet1"));

    rbSchool = new QRadioButton(QStringLiteral("겨루기(임원)"), page);
    rbSchool->setObjectName(QStringLiteral("rbSchool"));
    // Checked by default, so a login with no choice made takes the official path (LoginMode 0).
    rbSchool->setChecked(true);
    rbCenter2 = new QRadioButton(QStringLiteral("겨루기(도장)"), page);
    rbCenter2->setObjectName(QStringLiteral("rbCenter2"));
    rbCenter = new QRadioButton(QStringLiteral("품새"), page);
    rbCenter->setObjectName(QStringLiteral("rbCenter"));
    auto *kinds = new QButtonGroup(page);
    kinds->addButton(rbSchool);
    kinds->addButton(rbCenter2);
    kinds->addButton(rbCenter);

    edtRegYear = new QLineEdit(page);
    edtRegYear->setObjectName(QStringLiteral("edtRegYear"));
    // Reached by mouse only: FormShow fills it with the current year, and most users never change
    // it.
    edtRegYear->setFocusPolicy(Qt::ClickFocus);
    edtRegYear->setMaxLength(10);
    edtRegYear->setFixedWidth(70);

    edtSearchName = new QLineEdit(page);
    edtSearchName->setObjectName(QStringLiteral("edtSearchName"));
    edtSearchName->setMaxLength(30);
    // Names are typed in Hangul; tell the input method so.
    edtSearchName->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));

    edtSearchBirth = new QLineEdit(page);
    edtSearchBirth->setObjectName(QStringLiteral("edtSearchBirth"));
    edtSearchBirth->setEchoMode(QLineEdit::Password);
    edtSearchBirth->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // Six characters, matching the rule the note below states for the password.
    edtSearchBirth->setMaxLength(6);

    auto *note = new QLabel(QStringLiteral("비밀번호는 주민번호 앞 6자리 입니다."), page);
    note->setObjectName(QStringLiteral("lblPasswordNote"));

    btnAddUser = new QPushButton(QStringLiteral("임원등록"), page);
    btnAddUser->setObjectName(QStringLiteral("btnAddUser"));
    btnLogin = new QPushButton(QStringLiteral("로그인"), page);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    // As the default button, it is what plain Enter in the dialog, and Ctrl+Enter from
    // TAppManager, presses.
    btnLogin->setDefault(true);
    for (QPushButton *b : {btnAddUser, btnLogin})
        b->setMinimumSize(100, 32);

    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(rbSchool);
    kindRow->addWidget(rbCenter2);
    kindRow->addWidget(rbCenter);
    kindRow->addStretch();

    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(edtRegYear);
    yearRow->addWidget(new QLabel(QStringLiteral("년도"), page));
    yearRow->addStretch();

    auto *grid = new QGridLayout;
    grid->addWidget(label(QStringLiteral("등록년도:"), page, edtRegYear), 0, 0, Qt::AlignRight);
    grid->addLayout(yearRow, 0, 1);
    grid->addWidget(label(QStringLiteral("임원/관장명:"), page, edtSearchName), 1, 0, Qt::AlignRight);
    grid->addWidget(edtSearchName, 1, 1);
    grid->addWidget(label(QStringLiteral("비밀번호:"), page, edtSearchBirth), 2, 0, Qt::AlignRight);
    grid->addWidget(edtSearchBirth, 2, 1);
    grid->addWidget(note, 3, 1);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAddUser);
    buttons->addWidget(btnLogin);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(kindRow);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    SlotGuard::connect(btnLogin, &QPushButton::clicked, this, &TfmLogin::btnLoginClick);
    SlotGuard::connect(btnAddUser, &QPushButton::clicked, this, &TfmLogin::btnAddUserClick);
    return page;
}

QWidget *TfmLogin::buildUpdatePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("cxTabSheet2"));
    lblUpdateMessage = new QLabel(QStringLiteral("업데이트 버전이 있습니다.\n"
                                                 "다운로드 버튼을 클릭하여 업데이트 프로그램을\n"
                                                 "다운로드 하세요. 파일다운로드가 완료되면\n"
                                                 "자동으로 설치를 진행합니다."),
                                  page);
    lblUpdateMessage->setObjectName(QStringLiteral("lblUpdateMessage"));
    lblUpdateMessage->setAlignment(Qt::AlignCenter);
    lblUpdateVersion = new QLabel(page);
    lblUpdateVersion->setObjectName(QStringLiteral("lblUpdateVersion"));
    lblUpdateVersion->setAlignment(Qt::AlignCenter);
    QFont versionFont = lblUpdateVersion->font();
    versionFont.setBold(true);
    lblUpdateVersion->setFont(versionFont);
    cxButton1 = new QPushButton(QStringLiteral("다운로드"), page);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setMinimumSize(120, 32);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(lblUpdateMessage);
    layout->addSpacing(6);
    layout->addWidget(lblUpdateVersion);
    layout->addSpacing(12);
    layout->addWidget(cxButton1, 0, Qt::AlignHCenter);
    layout->addStretch();
    SlotGuard::connect(cxButton1, &QPushButton::clicked, this, &TfmLogin::cxButton1Click);
    return page;
}

QWidget *TfmLogin::buildDownloadPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("cxTabSheet3"));
    lblDownloadMessage = new QLabel(QStringLiteral("업데이트 파일을 다운로드\n"
                                                   "하고 있습니다.\n"
                                                   "\n"
                                                   "잠시만 기다리세요..."),
                                    page);
    lblDownloadMessage->setObjectName(QStringLiteral("lblDownloadMessage"));
    lblDownloadMessage->setAlignment(Qt::AlignCenter);
    lblDownloadMessage->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(lblDownloadMessage);
    layout->addStretch();
    return page;
}

void TfmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shows coming from the window system, such as a restore after minimising, are spontaneous and
    // do not re-run FormShow; only the program's own show does.
    if (event->spontaneous())
        return;
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    FormShow();
}

void TfmLogin::FormShow()
{
    // A new manager is made on each show. It is built and chained before the old one is released,
    // and the old one's destructor then unlinks it from the middle of the chain.
    appmgr = std::make_unique<TAppManager>(true, true);
    const QFileInfo program(programFile());
    AppFolder = QDir::toNativeSeparators(program.absolutePath());
    // Ensures a trailing native separator, for example "C:\App" becomes "C:\App\", so later code
    // can append a file name directly.
    if (!AppFolder.endsWith(QDir::separator()))
        AppFolder += QDir::separator();
    edtRegYear->setText(QString::number(QDate::currentDate().year()));
    AppVersion = GetFileVersionText(program.absoluteFilePath());
    lblVersion->setText(QStringLiteral("현재버전:") + AppVersion);
    cxPageControl1->setCurrentIndex(0);
    edtSearchName->setFocus();
    // The check needs the server: it runs once the window has shown at its own size, not inside
    // the show. A failure is told and the login page stays.
    QMetaObject::invokeMethod(
        this,
        [this] {
            try {
                CheckServerVersion();
            } catch (const AppError &e) {
                if (!data::allCallsEnded())
                    tellStartupFailure(e);
            }
        },
        Qt::QueuedConnection);
}

void TfmLogin::tellStartupFailure(const AppError &error)
{
    Log::error(QStringLiteral("version check when the login window opened: ") + error.message());
    // Null when the error is not a DbError; only then is the connection wording skipped.
    const auto *db = dynamic_cast<const data::DbError *>(&error);
    // A setting the deployment left out (the server's password) is said as it is: nobody can log
    // in until it is filled in.
    const QString missing = UniConnectServer->settings().missingSetting();
    // The order of choice: a missing setting's own text first, then the connection-failure message
    // for DbError of kind Connection, otherwise the general version-check message.
    const QString text =
        !missing.isEmpty() ? missing
        : db && db->kind() == data::DbError::Kind::Connection
            ? QStringLiteral("데이터베이스 서버에 연결할 수 없습니다. 인터넷 연결을 확인한 후 다시 "
                             "로그인하세요. 계속 연결되지 않으면 협회 사무국에 문의하세요.")
            : QStringLiteral("서버에서 프로그램 버전을 확인하지 못했습니다. 잠시 후 다시 로그인하세요. "
                             "계속 안 되면 협회 사무국에 문의하세요.");
    // The error box is posted to the event loop rather than opened inside the catch that called
    // this method.
    QMetaObject::invokeMethod(
        this, [this, text] { MessageService::error(this, text); }, Qt::QueuedConnection);
}

void TfmLogin::keyPressEvent(QKeyEvent *event)
{
    // Escape is accepted and dropped before QDialog sees it; otherwise QDialog would reject and
    // close the login.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfmLogin::CheckServerVersion()
{
    const QString v = Updater::GetServerVersion(*VERSION_MANAGER_SEL);
    // An empty answer means no version is published and the login goes on. For example, a server
    // "1.3.0" against AppVersion "1.2.9" goes on to the update page if Updater::IsNewer accepts
    // it.
    if (v.isEmpty() || !Updater::IsNewer(v, AppVersion))
        return false;
    lblUpdateVersion->setText(QStringLiteral("새버전: %1").arg(v));
    // Switching pages also hides the login fields, so the user can only download the update.
    cxPageControl1->setCurrentIndex(1);
    cxButton1->setFocus();
    return true;
}

void TfmLogin::answerAfterCalls(void (TfmLogin::*click)())
{
    // One answer however often it was clicked meanwhile: a second would log in again.
    if (m_clickWaiting)
        return;
    // The flag is cleared inside the callback itself, so a click that arrives after the answer has
    // run schedules a new one.
    m_clickWaiting = true;
    UniConnectServer->afterCalls(this, SlotGuard::guarded([this, click] {
                                     m_clickWaiting = false;
                                     // Skipped when the window has been hidden or already accepted
                                     // by the time the calls end, so a late click cannot log in
                                     // twice.
                                     if (isVisible() && result() != QDialog::Accepted)
                                         (this->*click)();
                                 }));
}

void TfmLogin::btnLoginClick()
{
    // A click that comes while the window's own call is still out (the version check as the
    // window opens) is answered after it: the dialog cannot end before its loop runs.
    if (UniConnectServer->isCalling()) {
        answerAfterCalls(&TfmLogin::btnLoginClick);
        return;
    }
    if (edtSearchName->text().isEmpty()) {
        MessageService::show(this, QStringLiteral("이름을 입력하세요."));
        edtSearchName->setFocus();
        return;
    }
    if (edtSearchBirth->text().isEmpty()) {
        MessageService::show(this, QStringLiteral("비밀번호를 입력하세요."));
        edtSearchBirth->setFocus();
        return;
    }
    bool ok = false;
    // Leading and trailing spaces are tolerated ("2024 " gives 2024). An empty or non-numeric year
    // throws ConversionError, which this handler does not catch.
    const int year = edtRegYear->text().trimmed().toInt(&ok);
    if (!ok)
        throw ConversionError(
            QStringLiteral("등록년도 '%1'은(는) 올바른 숫자가 아닙니다. 등록년도를 숫자로 입력하세요.")
                .arg(edtRegYear->text()));
    // Checked again here: a server that could not be reached when the window opened must not
    // let an outdated program past the mandatory update.
    if (CheckServerVersion())
        return;
    LoginName = edtSearchName->text();
    LoginBirth = edtSearchBirth->text();

    // rbSchool gives LoginMode 0; on the dojang path below, rbCenter gives 1 and rbCenter2 gives
    // 2.
    if (rbSchool->isChecked()) {
        data::StoredProc &p = *REGISTED_DIRECTOR_SEL_SEARCH2;
        p.setParam(QStringLiteral("RYEAR"), year);
        p.setParam(QStringLiteral("NAME"), LoginName);
        p.setParam(QStringLiteral("JUMIN"), LoginBirth);
        requery(p);
        // No matching row leaves the dialog open on the login page with a prompt to sign up.
        if (p.recordCount() == 0) {
            MessageService::show(this, QStringLiteral("등록된 자료가 없습니다. 임원등록을 하세요."));
            return;
        }
        // Only the first row is read, even when several match the name and password.
        p.first();
        RegYear = year;
        DirectorName = LoginName;
        // These globals are set only after a successful lookup, so a failed attempt leaves the
        // earlier values in place.
        DirectorId = p.fieldInt(QStringLiteral("ID"));
        DirectorJumin = p.fieldString(QStringLiteral("M_JUMIN"));
        DirectorApproved = p.fieldInt(QStringLiteral("APPROVED"));
        LoginMode = 0;
        accept();
        return;
    }

    // Both dojang modes: the same lookup by name and password, no year.
    data::StoredProc &p = *REGISTED_CENTER_SEL_SEARCH;
    p.setParam(QStringLiteral("NAME"), LoginName);
    p.setParam(QStringLiteral("JUMIN"), LoginBirth);
    requery(p);
    if (p.recordCount() == 0) {
        MessageService::show(this,
                             QStringLiteral("등록된 도장(체육관) 자료가 없습니다. 도장등록 요청을 하세요."));
        return;
    }
    p.first();
    // The whole result, columns and all rows, is copied into globals for later use; the first
    // row's ID and names are also kept apart.
    CenterColumns.clear();
    for (int c = 0; c < p.columnCount(); ++c)
        CenterColumns << p.columnName(c);
    CenterRows = p.rows();
    CenterId = p.fieldInt(QStringLiteral("ID"));
    CenterName = p.fieldString(QStringLiteral("CENTER_NAME"));
    CenterOwner = p.fieldString(QStringLiteral("C_NAME"));
    LoginMode = rbCenter->isChecked() ? 1 : 2;
    accept();
}

void TfmLogin::btnAddUserClick()
{
    if (UniConnectServer->isCalling()) {
        answerAfterCalls(&TfmLogin::btnAddUserClick);
        return;
    }
    // A sign-up logs in too: the same check as the login button.
    if (CheckServerVersion())
        return;
    // The unique_ptr deletes the sign-up dialog when this method returns, whether or not it was
    // accepted. Deleting it also removes it from this window's children.
    std::unique_ptr<QWidget> w(CreateWindowClass(QStringLiteral("TfmLoginUserEdit"), this));
    auto *dialog = qobject_cast<QDialog *>(w.get());
    // Null when the name is not registered or the created widget is not a QDialog; the widget is
    // still freed by the unique_ptr.
    if (!dialog)
        return;
    // A completed sign-up counts as a login, so the login dialog accepts as well.
    if (dialog->exec() == QDialog::Accepted)
        accept();
}
