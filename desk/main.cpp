#include "app/Application.h"
#include "app/Localisation.h"
#include "desk/DeskStartup.h"

int main(int argc, char *argv[])
{
    if (const std::optional<int> done = HandleDeskCommandLine(argc, argv))
        return *done;
    VornApplication app(argc, argv);
    // Its own settings and log: /etc/xdg/vorn/vorn-desk.conf, ~/.config/vorn/vorn-desk.conf.
    QCoreApplication::setApplicationName(QStringLiteral("vorn-desk"));
    InstallQtKorean(&app);
    return RunDesk(app);
}
