/*
 * Keeps one table from lower-cased class names to factory functions, so a window can be created
 * from its name alone. Registering a name again replaces its factory, and lookups ignore case.
 * CreateWindowClass returns null for a name with no entry, so RegisterWorkWindows must run before
 * any window is asked for by name.
 */
#include "app/WorkWindows.h"

#include "app/uLogin.h"
#include "officials/UfmCenterRegist.h"
#include "officials/UfmCoachRegist.h"
#include "officials/UfmLoginUserEdit.h"
#include "pumsae/UfmAthletesPum.h"
#include "sparring/UfmAthletes.h"
#include "sparring/UfmAthletesCenter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>

namespace {

QHash<QString, WindowFactory> &registry()
{
    // A function-local static is built on first use, so a registration made at any point during
    // start-up reaches the same table.
    static QHash<QString, WindowFactory> classes;
    return classes;
}

} // namespace

void RegisterWindowClass(const QString &className, WindowFactory factory)
{
    // Lower-casing here and in each lookup makes "tfmathletes" and "TfmAthletes" one key;
    // whichever is registered later wins.
    registry().insert(className.toLower(), std::move(factory));
}

bool IsWindowClassRegistered(const QString &className)
{
    return registry().contains(className.toLower());
}

QWidget *CreateWindowClass(const QString &className, QWidget *parent)
{
    const auto it = registry().constFind(className.toLower());
    if (it == registry().constEnd())
        return nullptr;
    QWidget *w = (*it)(parent);
    // The property keeps the name exactly as the caller passed it, not the lower-cased key.
    if (w)
        w->setProperty("vornClassName", className);
    return w;
}

void ClearWindowClassesForTests()
{
    registry().clear();
}

void RegisterWorkWindows()
{
    // clang-format off
    RegisterWindowClass<TfmAthletes>(QStringLiteral("TfmAthletes"));
    RegisterWindowClass<TfmAthletesCenter>(QStringLiteral("TfmAthletesCenter"));
    RegisterWindowClass<TfmAthletesPum>(QStringLiteral("TfmAthletesPum"));
    RegisterWindowClass<TfmCenterRegist>(QStringLiteral("TfmCenterRegist"));
    RegisterWindowClass<TfmCoachRegist>(QStringLiteral("TfmCoachRegist"));
    // The sign-up runs on the connection of the login window that opens it.
    RegisterWindowClass(QStringLiteral("TfmLoginUserEdit"), [](QWidget *parent) -> QWidget * {
        // When the parent is not a TfmLogin, the cast yields null and the dialog is built with a
        // null connection.
        auto *login = qobject_cast<TfmLogin *>(parent);
        return new TfmLoginUserEdit(login ? login->connection() : nullptr, parent);
    });
    // clang-format on
}
