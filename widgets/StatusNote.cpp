/*
 * Registers its event type once and sends each note synchronously to the sender's top-level
 * window; a null sender sends nothing.
 */
#include "widgets/StatusNote.h"

#include <QCoreApplication>
#include <QWidget>

QEvent::Type StatusNoteEvent::type()
{
    static const auto registered = QEvent::Type(QEvent::registerEventType());
    return registered;
}

void SetStatusNote(QWidget *from, const QString &note)
{
    if (!from)
        return;
    StatusNoteEvent event(from, note);
    QCoreApplication::sendEvent(from->window(), &event);
}
