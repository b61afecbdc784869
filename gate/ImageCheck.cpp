/*
 * Validates picture inputs before they reach the database: each non-empty Blob input of a
 * procedure must be detected from its content as JPEG, PNG, GIF or BMP, declare a bounded pixel
 * count and then decode completely. The cheap checks run first (byte size, detected format, header
 * dimensions), so an oversized or disguised file is refused before a full decode is attempted.
 */
#include "gate/ImageCheck.h"

#include "data/DbError.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace gate {

namespace {

constexpr qsizetype kMaxImageBytes = 5 * 1024 * 1024;
// Decoding a tiny file that claims a huge size would take the service's memory.
constexpr qint64 kMaxPixels = 50LL * 1000 * 1000;

} // namespace

bool isStorableImage(const QByteArray &bytes)
{
    // Empty input is refused here as well as anything over 5 MiB.
    if (bytes.isEmpty() || bytes.size() > kMaxImageBytes)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format != "jpeg" && format != "png" && format != "gif" && format != "bmp")
        return false;
    const QSize size = reader.size();
    // The pixel count is computed in 64 bits so width times height cannot overflow int; e.g.
    // 8000×7000 = 56 million exceeds the 50 million cap.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPixels)
        return false;
    QImage image;
    return reader.read(&image) && !image.isNull();
}

void checkImages(const data::ProcDef &def, const QVector<QVariant> &inputs)
{
    if (QLatin1String(def.name).startsWith(QLatin1String("UPDATE_")))
        return;
    // Inputs are walked by position up to the shorter of the definition and the supplied values,
    // so extra or missing values are not examined here.
    for (std::size_t i = 0; i < def.inputs.size() && qsizetype(i) < inputs.size(); ++i) {
        if (def.inputs[i].type != data::ParamType::Blob)
            continue;
        const QVariant &v = inputs[qsizetype(i)];
        // Null keeps the stored picture, empty clears it: neither is a picture to decode.
        if (v.isNull() || v.toByteArray().isEmpty())
            continue;
        if (!isStorableImage(v.toByteArray())) {
            data::DbError e(
                QStringLiteral("사진은 5MB 이하의 그림 파일(JPEG, PNG, GIF, BMP)만 저장할 수 있습니다. "
                               "그림으로 읽을 수 없는 파일입니다."),
                data::DbError::Kind::Refused);
            e.setServerException(QStringLiteral("VORN_INVALID"));
            throw e;
        }
    }
}

} // namespace gate
