/*
 * Builds the main window: it creates the five work windows over the one shared connection, puts
 * each on its own tab, and shows the server address and login user from the connection settings in
 * the status bar. The window owns the TAppManager that controls how keys behave.
 */
#include "desk/UfmDeskMain.h"

#include "app/qarnApp.h"
#include "common/Report.h"
#include "data/Connection.h"
#include "desk/UfmDeskAssociation.h"
#include "desk/UfmDeskCompetitions.h"
#include "desk/UfmDeskEntries.h"
#include "desk/UfmDeskOfficials.h"
#include "desk/UfmDeskPublish.h"

#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>

TfmDeskMain::TfmDeskMain(data::Connection *connection, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmDeskMain"));
    setWindowTitle(QStringLiteral("협회 사무국 - 온라인 임원 및 대회접수"));
    report::installFontSubstitutions(); // "굴림" and friends on machines without them
    // Enter moves to the next field, Ctrl+Enter presses the default button: as in the clubs' program.
    appmgr = std::make_unique<TAppManager>(true, true);

    tabDesk = new QTabWidget(this);
    tabDesk->setObjectName(QStringLiteral("tabDesk"));
    fmOfficials = new TfmDeskOfficials(connection, tabDesk);
    fmCompetitions = new TfmDeskCompetitions(connection, tabDesk);
    fmEntries = new TfmDeskEntries(connection, tabDesk);
    fmAssociation = new TfmDeskAssociation(connection, tabDesk);
    fmPublish = new TfmDeskPublish(connection, tabDesk);
    // Each tab takes its label from the window's own title, which that window sets in its
    // constructor, so the windows must be built before they are added here.
    for (QWidget *w : {static_cast<QWidget *>(fmOfficials), static_cast<QWidget *>(fmCompetitions),
                       static_cast<QWidget *>(fmEntries), static_cast<QWidget *>(fmAssociation),
                       static_cast<QWidget *>(fmPublish)})
        tabDesk->addTab(w, w->windowTitle());
    setCentralWidget(tabDesk);

    lblServer = new QLabel(this);
    lblServer->setObjectName(QStringLiteral("lblServer"));
    const data::ConnectionSettings &s = connection->settings();
    // For example, a user "desk" gives "서버: <address>   로그인: desk", where the address text comes
    // from displayAddress().
    lblServer->setText(QStringLiteral("서버: %1   로그인: %2").arg(s.displayAddress(), s.user));
    statusBar()->addWidget(lblServer);
    resize(1280, 760);
}

// The destructor is defined here, where TAppManager's full type is known; the header only
// forward-declares it, and the unique_ptr needs the complete type to delete it.
TfmDeskMain::~TfmDeskMain() = default;
