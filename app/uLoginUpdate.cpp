// The login window's download of a published update.

#include "app/GlobalVars.h"
#include "app/Updater.h"
#include "app/uLogin.h"
#include "common/Log.h"
#include "data/StoredProc.h"
#include "widgets/MessageService.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStackedWidget>

using namespace GlobalVars;

namespace {

// The busy cursor is kept only on the way to the end of the program; a download that stops
// early gives the user a normal cursor to close the window with.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor()
    {
        if (!m_keep)
            QGuiApplication::restoreOverrideCursor();
    }
    void keep() { m_keep = true; }

private:
    bool m_keep = false;
};

} // namespace

void TfmLogin::DownloadUpdate()
{
    // The notice must be on screen before the window stops responding.
    cxPageControl1->setCurrentIndex(2);
    cxPageControl1->repaint();
    BusyCursor cursor;

    QByteArray installer;
    try {
        // The version is read again: the signature covers the version published now.
        const QString version = Updater::GetServerVersion(*VERSION_MANAGER_SEL);
        installer = Updater::FetchVerifiedInstaller(*UPDATE_FILE_SEL, version);
    } catch (const Updater::Refused &e) {
        Log::warning(QStringLiteral("업데이트 거부: ") + e.message());
        MessageService::show(this, e.message());
        Updater::EndThisProgram();
        return;
    }

    QString path;
    try {
        path = Updater::SaveInstaller(AppFolder, installer);
    } catch (const AppError &e) {
        Log::error(e.message());
        MessageService::show(this, e.message());
        return;
    }

    MessageService::show(this, QStringLiteral("온라인등록 파일 다운로드가 완료되었습니다.\n"
                                              "업데이트 프로그램을 자동으로 설치합니다.\n"
                                              "설치가 완료되면 새버전의 프로그램을 다시 실행합니다."));
    try {
        Updater::StartInstaller(path, AppFolder);
    } catch (const Updater::InstallerNotStarted &e) {
        // The program goes on: back to the notice, from which the download can be tried again.
        MessageService::show(this, e.message());
        cxPageControl1->setCurrentIndex(1);
        return;
    }
    cursor.keep();
    Updater::TerminateRunningInstances(QCoreApplication::applicationFilePath());
}
