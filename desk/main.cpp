#include "app/Application.h"
#include "app/Localisation.h"
#include "app/Startup.h"
#include "data/Connection.h"
#include "desk/DeskStartup.h"

int main(int argc, char *argv[])
{
    if (const std::optional<int> done = HandleDeskCommandLine(argc, argv))
        return *done;
    CatchTerminationSignals();
    int code = 0;
    {
        VornApplication app(argc, argv);
        // Its own settings and log: /etc/xdg/vorn/vorn-desk.conf, ~/.config/vorn/vorn-desk.conf.
        QCoreApplication::setApplicationName(QStringLiteral("vorn-desk"));
        InstallQtKorean(&app);
        code = RunDesk(app);
    }
    // The database client library's engine and the links' threads end before the program's
    // exit handlers run: left to them, the embedded engine can crash the ending program.
    data::shutdownClientLibrary();
    return code;
}
