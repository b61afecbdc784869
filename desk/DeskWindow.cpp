#include "desk/DeskWindow.h"

#include "data/DeskCatalogue.h"
#include "widgets/MessageService.h"

#include <QShowEvent>

TDeskWindow::TDeskWindow(data::Connection *connection, QWidget *parent)
    : QWidget(parent), m_connection(connection)
{}

data::StoredProc *TDeskWindow::proc(const char *name)
{
    return new data::StoredProc(m_connection, desk::deskProc(name), this);
}

data::ResultSetModel *TDeskWindow::source(data::StoredProc *proc)
{
    return new data::ResultSetModel(proc, this);
}

void TDeskWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!IS_OPENED && !event->spontaneous()) {
        IS_OPENED = true;
        FormShow();
    }
}

bool TDeskWindow::changeRow(const std::function<void()> &change, data::StoredProc &list)
{
    return MessageService::changeUnlessRemoved(this, change, [&list] { list.refresh(); });
}

void Requery(data::StoredProc &proc)
{
    proc.requery();
}
