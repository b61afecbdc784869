#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QLabel;
class QPushButton;
class QStatusBar;
class TAppManager;
class TcxLocalizer;
class WindowArea;

// The main window after login: a background panel with the title, the logo and four buttons
// enabled by the login mode, a status bar, and room for one work window at a time.
class TfmCompetMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmCompetMain(QWidget *parent = nullptr);
    ~TfmCompetMain() override;

    // Replaces the open work window by a new one of the registered class. A click for the
    // class already open keeps that window; an unknown name closes the open one and opens
    // nothing; a window that refuses to close stays and nothing new opens.
    void OpenChildForm(const QString &className);

    // The work window currently open, or null.
    QWidget *ActiveWorkWindow() const;
    // The area work windows and report previews fill (their parent).
    QWidget *ClientArea() const;
    // Status bar panels 0 to 4.
    QLabel *StatusPanel(int index) const;

public slots:
    void FormShow();
    void btnDirectorEditClick();
    void btnCenterInfoClick();
    void btnRegFightClick();
    void btnRegPumsaeClick();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();

    WindowArea *m_clientArea = nullptr;
    QWidget *pnlMain = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *imgLogo = nullptr;
    QPushButton *btnDirectorEdit = nullptr;
    QPushButton *btnCenterInfo = nullptr;
    QPushButton *btnRegFight = nullptr;
    QPushButton *btnRegPumsae = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QList<QLabel *> m_panels;
    QString m_hint;                       // the hint of the control under the mouse
    QString m_note;                       // the work window's sentence, shown while no hint is
    const QObject *m_noteOwner = nullptr; // the window that left it (compared, never used)
    void showHintOrNote();
    TcxLocalizer *cxLocalizer1 = nullptr;
    std::unique_ptr<TAppManager> appmgr;
};
