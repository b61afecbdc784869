#include "widgets/WindowArea.h"

#include <QPaintEvent>
#include <QPainter>

namespace {
const char kChildWindow[] = "vornChildWindow";
}

WindowArea::WindowArea(QWidget *parent) : QWidget(parent) {}

bool WindowArea::isChildWindow(const QWidget *widget)
{
    return widget && widget->property(kChildWindow).toBool();
}

void WindowArea::addWindow(QWidget *window)
{
    if (window->parentWidget() != this || window->isWindow())
        window->setParent(this, Qt::Widget);
    window->setProperty(kChildWindow, true);
    // A child window covers what lies under it; without its own background the windows and
    // the area's background would show through every spot it leaves unpainted.
    window->setAutoFillBackground(true);
    window->setGeometry(rect());
    window->show();
    window->raise();
}

QList<QWidget *> WindowArea::windows() const
{
    QList<QWidget *> out;
    // Children are kept in stacking order, bottom first.
    for (QObject *o : children()) {
        auto *w = qobject_cast<QWidget *>(o);
        // A closed window is hidden until it is freed.
        if (w && isChildWindow(w) && !w->isHidden())
            out << w;
    }
    return out;
}

WindowArea *WindowArea::of(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<WindowArea *>(w))
            return area;
    }
    return widget ? widget->window()->findChild<WindowArea *>() : nullptr;
}

void WindowArea::paintEvent(QPaintEvent *event)
{
    // The workspace colour is painted, not set in the palette, so the windows inside keep the
    // ordinary window colour.
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
}

void WindowArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *w : windows())
        w->setGeometry(rect());
}
