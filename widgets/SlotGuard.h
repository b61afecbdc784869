#pragma once

#include <QObject>
#include <functional>
#include <utility>

class QWidget;

// Exceptions stop at the slot. An exception that unwinds through Qt's signal code is undefined
// behaviour, so every slot that can fail is connected through guarded(): the slot runs inside a
// try block and a failure goes to showCurrentError(), the application's one handler.

namespace SlotGuard {

// Shows the exception being handled as its Korean message (MessageService::error) and writes it to
// the log, database errors with the engine's codes. Call only inside a catch block. Within one
// guarded slot (and the slots its signals run) a message is shown once: a failure that a nested
// slot already reported and that then ends the outer slot too is one error to the user.
void showCurrentError();
// The same without the once-per-action rule, for a failure the user meets again on purpose: a
// save tried again from an editor that came back.
void tellCurrentError();

namespace detail {
// Marks a guarded slot as running, for the once-per-action rule above.
class Running
{
public:
    Running();
    ~Running();
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;
};

template <typename F, typename C, typename R, typename... Args> auto wrap(F f, R (C::*)(Args...) const)
{
    return [f = std::move(f)](Args... args) {
        const Running running;
        try {
            f(std::forward<Args>(args)...);
        } catch (...) {
            showCurrentError();
        }
    };
}
} // namespace detail

// A member slot that hands its failures to the handler; the receiver may be of a derived class
// and virtual slots stay virtual.
template <typename Receiver, typename Class, typename R, typename... Args>
auto guarded(Receiver *receiver, R (Class::*slot)(Args...))
{
    return [receiver, slot](Args... args) {
        const detail::Running running;
        try {
            (receiver->*slot)(std::forward<Args>(args)...);
        } catch (...) {
            showCurrentError();
        }
    };
}

// The same for a lambda (not a generic one: its parameters decide what the signal passes).
template <typename F> auto guarded(F f)
{
    return detail::wrap(std::move(f), &F::operator());
}

// A window's load from its show event: a failure is told like a slot's and, since the window then
// holds nothing to work on, it closes (a dialog is rejected) once the show is over. The error never
// unwinds through Qt's show handling. False when the load failed.
bool loadOrClose(QWidget *window, const std::function<void()> &load);

// connect() through guarded(): the receiver is the context, so the connection ends with it.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection connect(const Sender *sender, Signal signal, Receiver *receiver, Slot slot)
{
    if constexpr (std::is_member_function_pointer_v<Slot>)
        return QObject::connect(sender, signal, receiver, guarded(receiver, slot));
    else
        return QObject::connect(sender, signal, receiver, guarded(std::move(slot)));
}

} // namespace SlotGuard
