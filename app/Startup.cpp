#include "app/Startup.h"

#include "app/Application.h"
#include "app/DemoDatabase.h"
#include "app/UfmCompetMain.h"
#include "app/WorkWindows.h"
#include "app/uLogin.h"
#include "common/AppError.h"
#include "data/UDataModule1.h"
#include "widgets/MessageService.h"

#include <memory>

int RunApplication(VornApplication &app, const QString &programFile)
{
    RegisterWorkWindows();

    const data::ConnectionSettings settings = data::ConnectionSettings::load();
    QString error;
    if (!DemoDatabase::EnsureDemoDatabase(settings, &error)) {
        MessageService::error(nullptr, error);
        return 1;
    }

    // Hiding the login window must not end the program; the main window's closing does.
    struct QuitRule
    {
        VornApplication &app;
        const bool quitOnLastWindow = app.quitOnLastWindowClosed();
        ~QuitRule() { app.setQuitOnLastWindowClosed(quitOnLastWindow); }
    } quitRule{app};
    app.setQuitOnLastWindowClosed(false);

    // The login window lives, hidden, until the program ends; the main window goes first.
    auto login = std::make_unique<TfmLogin>(settings);
    if (!programFile.isEmpty())
        login->setProgramFile(programFile);
    if (login->exec() != QDialog::Accepted)
        return 0;

    std::unique_ptr<TDataModule1> dataModule;
    std::unique_ptr<TfmCompetMain> mainWindow;
    try {
        dataModule = std::make_unique<TDataModule1>(settings);
        mainWindow = std::make_unique<TfmCompetMain>();
    } catch (const AppError &e) {
        MessageService::error(nullptr, e.message());
        return 1;
    }
    mainWindow->show();
    app.setQuitOnLastWindowClosed(true);
    const int code = app.exec();
    mainWindow.reset();
    dataModule.reset();
    return code;
}
