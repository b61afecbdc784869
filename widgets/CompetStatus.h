#pragma once

#include <QList>
#include <QString>

class QPushButton;
class QWidget;

// The entry status of a competition (IS_ACTIVE): 0 준비, 1 접수, 2 마감, 3 정정. Entries are
// added, changed and deleted only in 1 and 3.
namespace CompetStatus {

// Why a competition takes no changes: a sentence for status 0 and 2, empty for 1 and 3.
QString closedNote(int status);

// The status rule of the entry lists' add, edit and delete buttons: 1 and 3 enable them, 2
// disables them, 0 leaves them as they are. For 0 and 2 the buttons' tooltips and status-bar
// hints and the main window's status bar say why; for 1 and 3 the buttons get their own hints
// back.
void apply(int status, const QList<QPushButton *> &buttons, QWidget *window);

} // namespace CompetStatus
