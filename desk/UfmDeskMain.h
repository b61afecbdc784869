#pragma once

#include <QMainWindow>
#include <memory>

class QLabel;
class QTabWidget;
class TAppManager;
class TfmDeskAssociation;
class TfmDeskCompetitions;
class TfmDeskEntries;
class TfmDeskOfficials;
class TfmDeskPublish;
namespace data {
class Connection;
}

// The desk's main window: one tab per work window (officials, competitions, entries, the
// association's details, updates) over the staff's connection, and a status bar naming the
// server. Keys work as in the clubs' program.
class TfmDeskMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmDeskMain(data::Connection *connection, QWidget *parent = nullptr);
    ~TfmDeskMain() override;

private:
    QTabWidget *tabDesk = nullptr;
    TfmDeskOfficials *fmOfficials = nullptr;
    TfmDeskCompetitions *fmCompetitions = nullptr;
    TfmDeskEntries *fmEntries = nullptr;
    TfmDeskAssociation *fmAssociation = nullptr;
    TfmDeskPublish *fmPublish = nullptr;
    QLabel *lblServer = nullptr;

    std::unique_ptr<TAppManager> appmgr;
};
