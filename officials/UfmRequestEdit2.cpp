/*
 * Shows one decoded image in a scroll area. The image is fitted to the view's width on each show
 * the program makes and whenever the fit button is pressed, and the user scrolls it by dragging
 * with the left button. loadImage puts m_image on the label at its natural size, and fitting then
 * only resizes the label, whose pixmap stretches with it. The viewport's event filter carries a
 * drag from press to release in m_dragging, m_dragStart and m_scrollStart. An image loaded after
 * the dialog is shown stays at natural size until the next fit.
 */
#include "officials/UfmRequestEdit2.h"

#include "widgets/PhotoFrame.h"
#include "widgets/SlotGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

TfmRequestEdit2::TfmRequestEdit2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmRequestEdit2"));
    setWindowTitle(QStringLiteral("첨부파일 보기"));
    resize(947, 700);

    auto *Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(30);
    btnFitToWidth = new QPushButton(QStringLiteral("화면맞춤"), Panel1);
    btnFitToWidth->setObjectName(QStringLiteral("btnFitToWidth"));
    btnFitToWidth->setAutoDefault(false);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(0, 2, 0, 2);
    bar->addStretch();
    bar->addWidget(btnFitToWidth);
    bar->addStretch();

    ImageEnVect1 = new QScrollArea(this);
    ImageEnVect1->setObjectName(QStringLiteral("ImageEnVect1"));
    ImageEnVect1->setAccessibleName(QStringLiteral("첨부파일"));
    ImageEnVect1->setAlignment(Qt::AlignCenter);
    // The label keeps exactly the size the code gives it, so scroll bars appear once the fitted
    // label outgrows the viewport.
    ImageEnVect1->setWidgetResizable(false);
    QPalette pal = ImageEnVect1->palette();
    pal.setColor(QPalette::Window, PhotoFrame::frameColor());
    ImageEnVect1->setPalette(pal);
    ImageEnVect1->setBackgroundRole(QPalette::Window);
    ImageEnVect1->viewport()->setCursor(Qt::OpenHandCursor);
    // The label ignores the mouse, so every press over the image lands on the viewport and reaches
    // this filter.
    ImageEnVect1->viewport()->installEventFilter(this);

    m_canvas = new QLabel;
    m_canvas->setObjectName(QStringLiteral("canvas"));
    m_canvas->setScaledContents(true);
    m_canvas->setAttribute(Qt::WA_TransparentForMouseEvents);
    ImageEnVect1->setWidget(m_canvas);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(ImageEnVect1, 1);

    SlotGuard::connect(btnFitToWidth, &QPushButton::clicked, this, &TfmRequestEdit2::btnFitToWidthClick);
}

void TfmRequestEdit2::loadImage(const QByteArray &bytes)
{
    m_image = PhotoFrame::decode(bytes);
    // Empty or undecodable bytes give a null image and an empty, zero-size label; otherwise the
    // image is shown one to one.
    m_canvas->setPixmap(m_image.isNull() ? QPixmap() : QPixmap::fromImage(m_image));
    m_canvas->resize(m_image.isNull() ? QSize(0, 0) : m_image.size());
}

QSize TfmRequestEdit2::shownSize() const
{
    return m_canvas->size();
}

void TfmRequestEdit2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore by the window system, keeps the current size instead
    // of refitting.
    if (!event->spontaneous())
        FormShow();
}

void TfmRequestEdit2::FormShow()
{
    btnFitToWidthClick();
}

void TfmRequestEdit2::btnFitToWidthClick()
{
    if (m_image.isNull())
        return;
    int width = ImageEnVect1->viewport()->width();
    // A tall image needs the vertical scroll bar, which takes its width from the view.
    const int frame = ImageEnVect1->frameWidth() * 2;
    // Measured from the whole area minus its frame, not from the viewport, which is already
    // narrowed while a bar is showing. Example: an area 900 by 600 with a 1 px frame gives full
    // 898 and fullHeight 598; a 1000 by 2000 image would be 1796 high at 898, so with a 16 px bar
    // the width becomes 882 and the height 1764.
    const int full = ImageEnVect1->width() - frame;
    const int barWidth = ImageEnVect1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int fullHeight = ImageEnVect1->height() - frame;
    const int heightAtFull = qRound(double(m_image.height()) * full / m_image.width());
    width = heightAtFull > fullHeight ? full - barWidth : full;
    // Keeps the label at least one pixel wide and high, even before the dialog has been laid out.
    width = qMax(1, width);
    const int height = qMax(1, qRound(double(m_image.height()) * width / m_image.width()));
    m_canvas->resize(width, height);
}

bool TfmRequestEdit2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ImageEnVect1->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton) {
                m_dragging = true;
                // The press point and both scroll values are the base that each later move is
                // measured from.
                m_dragStart = e->position().toPoint();
                m_scrollStart = {ImageEnVect1->horizontalScrollBar()->value(),
                                 ImageEnVect1->verticalScrollBar()->value()};
                ImageEnVect1->viewport()->setCursor(Qt::ClosedHandCursor);
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_dragging) {
                // The values move against the pointer so the image follows it: dragging 30 px
                // right lowers the horizontal value by 30.
                const QPoint delta = static_cast<QMouseEvent *>(event)->position().toPoint() - m_dragStart;
                ImageEnVect1->horizontalScrollBar()->setValue(m_scrollStart.x() - delta.x());
                ImageEnVect1->verticalScrollBar()->setValue(m_scrollStart.y() - delta.y());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // A release of any button ends a drag in progress.
            if (m_dragging) {
                m_dragging = false;
                ImageEnVect1->viewport()->setCursor(Qt::OpenHandCursor);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
