#include "app/WorkWindows.h"

#include "sparring/UfmAthletes.h"
#include "sparring/UfmAthletesCenter.h"
#include "pumsae/UfmAthletesPum.h"
#include "app/uLogin.h"
#include "officials/UfmCenterRegist.h"
#include "officials/UfmCoachRegist.h"
#include "officials/UfmLoginUserEdit.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QHash<QString, WindowFactory> &registry()
{
    static QHash<QString, WindowFactory> classes;
    return classes;
}

// Stands in for a work window until its unit exists: says which window opens here.
WindowFactory placeholder(const QString &className, const QString &caption)
{
    return [className, caption](QWidget *parent) -> QWidget * {
        auto *w = new QWidget(parent);
        w->setObjectName(className.mid(1));
        w->setWindowTitle(caption);
        auto *layout = new QVBoxLayout(w);
        auto *label =
            new QLabel(QStringLiteral("이곳에 \"%1\" 창(%2)이 열립니다.").arg(caption, className), w);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        return w;
    };
}

} // namespace

void RegisterWindowClass(const QString &className, WindowFactory factory)
{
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
        auto *login = qobject_cast<TfmLogin *>(parent);
        return new TfmLoginUserEdit(login ? login->connection() : nullptr, parent);
    });
    // clang-format on
}
