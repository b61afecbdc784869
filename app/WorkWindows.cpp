#include "app/WorkWindows.h"

#include "sparring/UfmAthletes.h"
#include "sparring/UfmAthletesCenter.h"
#include "pumsae/UfmAthletesPum.h"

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

// Stands in for the official sign-up dialog until its unit exists; closes with Cancel.
QWidget *signUpPlaceholder(QWidget *parent)
{
    auto *d = new QDialog(parent);
    d->setObjectName(QStringLiteral("fmLoginUserEdit"));
    d->setWindowTitle(QStringLiteral("임원 등록/수정"));
    auto *layout = new QVBoxLayout(d);
    layout->addWidget(
        new QLabel(QStringLiteral("이곳에 \"임원 등록/수정\" 창(TfmLoginUserEdit)이 열립니다."), d));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, d);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    layout->addWidget(buttons);
    return d;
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
    RegisterWindowClass(QStringLiteral("TfmCenterRegist"), placeholder(QStringLiteral("TfmCenterRegist"), QStringLiteral("도장정보")));
    RegisterWindowClass(QStringLiteral("TfmCoachRegist"), placeholder(QStringLiteral("TfmCoachRegist"), QStringLiteral("임원정보")));
    RegisterWindowClass(QStringLiteral("TfmLoginUserEdit"), signUpPlaceholder);
    // clang-format on
}
