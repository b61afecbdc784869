#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace data {
class DbError;
class PendingCall;
} // namespace data

// Lies over one window while its calls wait on the server. From the first moment the window's
// own input waits (clicks and keys reach nothing in it); after 250 ms the cover shows what the
// window is doing ("목록을 불러오는 중…", "저장하는 중…") and after 2 s also "취소", which stops the
// calls on the server. Other windows, and the main window's close, stay usable.
class TBusyCover : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kShowAfterMs = 250;
    static constexpr int kCancelAfterMs = 2000;

    // Covers window until call has finished. With several calls the cover names the latest.
    static void cover(QWidget *window, data::PendingCall *call, const QString &text);
    // The window's cover while it has one (tests, accessibility).
    static TBusyCover *of(const QWidget *window);

    QString text() const;
    bool cancelShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    explicit TBusyCover(QWidget *window);
    void add(data::PendingCall *call, const QString &text);
    void callEnded();
    void cancelAll();
    void place();
    bool inWindow(QObject *o) const;

    QWidget *m_window;
    QList<QPointer<data::PendingCall>> m_calls;
    QLabel *m_label = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_showTimer = nullptr;
    QTimer *m_cancelTimer = nullptr;
    QPointer<QWidget> m_focus; // where the keyboard was, given back at the end
};

namespace Busy {

// Sends a window's call on its way: the window is covered while it waits, and a failure is told
// like a slot's (a cancelled load silently, a cancelled save with its message) unless failed
// handles it (what failed throws is told like a slot's). done, given to the call itself, runs before the
// cover lifts.
data::PendingCall *watch(QWidget *window, data::PendingCall *call, const QString &text,
                         std::function<void(const data::DbError &)> failed = {});

// Runs a window's first load once the window is on screen, never inside Qt's show handling:
// call from the first (not spontaneous) show event. A failure is told like a slot's and closes
// the window, which then holds nothing to work on.
void loadAfterShow(QWidget *window, std::function<void()> load);
// For a first load's call: a failure closes the window (a dialog is rejected) and is told.
std::function<void(const data::DbError &)> closing(QWidget *window);
// The first load has started and none of the window's watched calls waits for the server.
bool idle(const QWidget *window);

// The texts the cover names.
QString loading();
QString saving();
QString deleting();

} // namespace Busy
