/*
 * Tests PhotoFrame and the attachment viewer TfmRequestEdit2 without a real file dialog. Where a
 * test sets up a MessageService::Recorder, it hands pickFile the queued file (or none, which acts
 * as a cancel) and keeps the filters and messages that were shown. PhotoFrame is driven through
 * pickFile, loadFromBlob, setImage and toJpeg. The tests check that a picked file is re-encoded as
 * JPEG and scaled down when large, that a blob from the server is kept byte for byte, and that a
 * refused file leaves the earlier picture as it was. The viewer tests cover fit-to-width, drag
 * scrolling and an empty attachment.
 */
#include "officials/UfmRequestEdit2.h"
#include "support/TestMain.h"
#include "widgets/MessageService.h"
#include "widgets/PhotoFrame.h"

#include <QImageReader>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

class TestPhoto : public QObject
{
    Q_OBJECT
private slots:
    // The filter is one string of file-dialog entries joined by ";;". It holds a combined entry
    // that lists every mask, then an all-files entry, then one entry for each format that
    // QImageReader reports.
    void filterHasTheDialogShape()
    {
        const QStringList entries = PhotoFrame::imageFilter().split(QStringLiteral(";;"));
        QVERIFY(entries.size() >= 4);
        QVERIFY(entries.at(0).startsWith(QStringLiteral("보통 이미지 파일 (")));
        QCOMPARE(entries.at(1), QStringLiteral("모든 파일 (*.*)"));
        // Every readable format is in the first entry and has an entry of its own.
        for (const QByteArray &f : {QByteArray("png"), QByteArray("jpg"), QByteArray("bmp")}) {
            QVERIFY(QImageReader::supportedImageFormats().contains(f));
            const QString mask = QStringLiteral("*.") + QString::fromLatin1(f);
            QVERIFY2(entries.at(0).contains(mask), qPrintable(mask));
            // Each per-format entry is labelled with the upper-cased suffix, for example "PNG
            // (*.png)".
            QVERIFY(entries.contains(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(f).toUpper(), mask)));
        }
        // The count is two fixed entries plus one per supported format. With 8 formats the split
        // gives 10 entries, so a missing or extra per-format entry fails here.
        QCOMPARE(entries.size(), 2 + int(QImageReader::supportedImageFormats().size()));
    }

    void pickedPngIsStoredAsJpegAtItsOwnSize()
    {
        QTemporaryDir dir;
        QImage portrait(300, 500, QImage::Format_RGB32);
        portrait.fill(QColor(200, 40, 40));
        const QString file = dir.filePath(QStringLiteral("portrait.png"));
        QVERIFY(portrait.save(file));

        PhotoFrame frame;
        // The 140 x 151 frame is relatively wider than the 300 x 500 picture, so the fit is by
        // height. The picture is shown about 91 px wide, which leaves roughly 25 px of frame
        // colour on each side.
        frame.resize(140, 151);
        MessageService::Recorder rec;
        rec.files << file;
        // pickFile takes the file from the recorder, and a true result means the picture was
        // accepted.
        QVERIFY(frame.pickFile());
        QCOMPARE(rec.fileFilters.value(0), PhotoFrame::imageFilter());
        QVERIFY(frame.hasImage());

        const QByteArray jpeg = frame.toJpeg();
        // FF D8 is the JPEG start-of-image marker, so the PNG really was re-encoded rather than
        // stored as it came.
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        QImage back;
        QVERIFY(back.loadFromData(jpeg, "JPEG"));
        // A picture of this size keeps its own size, unlike the 4000 x 3000 one further down.
        QCOMPARE(back.size(), QSize(300, 500));
        // Shown fitted with proportions kept: the frame's sides stay in the frame colour.
        const QImage shown = frame.grab().toImage();
        // x 2 falls in the side bar and x 70 in the middle of the fitted picture, which is where
        // the red channel of 200 shows.
        QCOMPARE(shown.pixelColor(2, 75), PhotoFrame::frameColor());
        QCOMPARE(shown.pixelColor(70, 75).red(), 200);
    }

    void cancelledDialogChangesNothing()
    {
        PhotoFrame frame;
        QImage img(10, 10, QImage::Format_RGB32);
        img.fill(Qt::blue);
        frame.setImage(img);
        MessageService::Recorder rec; // no file: the dialog is cancelled
        QVERIFY(!frame.pickFile());
        QCOMPARE(frame.image().size(), QSize(10, 10));
    }

    void emptyAndUnreadableBlobsGiveAnEmptyFrame()
    {
        MessageService::Recorder rec;
        PhotoFrame frame;
        // Bytes that decode to no image leave the frame empty.
        frame.loadFromBlob(QByteArray("not an image at all"));
        QVERIFY(!frame.hasImage());
        // An empty frame encodes to something that loads back empty.
        const QByteArray empty = frame.toJpeg();
        frame.loadFromBlob(empty);
        QVERIFY(!frame.hasImage());
        // Loading a blob stays silent on failure, unlike pickFile, which reports through the
        // recorder.
        QVERIFY(rec.shown.isEmpty());
    }

    void unreadableOrOversizedFileIsRefusedAndThePictureStays_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a picture") << QByteArray("garbage") << "사진으로 읽을 수 없습니다";
        // A picture file announcing 30000 x 30000 pixels (2.7 GB once decoded).
        QTest::newRow("30000 x 30000")
            << QByteArray("P6\n30000 30000\n255\n0123456789") << "사진이 너무 큽니다";
        // A JPEG cut off after its first few hundred bytes.
        QImage img(200, 200, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QTest::newRow("truncated") << PhotoFrame::encodeJpeg(img).left(300) << "사진으로 읽을 수 없습니다";
    }
    void unreadableOrOversizedFileIsRefusedAndThePictureStays()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("broken.png"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        PhotoFrame frame;
        QImage before(90, 130, QImage::Format_RGB32);
        before.fill(Qt::red);
        // The earlier picture arrives as a blob, so it counts as unchanged. After the refusal,
        // toJpeg must still return exactly these bytes.
        frame.loadFromBlob(PhotoFrame::encodeJpeg(before));
        const QByteArray stored = frame.toJpeg();
        MessageService::Recorder rec;
        rec.files << file;
        QVERIFY(!frame.pickFile()); // refused: the caller stores nothing
        // Matching with contains lets the shown message carry more text around the expected
        // phrase.
        QVERIFY2(rec.lastText().contains(message), qPrintable(rec.lastText()));
        QCOMPARE(frame.toJpeg(), stored);
        QVERIFY(!frame.isChanged());
    }

    void largePictureIsStoredScaledAndAStoredOneStaysAsItIs()
    {
        QTemporaryDir dir;
        QImage big(4000, 3000, QImage::Format_RGB32);
        big.fill(Qt::darkCyan);
        const QString file = dir.filePath(QStringLiteral("camera.jpg"));
        QVERIFY(big.save(file));
        PhotoFrame frame;
        frame.resize(140, 151);
        MessageService::Recorder rec;
        rec.files << file;
        QVERIFY(frame.pickFile());
        QVERIFY(frame.isChanged());
        // 4000 x 3000 comes back as 1200 x 900, which is scaled by 0.3 with the 4:3 proportion
        // kept.
        QCOMPARE(PhotoFrame::decode(frame.toJpeg()).size(), QSize(1200, 900));
        // A picture loaded from the server is kept byte for byte, whatever its size.
        const QByteArray stored = PhotoFrame::encodeJpeg(big);
        frame.loadFromBlob(stored);
        // loadFromBlob clears the changed flag that pickFile set.
        QVERIFY(!frame.isChanged());
        QCOMPARE(frame.toJpeg(), stored);
        QCOMPARE(frame.image().size(), QSize(4000, 3000));
    }

    void viewerFitsToWidthAndScrollsByDragging()
    {
        QImage tall(600, 3000, QImage::Format_RGB32);
        tall.fill(Qt::darkGreen);
        TfmRequestEdit2 viewer;
        viewer.loadImage(PhotoFrame::encodeJpeg(tall));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QScrollArea *view = viewer.view();
        QCOMPARE(viewer.shownSize().width(), view->viewport()->width());
        // The height follows the 600 x 3000 proportion. A 500 px viewport, for example, gives a
        // shown height of 2500 px.
        QCOMPARE(viewer.shownSize().height(), qRound(3000.0 * view->viewport()->width() / 600));
        QVERIFY(view->verticalScrollBar()->maximum() > 0);

        // Dragging the image up scrolls down.
        QWidget *vp = view->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 300));
        // The move is sent directly with the left button in its buttons state, so the viewer sees
        // a drag between the press and the release.
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), vp->mapToGlobal(QPointF(100, 100)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(100, 100));
        // The press at y 300 and the move to y 100 drag the picture up 200 px, which moves the
        // scroll bar from 0 to 200.
        QCOMPARE(view->verticalScrollBar()->value(), 200);

        // After enlarging, "화면맞춤" fits the new width; resizing alone does not refit.
        const int before = viewer.shownSize().width();
        viewer.resize(1200, 800);
        // The short wait lets the resize be processed before the shown width is compared.
        QTest::qWait(20);
        QCOMPARE(viewer.shownSize().width(), before);
        viewer.findChild<QPushButton *>(QStringLiteral("btnFitToWidth"))->click();
        QCOMPARE(viewer.shownSize().width(), view->viewport()->width());
        QVERIFY(viewer.shownSize().width() > before);
    }

    void viewerOfAnEmptyAttachmentIsEmpty()
    {
        TfmRequestEdit2 viewer;
        viewer.loadImage(QByteArray());
        viewer.show();
        QVERIFY(viewer.image().isNull());
        // An empty attachment gives a null image and a zero shown size rather than a refusal
        // message.
        QCOMPARE(viewer.shownSize(), QSize(0, 0));
    }
};

VORN_TEST_MAIN(TestPhoto)
#include "tst_photo.moc"
