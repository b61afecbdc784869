#include "app/Application.h"
#include "app/Localisation.h"
#include "app/Startup.h"

int main(int argc, char *argv[])
{
    VornApplication app(argc, argv);
    InstallQtKorean(&app);
    return RunApplication(app);
}
