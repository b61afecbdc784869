#pragma once

#include "data/Connection.h"
#include "data/ResultSetModel.h"
#include "data/StoredProc.h"

#include <QDialog>
#include <QWidget>

#include <functional>

// What every work window of the desk shares: the staff connection, its procedures by name from
// the desk's catalogue, and loading its lists right after it is first shown.
class TDeskWindow : public QWidget
{
    Q_OBJECT
public:
    TDeskWindow(data::Connection *connection, QWidget *parent);

    data::Connection *connection() const { return m_connection; }
    // Whether the first load, posted when the window is first shown, has run.
    bool isOpened() const { return IS_OPENED; }

public slots:
    // Loads the window's lists; runs once, right after the window is first shown.
    virtual void FormShow() = 0;

protected:
    // A component for a procedure of the desk's catalogue, owned by the window.
    data::StoredProc *proc(const char *name);
    // The data source of a select component.
    data::ResultSetModel *source(data::StoredProc *proc);
    void showEvent(QShowEvent *event) override;
    // Runs a change of one listed row. When another user removed the row meanwhile, says so and
    // reloads `list`, as the message promises; false then.
    bool changeRow(const std::function<void()> &change, data::StoredProc &list);

    bool IS_OPENED = false;

private:
    data::Connection *m_connection;
    bool m_loadPosted = false;
};

// Opens a closed result set or runs an open one again.
void Requery(data::StoredProc &proc);

// An editor dialog's save: accepted once save() has stored the values, rejected when it returns
// false (the row is gone). A failure is told every time, also when it comes again; the dialog then
// stays open with what was typed, unless no answer came: the save may have gone through, and
// closing keeps it from being stored twice.
void saveAndClose(QDialog &dialog, const std::function<bool()> &save);
