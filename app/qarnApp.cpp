#include "app/qarnApp.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

namespace {

TAppManager *g_top = nullptr;

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isSingleLineEdit(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

// The combo box the widget is, or belongs to (its line edit, or the list of its open popup).
QComboBox *comboOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *combo = qobject_cast<QComboBox *>(p))
            return combo;
        if (p != w && p->isWindow() && !(p->windowFlags() & Qt::Popup))
            break;
    }
    return nullptr;
}

bool isDroppedDown(QWidget *w)
{
    QComboBox *combo = comboOf(w);
    return combo && combo->view() && combo->view()->isVisible();
}

bool isListBox(QWidget *w)
{
    return qobject_cast<QListView *>(w) != nullptr;
}

// The controls on which Enter means "next field".
bool isFieldControl(QWidget *w)
{
    return isSingleLineEdit(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w) ||
           isListBox(w) || comboOf(w) != nullptr;
}

// The default button nearest to the focused control within its window: the work form's own
// before the frame's.
QPushButton *defaultButtonFor(QWidget *focused)
{
    QWidget *win = focused->window();
    for (QWidget *a = focused->parentWidget(); a; a = a->parentWidget()) {
        const auto buttons = a->findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            if (b->window() == win && b->isDefault() && b->isVisible() && b->isEnabled())
                return b;
        }
        if (a == win)
            break;
    }
    return nullptr;
}

// Qt's own dialogs (file, print, message and the like) keep their keys: Enter in a file dialog's
// name box opens or saves the file there. The rules are for the program's own windows.
bool isQtDialog(const QWidget *window)
{
    static const char *const kDialogs[] = {
        "QFileDialog",      "QMessageBox",         "QInputDialog",  "QColorDialog",
        "QFontDialog",      "QProgressDialog",     "QErrorMessage", "QAbstractPrintDialog",
        "QPageSetupDialog", "QPrintPreviewDialog", "QWizard"};
    for (const char *name : kDialogs) {
        if (window->inherits(name))
            return true;
    }
    return false;
}

// The one application event filter; it hands each key message of the focused control to the
// newest manager and then carries out what the chain decided.
class KeyDispatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        if (m_sending || !g_top)
            return false;
        auto *receiver = qobject_cast<QWidget *>(watched);
        // Only the message as it reaches the focused control; not again while it travels to
        // the parents.
        if (!receiver || receiver != QApplication::focusWidget() || isQtDialog(receiver->window()))
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);

        TAppManager::Message msg;
        msg.keyDown = event->type() == QEvent::KeyPress;
        msg.key = ke->key();
        msg.modifiers =
            ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        msg.mouseButtonsHeld = QGuiApplication::mouseButtons() != Qt::NoButton;
        msg.focused = receiver;
        const int key = msg.key;
        const Qt::KeyboardModifiers modifiers = msg.modifiers;

        g_top->AppMessage(msg);

        if (msg.key == key && msg.modifiers == modifiers)
            return false;
        if (msg.key == Qt::Key_Tab && key != Qt::Key_Tab) {
            if (msg.keyDown && msg.focused)
                send(msg.focused, QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
            return true;
        }
        if (msg.key == 0) {
            if (msg.keyDown && msg.focused && msg.focusPrevious)
                send(msg.focused, QKeyEvent(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier));
            if (msg.keyDown && msg.focused && msg.pressDefault) {
                if (QPushButton *b = defaultButtonFor(msg.focused))
                    b->click();
            }
            return true;
        }
        // Only the modifiers changed (Ctrl+Enter on an open list acts as a plain Enter).
        send(receiver,
             QKeyEvent(event->type(), msg.key, msg.modifiers | (ke->modifiers() & Qt::KeypadModifier),
                       ke->text(), ke->isAutoRepeat(), ushort(ke->count())));
        return true;
    }

private:
    void send(QWidget *to, QKeyEvent &&event)
    {
        m_sending = true;
        QCoreApplication::sendEvent(to, &event);
        m_sending = false;
    }

    bool m_sending = false;
};

KeyDispatcher *g_dispatcher = nullptr;

} // namespace

TAppManager::TAppManager(bool EnterThrough, bool UpdownThrough, QObject *parent)
    : QObject(parent), UpdownNext(UpdownThrough), ReturnNext(EnterThrough)
{
    FOnMessage = g_top;
    g_top = this;
    if (!g_dispatcher && QCoreApplication::instance()) {
        g_dispatcher = new KeyDispatcher(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(g_dispatcher);
    }
}

TAppManager::~TAppManager()
{
    if (g_top == this) {
        g_top = FOnMessage;
    } else {
        // Freed out of order: unlink, so no manager keeps calling a freed one.
        for (TAppManager *m = g_top; m; m = m->FOnMessage) {
            if (m->FOnMessage == this) {
                m->FOnMessage = FOnMessage;
                break;
            }
        }
    }
}

TAppManager *TAppManager::installed()
{
    return g_top;
}

void TAppManager::AppMessage(Message &msg)
{
    QWidget *focused = msg.focused;
    const bool noModifier = msg.modifiers == Qt::NoModifier && !msg.mouseButtonsHeld;
    const bool ctrlOnly = msg.modifiers == Qt::ControlModifier && !msg.mouseButtonsHeld;

    if (focused && ReturnNext && isEnter(msg.key)) {
        if (!noModifier && !ctrlOnly) {
            // Shift+Enter, Alt+Enter and the like keep their meaning.
        } else if (isDroppedDown(focused)) {
            if (ctrlOnly)
                msg.modifiers &= ~Qt::ControlModifier;
        } else if (isFieldControl(focused)) {
            if (noModifier) {
                msg.key = Qt::Key_Tab;
            } else {
                msg.key = 0;
                if (msg.keyDown) {
                    msg.modifiers &= ~Qt::ControlModifier;
                    msg.pressDefault = true;
                }
            }
        }
    } else if (focused && UpdownNext && noModifier && (msg.key == Qt::Key_Down || msg.key == Qt::Key_Up)) {
        const bool field =
            isSingleLineEdit(focused) || (qobject_cast<QComboBox *>(focused) && !isDroppedDown(focused));
        if (field && !isDroppedDown(focused)) {
            if (msg.key == Qt::Key_Down) {
                msg.key = Qt::Key_Tab;
            } else {
                msg.key = 0;
                if (msg.keyDown)
                    msg.focusPrevious = true;
            }
        }
    }

    if (FOnMessage)
        FOnMessage->AppMessage(msg);
}
