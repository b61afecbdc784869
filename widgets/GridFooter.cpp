/*
 * Draws a one-line strip under a ResultGridView with each column's footer text lined up under its
 * column. The header's resizes, moves and geometry changes and the horizontal scroll trigger a
 * repaint, so the texts follow the columns. attach ties the strip to the view's current model,
 * whose footerChanged calls refresh; refresh renews the accessible name from text() and repaints.
 */
#include "widgets/GridFooter.h"

#include "widgets/ResultGridProxy.h"
#include "widgets/ResultGridView.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace {
const QColor kEmphasis(0, 0, 255);
}

GridFooter::GridFooter(ResultGridView *view, QWidget *parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("footer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto repaint = [this] { update(); };
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, repaint);
    connect(view->horizontalHeader(), &QHeaderView::sectionMoved, this, repaint);
    connect(view->horizontalHeader(), &QHeaderView::geometriesChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void GridFooter::attach()
{
    // UniqueConnection lets attach run again for the same model without doubling refreshes; with
    // no model it only refreshes.
    if (ResultGridProxy *model = m_view->gridModel())
        connect(model, &ResultGridProxy::footerChanged, this, &GridFooter::refresh, Qt::UniqueConnection);
    refresh();
}

void GridFooter::refresh()
{
    setAccessibleName(text());
    update();
}

QString GridFooter::text() const
{
    const ResultGridProxy *model = m_view->gridModel();
    if (!model)
        return {};
    QStringList parts;
    // A column with caption "금액" and footer "1,000" gives "금액 합계 1,000", and parts are joined with
    // ", ". Hidden columns are included here, while paintEvent skips them.
    for (int c = 0; c < model->columns().size(); ++c) {
        const QString sum = model->footerText(c);
        if (!sum.isEmpty())
            parts << QStringLiteral("%1 합계 %2").arg(model->columns().at(c).caption, sum).trimmed();
    }
    return parts.join(QStringLiteral(", "));
}

QSize GridFooter::sizeHint() const
{
    // One text line plus 10 pixels of padding; the width is nominal because the layout stretches
    // the strip.
    return {100, fontMetrics().height() + 10};
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(QColor(0xB0, 0xB0, 0xB0));
    p.drawLine(rect().topLeft(), rect().topRight());
    const ResultGridProxy *model = m_view->gridModel();
    if (!model)
        return;
    // Column positions are the viewport's; the viewport starts after the row indicator.
    const int offset = m_view->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        const QString text = model->footerText(c);
        if (text.isEmpty())
            continue;
        const GridColumn &col = model->columns().at(c);
        // Starts one pixel down, below the grey top line, and leaves one pixel at the bottom.
        const QRect r(offset + m_view->columnViewportPosition(c), 1, m_view->columnWidth(c), height() - 2);
        QFont f = font();
        if (col.emphasis) {
            f.setBold(true);
            p.setPen(kEmphasis);
        } else {
            p.setPen(palette().text().color());
        }
        p.setFont(f);
        // The column's horizontal alignment with vertical centring, inset 4 pixels on each side.
        p.drawText(r.adjusted(4, 0, -4, 0), int(col.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                   text);
    }
}
