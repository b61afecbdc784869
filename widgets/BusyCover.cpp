/*
 * Lays a see-through child widget over a window so that the window's own input waits while its
 * server calls run, and lifts it when the last call ends. TBusyCover::cover finds the window's one
 * cover by object name or makes it, then adds the call. Each call's finish or destruction reaches
 * callEnded, which drops calls that are gone or finished and, once none remain, stops filtering,
 * gives focus back and deletes the cover. Two single-shot timers started in the constructor stage
 * what is seen: the panel and the dimming at kShowAfterMs, and the cancel button at
 * kCancelAfterMs. The Busy functions build on this: watch counts a window's pending calls in a
 * property and tells failures, loadAfterShow marks the first load as started, and idle reads both.
 */
#include "widgets/BusyCover.h"

#include "data/DbError.h"
#include "data/PendingCall.h"
#include "widgets/SlotGuard.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The object name by which of() finds a window's cover; cover() looks it up before making one, so
// a window gets one cover for all its calls.
const char kCoverName[] = "busyCover";
} // namespace

TBusyCover::TBusyCover(QWidget *window) : QWidget(window), m_window(window)
{
    setObjectName(QLatin1String(kCoverName));
    setAccessibleName(QStringLiteral("작업 중"));
    setFocusPolicy(Qt::StrongFocus);
    // Mouse events the cover leaves unaccepted do not go on to the window beneath it.
    setAttribute(Qt::WA_NoMousePropagation);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("busyPanel"));
    panel->setAutoFillBackground(true);
    m_label = new QLabel(panel);
    m_label->setObjectName(QStringLiteral("lblBusy"));
    m_cancel = new QPushButton(QStringLiteral("취소"), panel);
    m_cancel->setObjectName(QStringLiteral("btnBusyCancel"));
    m_cancel->setAccessibleName(QStringLiteral("취소"));
    m_cancel->hide();
    auto *row = new QHBoxLayout(panel);
    row->addWidget(m_label);
    row->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addStretch();
    middle->addWidget(panel);
    middle->addStretch();
    layout->addLayout(middle);
    layout->addStretch();
    // Until the show timer fires, the panel stays hidden and paintEvent draws nothing, so a short
    // call blocks input without any visible flicker.
    panel->hide();

    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    // After kShowAfterMs the panel and busy cursor appear; update() repaints now that the timer is
    // inactive, so paintEvent dims the window.
    connect(m_showTimer, &QTimer::timeout, this, [this, panel] {
        panel->show();
        setCursor(Qt::BusyCursor);
        update();
    });
    m_cancelTimer = new QTimer(this);
    m_cancelTimer->setSingleShot(true);
    connect(m_cancelTimer, &QTimer::timeout, m_cancel, &QWidget::show);
    connect(m_cancel, &QPushButton::clicked, this, &TBusyCover::cancelAll);

    // The window filter follows resizes for place(); the application filter sees events sent to
    // any widget, so clicks and keys on the window's descendants are caught too.
    m_window->installEventFilter(this);
    qApp->installEventFilter(this);
    place();
    show();
    raise();
    // Focus is taken only from a widget inside the window; focus in another window is left alone,
    // and m_focus is then cleared so callEnded restores nothing.
    m_focus = QApplication::focusWidget();
    if (m_focus && inWindow(m_focus))
        setFocus();
    else
        m_focus = nullptr;
    // Both delays count from the cover's creation, that is from the window's first call, not from
    // calls added later.
    m_showTimer->start(kShowAfterMs);
    m_cancelTimer->start(kCancelAfterMs);
}

TBusyCover *TBusyCover::of(const QWidget *window)
{
    return window ? window->findChild<TBusyCover *>(QLatin1String(kCoverName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void TBusyCover::cover(QWidget *window, data::PendingCall *call, const QString &text)
{
    // A null window or call, or a call already finished, gets no cover.
    if (!window || !call || call->isFinished())
        return;
    TBusyCover *c = of(window);
    if (!c)
        c = new TBusyCover(window);
    c->add(call, text);
}

void TBusyCover::add(data::PendingCall *call, const QString &text)
{
    // The label names the latest call: a load covered, then a save added, shows the save's text.
    m_calls << call;
    m_label->setText(text);
    setAccessibleDescription(text);
    connect(call, &data::PendingCall::finished, this, &TBusyCover::callEnded);
    // Queued, so callEnded runs after the destruction is complete, when the call's QPointer in
    // m_calls reads null and removeIf drops it.
    connect(call, &QObject::destroyed, this, &TBusyCover::callEnded, Qt::QueuedConnection);
}

QString TBusyCover::text() const
{
    return m_label->text();
}

bool TBusyCover::cancelShown() const
{
    return m_cancel->isVisible();
}

void TBusyCover::callEnded()
{
    // Two calls, one finishes: one remains pending, so the cover stays and only the second end
    // lifts it.
    m_calls.removeIf([](const QPointer<data::PendingCall> &c) { return !c || c->isFinished(); });
    if (!m_calls.isEmpty())
        return;
    qApp->removeEventFilter(this);
    // Held in a guard before hide(); a focus widget destroyed meanwhile reads null and focus is
    // not set.
    const QPointer<QWidget> focus = m_focus;
    hide();
    if (focus)
        focus->setFocus();
    // Deferred because callEnded runs from inside a signal of a call or of the cover's own button.
    deleteLater();
}

void TBusyCover::cancelAll()
{
    // Iterates a copy, so callEnded may prune m_calls during the loop without disturbing it.
    const auto calls = m_calls;
    for (const QPointer<data::PendingCall> &c : calls)
        if (c)
            c->cancel();
    // Disabling the button also stops Esc, which eventFilter honours only while the button is
    // enabled, so the calls are cancelled once.
    m_cancel->setEnabled(false);
    m_label->setText(QStringLiteral("취소하는 중…"));
}

void TBusyCover::place()
{
    // The cover is a child, so the window's rect in its own coordinates covers all of it.
    setGeometry(m_window->rect());
}

bool TBusyCover::inWindow(QObject *o) const
{
    // Walks up the parent chain: a button in one of the window's group boxes reaches m_window and
    // counts; a message box parented to the window stops at its own isWindow() and keeps working.
    for (auto *w = qobject_cast<QWidget *>(o); w; w = w->parentWidget()) {
        if (w == this)
            return false; // the cover's own button answers
        if (w == m_window)
            return true;
        if (w->isWindow())
            return false; // a dialog of the window's (a message) is a window of its own
    }
    return false;
}

bool TBusyCover::eventFilter(QObject *watched, QEvent *event)
{
    // Geometry follows resizes even while the cover is hidden, before the visibility check.
    if (watched == m_window && event->type() == QEvent::Resize)
        place();
    // Once callEnded has hidden the cover, every event passes.
    if (!isVisible())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        // The window's input waits for the answer; Esc asks to cancel once "취소" is shown. Keys
        // the cover itself gets would go on to the window.
        if (inWindow(watched) || (watched == this && event->type() != QEvent::MouseButtonPress &&
                                  event->type() != QEvent::MouseButtonRelease)) {
            // Esc counts only after kCancelAfterMs has shown the button and before a cancel has
            // disabled it.
            if (event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_cancel->isVisible() &&
                m_cancel->isEnabled())
                cancelAll();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void TBusyCover::paintEvent(QPaintEvent *)
{
    // The show timer is active only during the first kShowAfterMs, so the dimming starts with the
    // panel.
    if (!m_showTimer->isActive()) {
        QPainter p(this);
        p.fillRect(rect(), QColor(255, 255, 255, 120));
    }
}

bool TBusyCover::focusNextPrevChild(bool)
{
    // Returning false keeps Tab and Backtab from moving focus off the cover into the covered
    // window.
    return false; // Tab stays on the cover while the window waits
}

namespace Busy {

namespace {
// Window property counting watched calls that have not finished; idle reads it.
const char kPending[] = "vornPendingCalls";
// Window property set when the first load begins, so a window not yet loaded never reads as idle.
const char kStarted[] = "vornLoadStarted";
} // namespace

void loadAfterShow(QWidget *window, std::function<void()> load)
{
    // A zero-delay timer with the window as context runs the load after the current event
    // handling, and not at all if the window is destroyed first.
    QTimer::singleShot(0, window, [window, load = std::move(load)] {
        window->setProperty(kStarted, true);
        SlotGuard::loadOrClose(window, load);
    });
}

std::function<void(const data::DbError &)> closing(QWidget *window)
{
    // The guard lets the handler outlive the window; closing is deferred so it does not happen
    // inside the failure handling.
    return [window = QPointer<QWidget>(window)](const data::DbError &e) {
        if (window) {
            QTimer::singleShot(0, window, [window] {
                if (auto *dialog = qobject_cast<QDialog *>(window.data()))
                    dialog->reject();
                else
                    window->close();
            });
        }
        // A cancelled first load closes silently; any other error is rethrown, and watch's guarded
        // call tells it.
        if (e.kind() != data::DbError::Kind::Cancelled)
            throw e;
    };
}

bool idle(const QWidget *window)
{
    // Before loadAfterShow's timer runs, the started flag is false, so a window with zero pending
    // calls is still not idle.
    return window->property(kStarted).toBool() && window->property(kPending).toInt() == 0;
}

data::PendingCall *watch(QWidget *window, data::PendingCall *call, const QString &text,
                         std::function<void(const data::DbError &)> failed)
{
    TBusyCover::cover(window, call, text);
    // One more pending call; the matching decrement runs on finished, with the window as context.
    window->setProperty(kPending, window->property(kPending).toInt() + 1);
    QObject::connect(call, &data::PendingCall::finished, window,
                     [window] { window->setProperty(kPending, window->property(kPending).toInt() - 1); });
    // This handler is connected after the cover's own one in cover(), so on finish the cover
    // reacts first.
    QObject::connect(call, &data::PendingCall::finished, call, [call, failed = std::move(failed)] {
        const auto &e = call->error();
        if (!e)
            return;
        // The error is copied out of the call, so the handler and the throw below work on a value
        // of their own.
        const data::DbError error = *e;
        if (failed) {
            // What failed throws is caught and told by SlotGuard::guarded, as for a slot.
            SlotGuard::guarded([&] { failed(error); })();
            return;
        }
        // A load given up by the user needs no message; a save does: it tells nothing was stored.
        if (error.kind() == data::DbError::Kind::Cancelled && !call->commits())
            return;
        try {
            // Thrown and caught here so that showCurrentError has a current exception to tell.
            throw error;
        } catch (...) {
            SlotGuard::showCurrentError();
        }
    });
    return call;
}

QString loading()
{
    return QStringLiteral("목록을 불러오는 중…");
}

QString saving()
{
    return QStringLiteral("저장하는 중…");
}

QString deleting()
{
    return QStringLiteral("삭제하는 중…");
}

} // namespace Busy
