#pragma once

#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The one way the program shows message boxes and file-open dialogs. Tests install a
// Recorder, which captures every box and answers questions and file dialogs instead of a user.
class MessageService
{
public:
    enum class Kind { Information, Error, Question };

    struct Shown
    {
        Kind kind;
        QString caption;
        QString text;
    };

    class Recorder
    {
    public:
        Recorder();
        ~Recorder();
        Recorder(const Recorder &) = delete;
        Recorder &operator=(const Recorder &) = delete;

        QList<Shown> shown;
        // Answers for the next questions, in order; with none left the default button is taken.
        QList<QMessageBox::StandardButton> answers;
        // Answers for the next file-open dialogs; with none left the dialog is cancelled.
        QStringList files;
        QStringList fileFilters; // the filter each file dialog was shown with

        QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
        QStringList texts() const;
        void clear() { shown.clear(); }

    private:
        Recorder *m_previous;
    };

    // A plain message box with the application title as caption.
    static void show(QWidget *parent, const QString &text);
    // A box for an error that ended an action (exceptions the program did not handle).
    static void error(QWidget *parent, const QString &text);
    static QMessageBox::StandardButton ask(QWidget *parent, const QString &caption, const QString &text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);
    // Refuses an input: the message, then the focus on the field that needs changing. Always
    // false, so a check can `return refuse(...)`.
    static bool refuse(QWidget *field, const QString &text);
    // Puts the focus on the first field whose label the message names (a refusal from the
    // server names the field it refused); false when it names none.
    static bool focusNamed(const QString &message, const QList<QPair<QString, QWidget *>> &fields);
    // Runs a change of a listed row. When another user removed the row meanwhile, shows the
    // server's message, runs reload and returns false; any other error goes on to the caller.
    static bool changeUnlessRemoved(QWidget *parent, const std::function<void()> &change,
                                    const std::function<void()> &reload);
    // "자료삭제": true when the user answers Yes.
    static bool confirmDelete(QWidget *parent);
    // An open-file dialog; empty text when cancelled.
    static QString openFileName(QWidget *parent, const QString &caption, const QString &filter,
                                const QString &dir = {});
    // A save-file dialog; empty text when cancelled. Tests answer it from Recorder::files too.
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                                const QString &dir = {});

    static Recorder *recorder();

private:
    static bool silenced(const QString &text);
};
