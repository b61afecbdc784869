#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

// One image view of a window (photo or scanned attachment). It keeps the picture's bytes as they
// are stored (as loaded, or as made from a picked file) and shows them decoded at the frame's own
// size, scaled to fit with its proportions kept on the frame colour: a 12-megapixel photo costs a
// frame's worth of memory, not 48 MB.
// A picked file is refused with a message when it cannot be decoded or is too large; otherwise it
// is scaled to at most maxSide() pixels on its long side and encoded as JPEG. A stored picture
// stays byte for byte as it is until another one is picked, and isChanged() tells a window whether
// there is anything to send.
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

    // Longest side of a picked picture as stored (photos 1,200 pixels: the card prints 3 x 4 cm).
    void setMaxSide(int pixels) { m_maxSide = pixels; }
    int maxSide() const { return m_maxSide; }
    // The most pixels a picked file may have before it is even decoded.
    static constexpr qint64 kMaxPixels = 100'000'000;

    // Encodes an image as the bytes of a JPEG file with the encoder's default settings; an empty
    // image gives an empty byte array.
    static QByteArray encodeJpeg(const QImage &image);
    // Decodes stored bytes with format detection, at most `bound` in size when given (kept in
    // proportion); empty or unreadable bytes give a null image.
    static QImage decode(const QByteArray &bytes, const QSize &bound = {});

    // Runs the open dialog and takes the chosen file. False when the dialog was cancelled or the
    // file was refused (then a message said why and the frame keeps what it had).
    bool pickFile(QWidget *dialogParent = nullptr);

    // A picture made in the program (scaled like a picked one).
    void setImage(const QImage &image);
    bool hasImage() const { return !m_bytes.isEmpty(); }
    void Blank();

    // Loads a stored blob; empty or unreadable bytes leave the frame empty, without a message.
    void loadFromBlob(const QByteArray &bytes);
    // The picture's bytes to store: the stored ones unchanged, or the JPEG made from a picked file.
    QByteArray toJpeg() const { return m_bytes; }
    // The whole picture (for printing), decoded from its bytes.
    QImage image() const { return decode(m_bytes); }
    // Whether the picture differs from what was last loaded or saved.
    bool isChanged() const { return m_changed; }
    void markSaved() { m_changed = false; }

    QSize sizeHint() const override { return {140, 151}; }

signals:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void take(const QByteArray &bytes, bool changed);
    void decodeForView();

    QByteArray m_bytes;
    QImage m_view; // decoded at about the frame's size
    int m_maxSide = 1200;
    bool m_changed = false;
};
