#include "app/Application.h"

#include "data/Connection.h"
#include "widgets/Accessibility.h"
#include "widgets/SlotGuard.h"

VornApplication::VornApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // No display name: the platform would add it to every title bar, which shows the window's
    // own caption only. Message boxes carry the program's title themselves (MessageService).
    setOrganizationName(QStringLiteral("vorn"));
    setApplicationName(QStringLiteral("vorn-online"));
    Accessibility::install();
    // A call that keeps the user waiting shows it with the busy cursor; the window repaints meanwhile.
    data::Connection::setBusyHook([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

void VornApplication::showCurrentException()
{
    SlotGuard::showCurrentError();
}

bool VornApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &) {
        showCurrentException();
    }
    return false;
}
