/*
 * Turns a competition's entry status into a sentence and applies it to buttons: a tooltip, a
 * status-bar hint and the window's status note. Status 2 disables the buttons, 1 and 3 enable
 * them, 0 leaves them as they are.
 */
#include "widgets/CompetStatus.h"

#include "widgets/StatusNote.h"

#include <QPushButton>

namespace {
const char kHint[] = "vornHint"; // a button's own status-bar hint while a note replaces it
}

namespace CompetStatus {

QString closedNote(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("접수를 준비 중인 대회입니다.");
    case 2:
        return QStringLiteral("접수가 마감된 대회입니다.");
    default:
        return {};
    }
}

void apply(int status, const QList<QPushButton *> &buttons, QWidget *window)
{
    const QString note = closedNote(status);
    for (QPushButton *b : buttons) {
        // The button's own hint is saved once, before the first note replaces it, so a later
        // status 1 or 3 can restore it.
        if (!b->property(kHint).isValid())
            b->setProperty(kHint, b->statusTip());
        if (status == 1 || status == 3)
            b->setEnabled(true);
        else if (status == 2)
            b->setEnabled(false);
        b->setToolTip(note);
        b->setStatusTip(note.isEmpty() ? b->property(kHint).toString() : note);
    }
    SetStatusNote(window, note);
}

} // namespace CompetStatus
