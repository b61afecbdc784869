#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Keyboard navigation for entry forms: Enter moves to the next field, Up and Down move
// between fields, Ctrl+Enter presses the form's default button. Drop-down lists and memos
// keep their keys.
//
// Every window that installs one keeps it exactly as long as it lives. Managers chain: the
// newest sees a key first, then hands the (possibly rewritten) key to the one installed
// before it; a key already turned into Tab or swallowed is left alone by the later ones, so
// effects never double. Destroying a manager restores the one it replaced.
class TAppManager : public QObject
{
    Q_OBJECT
public:
    // One key message as the managers see it. `key` is rewritten to Qt::Key_Tab (next field)
    // or 0 (swallowed); the requested follow-up actions run once after the whole chain.
    struct Message
    {
        bool keyDown = true;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool mouseButtonsHeld = false;
        QPointer<QWidget> focused;
        bool focusPrevious = false; // Up: move focus to the previous field
        bool pressDefault = false;  // Ctrl+Enter: press the form's default button
    };

    TAppManager(bool EnterThrough, bool UpdownThrough, QObject *parent = nullptr);
    ~TAppManager() override;

    bool UpdownNext;
    bool ReturnNext;

    // Applies this manager's rules to the message, then passes it to the manager installed
    // before this one. Never marks the message handled.
    void AppMessage(Message &msg);

    // The manager that sees keys first (the newest), or null.
    static TAppManager *installed();

private:
    TAppManager *FOnMessage = nullptr;
};
