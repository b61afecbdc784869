#pragma once

#include <QApplication>

// The application object. An exception that no handler caught is shown by its message text
// alone in a message box, and the program goes on.
class VornApplication : public QApplication
{
    Q_OBJECT
public:
    VornApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the text of the exception being handled; for catch blocks outside notify().
    static void showCurrentException();
};
