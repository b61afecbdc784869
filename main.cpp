#include "app/Application.h"
#include "app/Localisation.h"
#include "app/Startup.h"
#include "data/Connection.h"

int main(int argc, char *argv[])
{
    // --help and --version answer before the windowing system is touched: no display needed.
    if (const std::optional<int> done = HandleCommandLine(argc, argv))
        return *done;
    CatchTerminationSignals();
    int code = 0;
    {
        VornApplication app(argc, argv);
        InstallQtKorean(&app);
        code = RunApplication(app);
    }
    // The database client library's engine and the links' threads end before the program's
    // exit handlers run: left to them, the embedded engine can crash the ending program.
    data::shutdownClientLibrary();
    return code;
}
