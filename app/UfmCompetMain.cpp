/*
 * Builds the main window: a fixed panel whose four buttons open work windows inside a WindowArea,
 * and a five-panel status bar. Every button goes through OpenChildForm, which closes windows
 * lacking the class property, raises or replaces the open work window, and creates the new one by
 * class name. Panel 0 shows the status tip under the mouse, otherwise the last note a work window
 * posted; that note is cleared when its window is destroyed. Which buttons are enabled follows
 * LoginMode each time the program shows the window.
 */
#include "app/UfmCompetMain.h"

#include "app/GlobalVars.h"
#include "app/Localisation.h"
#include "app/WorkWindows.h"
#include "app/qarnApp.h"
#include "data/Connection.h"
#include "data/UDataModule1.h"
#include "widgets/MessageService.h"
#include "widgets/SlotGuard.h"
#include "widgets/StatusNote.h"
#include "widgets/WindowArea.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStatusTipEvent>

using namespace GlobalVars;

namespace {

// Dynamic property read by ActiveWorkWindow and OpenChildForm: windows carrying it count as work
// windows, those without it are closed as previews.
const char kClassProperty[] = "vornClassName";

// Repainting is suspended while one work window replaces another.
class UpdatesSuspended
{
public:
    // QPointer lets the destructor do nothing when the widget is gone by then.
    explicit UpdatesSuspended(QWidget *w) : m_w(w) { m_w->setUpdatesEnabled(false); }
    ~UpdatesSuspended()
    {
        if (m_w)
            m_w->setUpdatesEnabled(true);
    }

private:
    QPointer<QWidget> m_w;
};

// Keys go to the new work window, not to the button behind it.
void focusFirstField(QWidget *w)
{
    // Focus already inside the window is left where it is.
    if (w->isAncestorOf(QApplication::focusWidget()))
        return;
    // Walks the focus chain from w round back to w, taking the first visible, enabled descendant
    // that accepts Tab; w itself gets focus when none does.
    for (QWidget *c = w->nextInFocusChain(); c && c != w; c = c->nextInFocusChain()) {
        if (w->isAncestorOf(c) && c->isVisibleTo(w) && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) {
            c->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    w->setFocus(Qt::OtherFocusReason);
}

} // namespace

TfmCompetMain::TfmCompetMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmCompetMain"));
    buildLayout();

    // Hints go to panel 0 (see event()); keyboard navigation chains onto the login window's.
    appmgr = std::make_unique<TAppManager>(true, true);

    // Parented to the window and removed in the destructor; installed only when pellkorean.ini in
    // AppFolder could be read, which needs AppFolder to end with a separator.
    cxLocalizer1 = new TcxLocalizer(this);
    cxLocalizer1->setObjectName(QStringLiteral("cxLocalizer1"));
    if (cxLocalizer1->LoadFromFile(AppFolder + QStringLiteral("pellkorean.ini")))
        QCoreApplication::installTranslator(cxLocalizer1);

    m_panels[1]->setText(QStringLiteral("버전: ") + AppVersion);
    // Which database the session works on: the association's server, or the demo database.
    const bool demo = DataModule1 ? DataModule1->UniConnection1->settings().embedded()
                                  : data::ConnectionSettings::load().embedded();
    m_panels[2]->setText(demo ? QStringLiteral("데모 데이터베이스") : QStringLiteral("서버모드"));
}

TfmCompetMain::~TfmCompetMain()
{
    // The windows inside go first, while the status bar they may write to still exists.
    delete m_clientArea;
    m_clientArea = nullptr;
    // Taken out of the application before it is deleted with the window, so Qt no longer asks it
    // for texts.
    QCoreApplication::removeTranslator(cxLocalizer1);
}

void TfmCompetMain::buildLayout()
{
    setWindowTitle(QStringLiteral("온라인 대회접수"));

    m_clientArea = new WindowArea(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(m_clientArea);

    pnlMain = new QWidget(m_clientArea);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    // Fixed pixel geometry: the white panel sits at 283,104 and is 625 by 440 inside the 1184 by
    // 722 window.
    pnlMain->setGeometry(283, 104, 625, 440);
    pnlMain->setAutoFillBackground(true);
    QPalette panelPalette = pnlMain->palette();
    panelPalette.setColor(QPalette::Window, Qt::white);
    pnlMain->setPalette(panelPalette);

    lblTitle = new QLabel(QStringLiteral("온라인 대회접수"), pnlMain);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(0, 0, 625, 56);
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setAutoFillBackground(true);
    QPalette stripPalette = lblTitle->palette();
    stripPalette.setColor(QPalette::Window, QColor(0xa6, 0xca, 0xf0));
    stripPalette.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x80));
    lblTitle->setPalette(stripPalette);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(27);
    lblTitle->setFont(titleFont);

    InitShellResources();
    imgLogo = new QLabel(pnlMain);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(212, 64, 405, 368);
    imgLogo->setAlignment(Qt::AlignCenter);
    // The logo is scaled once to the label's 405 by 368, keeping its aspect ratio.
    imgLogo->setPixmap(QPixmap(QStringLiteral(":/images/main_logo.png"))
                           .scaled(imgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    struct ButtonDef
    {
        QPushButton **button;
        const char *name;
        QString caption;
        QString hint;
        void (TfmCompetMain::*click)();
    };
    // Each entry gives where to store the button, its object name, caption, status hint and click
    // handler.
    const ButtonDef buttons[] = {
        {&btnDirectorEdit, "btnDirectorEdit", QStringLiteral("임원정보"),
         QStringLiteral("임원정보 조회 및 수정(소속학교(단체) 및 첨부파일 등록)"),
         &TfmCompetMain::btnDirectorEditClick},
        {&btnCenterInfo, "btnCenterInfo", QStringLiteral("도장정보"), QStringLiteral("품새 출전선수 등록"),
         &TfmCompetMain::btnCenterInfoClick},
        {&btnRegFight, "btnRegFight", QStringLiteral("겨루기접수"),
         QStringLiteral("대회 출전선수 등록(임원등록이 완료되고 협회에서 승인된 임원만 등록이 가능합니다."),
         &TfmCompetMain::btnRegFightClick},
        {&btnRegPumsae, "btnRegPumsae", QStringLiteral("품새접수"), QStringLiteral("품새 출전선수 등록"),
         &TfmCompetMain::btnRegPumsaeClick},
    };
    // Buttons start 84 pixels down and step by 66: tops 84, 150, 216 and 282, each 50 high,
    // leaving 16 pixels between them.
    int top = 84;
    for (const ButtonDef &def : buttons) {
        auto *b = new QPushButton(def.caption, pnlMain);
        b->setObjectName(QLatin1String(def.name));
        b->setGeometry(16, top, 184, 50);
        QFont f = b->font();
        f.setBold(true);
        f.setPixelSize(19);
        b->setFont(f);
        // The long hint goes to the status bar only, no tooltip.
        b->setStatusTip(def.hint);
        b->setAutoDefault(true);
        SlotGuard::connect(b, &QPushButton::clicked, this, def.click);
        *def.button = b;
        top += 66;
    }

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Pixel widths; panel 0 holds hints and notes, panel 1 the version, panel 2 the database kind.
    const int widths[] = {500, 150, 150, 150, 50};
    for (int i = 0; i < 5; ++i) {
        auto *panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        panel->setFixedWidth(widths[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(panel);
        m_panels << panel;
    }
    setStatusBar(StatusBar1);

    resize(1184, 722);
}

QLabel *TfmCompetMain::StatusPanel(int index) const
{
    // value() gives null for an index outside 0..4 instead of failing.
    return m_panels.value(index);
}

void TfmCompetMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only a show the program asks for recentres the window and sets the buttons; one from the
    // window system does not.
    if (event->spontaneous())
        return;
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    FormShow();
}

void TfmCompetMain::FormShow()
{
    // Mode 0 (official) enables director editing and sparring; mode 1 enables dojang info and
    // pumsae; mode 2 enables dojang info and sparring.
    btnDirectorEdit->setEnabled(LoginMode == 0);
    btnCenterInfo->setEnabled(LoginMode == 1 || LoginMode == 2);
    btnRegFight->setEnabled(LoginMode == 0 || LoginMode == 2);
    btnRegPumsae->setEnabled(LoginMode == 1);
}

bool TfmCompetMain::event(QEvent *event)
{
    // The hint of the control under the mouse goes to panel 0 instead of over all panels; the
    // work window's note stays there while no hint is shown.
    if (event->type() == QEvent::StatusTip) {
        m_hint = static_cast<QStatusTipEvent *>(event)->tip();
        showHintOrNote();
        // Accepted and not passed on, so QMainWindow does not write the tip across the whole
        // status bar; an empty tip brings the note back.
        return true;
    }
    if (event->type() == StatusNoteEvent::type()) {
        auto *note = static_cast<StatusNoteEvent *>(event);
        m_note = note->note();
        m_noteOwner = nullptr;
        // Walks up from the sender without stopping, so the outermost ancestor that is a child
        // window of the area becomes the owner.
        for (QWidget *w = note->source(); w; w = w->parentWidget()) {
            if (WindowArea::isChildWindow(w))
                m_noteOwner = w;
        }
        showHintOrNote();
        return true;
    }
    return QMainWindow::event(event);
}

void TfmCompetMain::showHintOrNote()
{
    m_panels[0]->setText(m_hint.isEmpty() ? m_note : m_hint);
}

QWidget *TfmCompetMain::ClientArea() const
{
    return m_clientArea;
}

QWidget *TfmCompetMain::ActiveWorkWindow() const
{
    // The first window carrying the class property is taken as the work window.
    const auto windows = m_clientArea->windows();
    for (QWidget *w : windows) {
        if (w->property(kClassProperty).isValid())
            return w;
    }
    return nullptr;
}

void TfmCompetMain::OpenChildForm(const QString &className)
{
    // Repainting resumes when this guard leaves scope, on every return below.
    UpdatesSuspended suspended(m_clientArea);

    // Previews belong to the moment they were made: they go whatever the button opens.
    const auto windows = m_clientArea->windows();
    for (QWidget *w : windows) {
        if (!w->property(kClassProperty).isValid())
            w->close();
    }

    if (QWidget *open = ActiveWorkWindow()) {
        // Names match regardless of case: "tfmathletes" finds an open TfmAthletes, which is raised
        // rather than made again.
        if (open->property(kClassProperty).toString().compare(className, Qt::CaseInsensitive) == 0) {
            open->raise();
            open->activateWindow();
            return;
        }
        // When the open window refuses to close, it stays and nothing new is opened.
        if (!open->close())
            return;
    }

    QWidget *w = CreateWindowClass(className, m_clientArea);
    // An unknown class name gives null and nothing opens.
    if (!w)
        return;
    // A note goes with the window that left it.
    connect(w, &QObject::destroyed, this, [this](QObject *gone) {
        if (gone != m_noteOwner)
            return;
        m_note.clear();
        m_noteOwner = nullptr;
        showHintOrNote();
    });
    // Deleted on close, which emits destroyed and so clears the note it left.
    w->setAttribute(Qt::WA_DeleteOnClose);
    m_clientArea->addWindow(w);
    focusFirstField(w);
}

void TfmCompetMain::btnDirectorEditClick()
{
    OpenChildForm(QStringLiteral("TfmCoachRegist"));
}

void TfmCompetMain::btnCenterInfoClick()
{
    OpenChildForm(QStringLiteral("TfmCenterRegist"));
}

void TfmCompetMain::btnRegFightClick()
{
    // An official must be approved (DirectorApproved 1) before the entry list opens; mode 1 does
    // nothing here, and its button is disabled by FormShow.
    if (LoginMode == 0) {
        if (DirectorApproved == 1)
            OpenChildForm(QStringLiteral("TfmAthletes"));
        else
            MessageService::show(this,
                                 QStringLiteral("승인된 임원만 등록을 할 수 있습니다. 협회에 문의 하세요."));
    } else if (LoginMode == 2) {
        OpenChildForm(QStringLiteral("TfmAthletesCenter"));
    }
}

void TfmCompetMain::btnRegPumsaeClick()
{
    OpenChildForm(QStringLiteral("TfmAthletesPum"));
}
