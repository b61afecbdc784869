#pragma once

#include <QWidget>

// The main window's area for its child windows: the work window and the report previews opened
// from it. Each child window fills the area and follows its size; the newest lies on top. Where
// no window is, the area shows the workspace colour (and whatever background its owner puts in).
class WindowArea : public QWidget
{
    Q_OBJECT
public:
    explicit WindowArea(QWidget *parent = nullptr);

    // Makes `window` a child window: a child of the area, filling it, shown on top.
    void addWindow(QWidget *window);
    // The child windows not closed yet, bottom to top.
    QList<QWidget *> windows() const;
    static bool isChildWindow(const QWidget *widget);

    // The area `widget` lives in (or, for a widget outside any, the one of its top-level
    // window); null when there is none.
    static WindowArea *of(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
