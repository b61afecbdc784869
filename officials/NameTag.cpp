/*
 * Builds the printable registration card of an official or a dojang head and opens it in a report
 * preview. NameTagDocument lays out one report band in millimetres: a front and a back panel side
 * by side between two coloured strips. Outlines and fills are drawn as generated images. Text
 * items hold bracketed placeholders that the Record built at the end supplies by the same keys.
 * CardKind changes only the position field and the back's logo and address layout. FittedNameTag
 * and CutToLegacyWidth trim a row's texts to fixed byte widths, separately from the layout.
 */
#include "officials/NameTag.h"

#include "common/AssociationInfo.h"
#include "common/Report.h"
#include "widgets/PhotoFrame.h"
#include "widgets/ReportPreview.h"

#include <QPainter>

// Counts each character below 0x80 as one byte and any other as two, stopping before the first
// that would pass widthBytes. With width 3, "김AB" gives 김 (2) and A (3), then B would make 4, so
// "김A" is returned. A zero or negative width returns an empty string.
QString CutToLegacyWidth(const QString &text, int widthBytes)
{
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        // A surrogate pair is counted as two bytes and kept or dropped whole, so the cut never
        // splits it. A high surrogate at the very end counts as one character.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const int bytes = text.at(i).unicode() < 0x80 ? 1 : 2;
        if (used + bytes > widthBytes)
            break;
        used += bytes;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

// Name, position and school are cut to 20, 10 and 30 bytes; a name of eleven Hangul syllables
// keeps ten.
NameTagData FittedNameTag(const NameTagData &row)
{
    NameTagData out = row;
    out.d_name = CutToLegacyWidth(row.d_name, 20);
    out.d_jigwi = CutToLegacyWidth(row.d_jigwi, 10);
    out.d_school = CutToLegacyWidth(row.d_school, 30);
    return out;
}

QString JigwiText(int jigwi)
{
    // Only codes 1 and 2 have a title; any other code gives an empty string.
    switch (jigwi) {
    case 1:
        return QStringLiteral("감독");
    case 2:
        return QStringLiteral("코치");
    default:
        return {};
    }
}

namespace {

using report::Font;
using report::Item;
using report::ItemKind;

// Pictures are drawn at 8 pixels per millimetre so outlines stay thin and sharp when fitted.
constexpr int kPxPerMm = 8;

QImage solidImage(const QColor &color, double wMm, double hMm)
{
    // A box that rounds to zero pixels still gets a valid 1×1 image; a 190 × 5 mm strip becomes
    // 1520 × 40 px.
    QImage img(qMax(1, qRound(wMm * kPxPerMm)), qMax(1, qRound(hMm * kPxPerMm)), QImage::Format_RGB32);
    img.fill(color);
    return img;
}

QImage outlineImage(double wMm, double hMm)
{
    // At least 2 px each way so the 2 px border bars fit. The inside stays transparent, so only
    // the frame covers what shares the box.
    QImage img(qMax(2, qRound(wMm * kPxPerMm)), qMax(2, qRound(hMm * kPxPerMm)), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Each bar is drawn inside the image's edges, so the frame never grows past the box it is
    // fitted to.
    const int t = 2; // 0.25 mm
    p.drawRect(0, 0, img.width(), t);
    p.drawRect(0, img.height() - t, img.width(), t);
    p.drawRect(0, 0, t, img.height());
    p.drawRect(img.width() - t, 0, t, img.height());
    return img;
}

Item picture(const QString &name, double left, double top, double width, double height, const QImage &image)
{
    Item it;
    it.kind = ItemKind::Picture;
    it.name = name;
    it.left = left;
    it.top = top;
    it.width = width;
    it.height = height;
    it.picture = image;
    it.fit = true;
    return it;
}

// A picture fitted into the box with its proportions kept, centred in it.
Item centredPicture(const QString &name, double left, double top, double width, double height,
                    const QImage &image)
{
    Item it = picture(name, left, top, width, height, image);
    if (image.isNull())
        return it;
    // A 300 × 400 px photo in the 40 × 45 mm box scales to 33.75 × 45 mm and moves 3.125 mm right.
    // A null image keeps the full box unchanged.
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(width, height), Qt::KeepAspectRatio);
    it.left = left + (width - fitted.width()) / 2;
    it.top = top + (height - fitted.height()) / 2;
    it.width = fitted.width();
    it.height = fitted.height();
    return it;
}

Item text(const QString &name, double left, double top, double width, double height, const QString &content,
          const QString &family, double px, bool bold, const QColor &color = Qt::black,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    Item it;
    it.kind = ItemKind::Text;
    it.name = name;
    it.left = left;
    it.top = top;
    it.width = width;
    it.height = height;
    it.text = content;
    it.font = Font{family, px, bold};
    it.color = color;
    it.align = align;
    return it;
}

// Field texts stay inside their boxes, so a long value never runs into the neighbouring panel.
Item clipped(Item it)
{
    it.clip = true;
    return it;
}

// Sentences and the association's address and telephone are printed whole, in a smaller font
// where the stand-in font is wider than the box.
Item fitted(Item it)
{
    it.shrinkToFit = true;
    return it;
}

} // namespace

QImage AssociationLogo(CardKind kind)
{
    // Registers the officials resource bundle so the ":/officials/…" paths below can be opened.
    Q_INIT_RESOURCE(officials);
    return QImage(kind == CardKind::Official ? QStringLiteral(":/officials/logo_official.jpg")
                                             : QStringLiteral(":/officials/logo_dojang.jpg"));
}

report::Document NameTagDocument(const NameTagData &row, CardKind kind)
{
    const bool dojang = kind == CardKind::Dojang;
    const AssociationInfo assoc = AssociationInfo::load();
    const QString gulim = QStringLiteral("굴림체");
    const QString headline = QStringLiteral("휴먼둥근헤드라인");
    const QString arial = QStringLiteral("Arial");
    const QString dotum = QStringLiteral("돋움");
    const QColor aqua(0x00, 0xff, 0xff);
    const QColor blue(0x00, 0x00, 0xff);
    const QColor maroon(0x80, 0x00, 0x00);
    const QImage logo = AssociationLogo(kind);
    // Nothing is printed for a telephone the association has not entered.
    const QString telephoneLine =
        assoc.telephone.trimmed().isEmpty() ? QString() : QStringLiteral("전화: ") + assoc.telephone;

    report::Template tpl;
    // 135 mm is the 5 mm top strip, the 120 mm panels and the 10 mm bottom strip stacked.
    tpl.title.height = 135;
    QVector<Item> &items = tpl.title.items;
    items << picture(QStringLiteral("topStrip"), 0, 0, 190, 5, solidImage(aqua, 190, 5));
    items << picture(QStringLiteral("frontPanel"), 0, 5, 95, 120, outlineImage(95, 120));
    items << picture(QStringLiteral("backPanel"), 95, 5, 95, 120, outlineImage(95, 120));
    items << picture(QStringLiteral("bottomStrip"), 0, 125, 190, 10, solidImage(blue, 190, 10));

    // Front.
    items << clipped(
        text(QStringLiteral("year"), 19, 9, 27, 8, QStringLiteral("[reg_year]"), arial, 27, true));
    items << text(QStringLiteral("title"), 19, 18, 55, 12, QStringLiteral("임원등록증"), headline, 40, false,
                  maroon);
    // The frame is added after the photo with the same box, so the border follows the box's edges
    // rather than the fitted photo.
    items << centredPicture(QStringLiteral("photo"), 27, 31, 40, 45, PhotoFrame::decode(row.d_picture));
    items << picture(QStringLiteral("photoFrame"), 27, 31, 40, 45, outlineImage(40, 45));
    items << clipped(text(QStringLiteral("name"), 26, 77, 41, 11, QStringLiteral("[d_name]"), arial, 37, true,
                          Qt::black, Qt::AlignCenter));
    // On a dojang card the label box is narrower and a fixed "관 장" takes the place of the position
    // field.
    items << text(QStringLiteral("positionLabel"), 5.5, 90.6, dojang ? 16 : 18, 7, QStringLiteral("직위: "),
                  gulim, 21, true);
    if (dojang)
        items << text(QStringLiteral("position"), 25.3, 90.7, 16, 7, QStringLiteral("관 장"), gulim, 21,
                      true);
    else
        items << clipped(
            text(QStringLiteral("position"), 26, 90.8, 21, 6, QStringLiteral("[d_jigwi]"), gulim, 21, true));
    items << text(QStringLiteral("schoolLabel"), 5.5, 98.4, 18, 6, QStringLiteral("소속: "), gulim, 21, true);
    items << clipped(
        text(QStringLiteral("school"), 25, 98.7, 63, 6, QStringLiteral("[d_school]"), gulim, 21, true));
    items << centredPicture(QStringLiteral("frontLogo"), 22, 107.3, 61, 16, logo);
    items << text(QStringLiteral("frontFooter"), 26, 126.5, 48, 7, assoc.name, gulim, 21, true, Qt::white);

    // Back.
    items << picture(QStringLiteral("backHeadingFill"), 115, 10, 51, 12, solidImage(blue, 51, 12));
    // The heading's text item shares the box of the blue fill added just before it.
    items << text(QStringLiteral("backHeading"), 115, 10, 51, 12, QStringLiteral("유 의 사 항"), headline, 27,
                  false, Qt::white, Qt::AlignCenter);
    const QStringList notes = {
        QStringLiteral("○ 이 등록증은 대회 경기장 출입시 휴대하여야 함."),
        QStringLiteral("○ 이 등록증은 본인 이외의 사용을 금함."),
        QStringLiteral("○ 등록증 출력은 필히 컬러 프린터로 출력할 것."),
        QStringLiteral("○ 등록증 분실 또는 습득 시 협회로 송부바람."),
        QStringLiteral("○ 위/변조 시 규정에 의거 제재 받을 수 있음."),
    };
    // Ten lines in the 48 mm box: each note followed by an empty line.
    const double pitch = 48.0 / 10;
    // Note i starts at 28 + 9.6·i mm, so the five notes begin at 28, 37.6, 47.2, 56.8 and 66.4 mm.
    // The last ends at 71.2 mm, inside the box's 76 mm.
    for (int i = 0; i < notes.size(); ++i)
        items << fitted(text(QStringLiteral("backNote%1").arg(i + 1), 106, 28 + 2 * i * pitch, 76, pitch,
                             notes.at(i), gulim, 16, false));
    // The dojang back joins both address lines into one row. The official back gives each line its
    // own row in a smaller Dotum font and moves the logo.
    if (dojang) {
        items << centredPicture(QStringLiteral("backLogo"), 112.5, 89.2, 57, 14, logo);
        items << fitted(
            text(QStringLiteral("backAddress"), 103, 106.4, 79, 5,
                 QStringList{assoc.addressLine1, assoc.addressLine2}.join(QLatin1Char(' ')).trimmed(), arial,
                 16, true, Qt::black, Qt::AlignCenter));
        items << fitted(text(QStringLiteral("backTelephone"), 103, 112.2, 79, 5, telephoneLine, arial, 16,
                             true, Qt::black, Qt::AlignCenter));
    } else {
        items << centredPicture(QStringLiteral("backLogo"), 112.3, 85.2, 59, 19, logo);
        items << fitted(text(QStringLiteral("backAddress1"), 104.9, 105.9, 75, 4.5, assoc.addressLine1, dotum,
                             15, true, Qt::black, Qt::AlignCenter));
        items << fitted(text(QStringLiteral("backAddress2"), 104.9, 110.4, 75, 4.5, assoc.addressLine2, dotum,
                             15, true, Qt::black, Qt::AlignCenter));
        items << fitted(text(QStringLiteral("backTelephone"), 103, 115.9, 79, 5, telephoneLine, dotum, 16,
                             true, Qt::black, Qt::AlignCenter));
    }
    items << text(QStringLiteral("backFooter"), 122.3, 126.5, 48, 7, assoc.name, gulim, 21, true, Qt::white);

    // The keys match the bracketed placeholders in the text items above.
    report::Record fields;
    fields.insert(QStringLiteral("reg_year"), row.reg_year);
    fields.insert(QStringLiteral("d_name"), row.d_name);
    // The dojang card prints fixed position text, so the position value is left empty there.
    fields.insert(QStringLiteral("d_jigwi"), dojang ? QString() : row.d_jigwi);
    fields.insert(QStringLiteral("d_school"), row.d_school);
    return report::Document(std::move(tpl), fields, {});
}

void ShowNameTag(QWidget *from, const NameTagData &row, CardKind kind)
{
    // The document is built anew on each call, so association details are read fresh every time
    // the card is shown.
    ReportPreview::open(from, NameTagDocument(row, kind), QStringLiteral("임원등록증"));
}
