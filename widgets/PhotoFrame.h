#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

// One image view of a window (photo or scanned attachment). It shows its image scaled to fit
// with its proportions kept on the frame colour; the image itself is kept at full pixel size,
// so what is stored is exactly what was picked or loaded.
class PhotoFrame : public QWidget
{
    Q_OBJECT
public:
    explicit PhotoFrame(QWidget *parent = nullptr);

    // The colour behind every picture (the inactive caption text colour of the classic desktop).
    static QColor frameColor();

    // Filter of the open dialog: all readable image formats, then "모든 파일 (*.*)", then one
    // entry per format, from what the image library can read on this machine.
    static QString imageFilter();

    // Encodes an image as the bytes of a JPEG file at its own pixel size with the encoder's
    // default settings; an empty image gives an empty byte array.
    static QByteArray encodeJpeg(const QImage &image);
    // Decodes stored bytes with format detection; empty or unreadable bytes give a null image.
    static QImage decode(const QByteArray &bytes);

    // Runs the open dialog and loads the chosen file. False when the dialog was cancelled;
    // true when a file was confirmed, whether or not it could be read (then the frame is empty).
    bool pickFile(QWidget *dialogParent = nullptr);

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }
    void Blank() { setImage(QImage()); }

    // Loads a stored blob; empty or unreadable bytes leave the frame empty, without a message.
    void loadFromBlob(const QByteArray &bytes) { setImage(decode(bytes)); }
    // The frame's whole image as a JPEG blob (empty when the frame is empty).
    QByteArray toJpeg() const { return encodeJpeg(m_image); }

    QSize sizeHint() const override { return {140, 151}; }

signals:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};
