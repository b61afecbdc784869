#pragma once

#include <QEvent>
#include <QString>

class QWidget;

// A sentence a work window leaves in the main window's status bar until it changes it or
// closes, such as why its buttons do nothing. The hint of the control under the mouse still
// takes its place while the mouse is there.
class StatusNoteEvent : public QEvent
{
public:
    StatusNoteEvent(QWidget *source, const QString &note) : QEvent(type()), m_source(source), m_note(note) {}
    static QEvent::Type type();
    // The widget that left the note.
    QWidget *source() const { return m_source; }
    QString note() const { return m_note; }

private:
    QWidget *m_source;
    QString m_note;
};

// Tells the window `from` lies in; a window without a status bar ignores it.
void SetStatusNote(QWidget *from, const QString &note);
