#include "app/Application.h"
#include "app/Localisation.h"
#include "app/Startup.h"
#include "data/Connection.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    // --help and --version answer before the windowing system is touched: no display needed.
    if (const std::optional<int> done = HandleCommandLine(argc, argv))
        return *done;
    int code = 0;
    {
        VornApplication app(argc, argv);
        InstallQtKorean(&app);
        code = RunApplication(app);
    }
    // The database client library's own threads must not outlive its shutdown into the
    // process's exit handlers (they crash it there): shut it down, then end without them.
    data::shutdownClientLibrary();
    std::fflush(nullptr);
    std::_Exit(code);
}
