#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class QScrollArea;

// Shows one stored attachment image large enough to read: fitted to the view's width when
// shown and on "화면맞춤"; the rest of a tall scan is reached by dragging the image.
class TfmRequestEdit2 : public QDialog
{
    Q_OBJECT
public:
    explicit TfmRequestEdit2(QWidget *parent = nullptr);

    // Loads stored bytes; empty or unreadable bytes show an empty view.
    void loadImage(const QByteArray &bytes);
    QImage image() const { return m_image; }
    // The size the image is shown at.
    QSize shownSize() const;
    QScrollArea *view() const { return ImageEnVect1; }

public slots:
    void FormShow();
    void btnFitToWidthClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *ImageEnVect1;
    QLabel *m_canvas;
    QPushButton *btnFitToWidth;
    QImage m_image;
    QPoint m_dragStart;
    QPoint m_scrollStart;
    bool m_dragging = false;
};
