#include "app/Application.h"
#include "app/Localisation.h"
#include "data/Connection.h"
#include "desk/DeskStartup.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (const std::optional<int> done = HandleDeskCommandLine(argc, argv))
        return *done;
    int code = 0;
    {
        VornApplication app(argc, argv);
        // Its own settings and log: /etc/xdg/vorn/vorn-desk.conf, ~/.config/vorn/vorn-desk.conf.
        QCoreApplication::setApplicationName(QStringLiteral("vorn-desk"));
        InstallQtKorean(&app);
        code = RunDesk(app);
    }
    // The database client library's own threads must not outlive its shutdown into the
    // process's exit handlers (they crash it there): shut it down, then end without them.
    data::shutdownClientLibrary();
    std::fflush(nullptr);
    std::_Exit(code);
}
