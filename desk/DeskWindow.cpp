/*
 * The base class every desk work window derives from. It holds the staff connection, makes
 * catalogue procedures and their models owned by the window, and posts the first FormShow once
 * after the window is first shown. Two free helpers sit beside it: Requery for result sets, and
 * saveAndClose, which decides how an editor dialog ends after a save attempt.
 */
#include "desk/DeskWindow.h"

#include "data/DbError.h"
#include "data/DeskCatalogue.h"
#include "widgets/MessageService.h"
#include "widgets/SlotGuard.h"

#include <QScopeGuard>
#include <QShowEvent>
#include <QTimer>

TDeskWindow::TDeskWindow(data::Connection *connection, QWidget *parent)
    : QWidget(parent), m_connection(connection)
{}

data::StoredProc *TDeskWindow::proc(const char *name)
{
    // The procedure's definition comes from the desk's catalogue by name, and the window is its
    // parent.
    return new data::StoredProc(m_connection, desk::deskProc(name), this);
}

data::ResultSetModel *TDeskWindow::source(data::StoredProc *proc)
{
    return new data::ResultSetModel(proc, this);
}

void TDeskWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as un-minimizing. Only the first show
    // that the program itself causes posts the load.
    if (!m_loadPosted && !event->spontaneous()) {
        m_loadPosted = true;
        // The first load runs once the window is on screen, never inside Qt's show handling.
        QTimer::singleShot(0, this, SlotGuard::guarded([this] {
                               // The scope guard sets IS_OPENED even when FormShow throws.
                               const auto opened = qScopeGuard([this] { IS_OPENED = true; });
                               FormShow();
                           }));
    }
}

bool TDeskWindow::changeRow(const std::function<void()> &change, data::StoredProc &list)
{
    // When the row is gone, list is refreshed by the callback and the result is false.
    return MessageService::changeUnlessRemoved(this, change, [&list] { list.refresh(); });
}

void Requery(data::StoredProc &proc)
{
    proc.requery();
}

// A DbError is always reported. The dialog closes only when the outcome is unknown, so a failed
// save keeps what was typed. Other exceptions pass on to the caller.
void saveAndClose(QDialog &dialog, const std::function<bool()> &save)
{
    try {
        if (save())
            dialog.accept();
        else
            dialog.reject();
    } catch (const data::DbError &e) {
        SlotGuard::tellCurrentError();
        if (e.isOutcomeUnknown())
            dialog.reject();
    }
}
