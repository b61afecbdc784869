#pragma once

#include <QWidget>

class ResultGridView;

// The footer row under a grid's table: the sums of the footer columns, each under its column
// (following widths and horizontal scrolling), in the column's style. Screen readers get the
// same texts as its accessible name, e.g. "참가비 합계 150,000".
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    GridFooter(ResultGridView *view, QWidget *parent = nullptr);

    // What the footer shows, as one sentence.
    QString text() const;
    // Called when the view's model changes (a new column table).
    void attach();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    ResultGridView *m_view;
};
