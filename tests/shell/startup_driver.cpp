// The real program's start-up with a scripted user in place of a person: it logs in as the demo
// dojang and keeps opening its lists and its record and saving the record, until it is told to
// end. tst_startup sends it SIGTERM at random moments.
#include "app/Application.h"
#include "app/Localisation.h"
#include "app/Startup.h"
#include "app/UfmCompetMain.h"
#include "app/uLogin.h"
#include "data/Connection.h"
#include "data/Session.h"
#include "widgets/MessageService.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>

namespace {

template <typename T> T *child(QObject *parent, const char *name)
{
    return parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
}

TfmCompetMain *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *m = qobject_cast<TfmCompetMain *>(w); m && m->isVisible())
            return m;
    }
    return nullptr;
}

// Clicks and says so on standard output, for the test to see how far the work got.
void click(QPushButton *b)
{
    if (!b || !b->isVisible() || !b->isEnabled())
        return;
    std::printf("click %s\n", qPrintable(b->objectName()));
    std::fflush(stdout);
    b->click();
}

// One step of the user's work per tick; a person's click waits while a call is under way.
void act(int step)
{
    if (data::Session::atWork().load() > 0)
        return;
    if (fmLogin && fmLogin->isVisible()) {
        child<QRadioButton>(fmLogin, "rbCenter")->setChecked(true);
        child<QLineEdit>(fmLogin, "edtSearchName")->setText(QStringLiteral("박지훈"));
        child<QLineEdit>(fmLogin, "edtSearchBirth")->setText(QStringLiteral("760215"));
        click(child<QPushButton>(fmLogin, "btnLogin"));
        return;
    }
    TfmCompetMain *main = mainWindow();
    if (!main)
        return;
    switch (step % 3) {
    case 0:
        click(child<QPushButton>(main, "btnRegPumsae"));
        break;
    case 1:
        click(child<QPushButton>(main, "btnCenterInfo"));
        break;
    default:
        click(child<QPushButton>(main, "btnSave"));
        break;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    CatchTerminationSignals();
    int code = 0;
    {
        VornApplication app(argc, argv);
        InstallQtKorean(&app);
        // Messages are noted, not shown: nobody is there to close them.
        MessageService::Recorder messages;
        QTimer user;
        int step = 0;
        QObject::connect(&user, &QTimer::timeout, &app, [&step] { act(step++); });
        user.start(120);
        code = RunApplication(app, qEnvironmentVariable("VORN_APP_BINARY"));
    }
    data::shutdownClientLibrary();
    return code;
}
