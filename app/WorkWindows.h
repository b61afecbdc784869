#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// The registry of window classes by class name ("TfmAthletes"), filled once at start-up so
// that the main window can create a work window from its name.

using WindowFactory = std::function<QWidget *(QWidget *parent)>;

// Registers (or replaces) the factory of a class name.
void RegisterWindowClass(const QString &className, WindowFactory factory);

// Registers a class whose constructor takes the parent widget.
template <typename T> void RegisterWindowClass(const QString &className)
{
    RegisterWindowClass(className, [](QWidget *parent) -> QWidget * { return new T(parent); });
}

// Class names are matched without regard to case.
bool IsWindowClassRegistered(const QString &className);
// A new instance owned by parent, or null when the name is not registered.
QWidget *CreateWindowClass(const QString &className, QWidget *parent);
// Forgets every registration; tests only.
void ClearWindowClassesForTests();

// The five work windows the main window opens, and the official sign-up dialog of the login
// window ("TfmLoginUserEdit", a QDialog).
void RegisterWorkWindows();
