#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVector>

class QPainter;
class QPagedPaintDevice;

// A banded report: data (bands of objects placed in millimetres) plus rows. It paints on any
// QPainter (printer, PDF writer, image) and never shows anything itself.
namespace report {

// A font as the templates name it: a Windows family, a pixel height at 96 dpi, bold or not.
struct Font
{
    QString family = QStringLiteral("굴림");
    double px = 13;
    bool bold = true;
};

enum class ItemKind { Text, Line, Picture };

// One object of a band. Positions are millimetres from the band's top-left corner.
// Every member has a default, so a template names only what it sets (designated initializers).
struct Item
{
    ItemKind kind = ItemKind::Text;
    QString name{};
    double left = 0, top = 0, width = 0;
    double height = 0; // 0: text one line of its font high; picture its own size
    // Text: literal text in which [name] is replaced by the row's field, else the header's,
    // and [Page#] / [TotalPages#] by the page numbers.
    QString text{};
    Font font{};
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    QColor color = Qt::black;
    double lineWidth = 1; // Line: pixels at 96 dpi; a horizontal rule `width` long at `top`
    QImage picture{};     // Picture
    bool fit = false;     // Picture: fitted into width x height, else printed at its own size (96 dpi)
    // Text: cut at the edges of width x height instead of running past them; a text wider than
    // the box then keeps its beginning visible, whatever its horizontal alignment.
    bool clip = false;
    // Text: a text wider than the box is printed whole in a font made smaller until it fits the
    // width (for sentences and addresses, which must not lose words).
    bool shrinkToFit = false;
};

struct Band
{
    double height = 0; // mm
    QVector<Item> items{};
};

// Page A4 portrait with margins; bands: title once at the top of the first page, one master
// band per row, footer once after the last row, page footer at the bottom of every page.
struct Template
{
    QSizeF pageMm{210, 297};
    QMarginsF marginsMm{10, 10, 10, 10};
    Band title{};
    Band masterData{};
    Band footer{};
    Band pageFooter{};
};

using Record = QHash<QString, QVariant>;

// A template with its data, laid out on pages.
class Document
{
public:
    Document(Template tpl, Record header, QVector<Record> rows);

    const Template &layout() const { return m_tpl; }
    int pageCount() const { return int(m_pages.size()); }
    // Paints one page (0-based) filling the painter's device, whose resolution is `dpi`;
    // the device's origin is the paper's top-left corner.
    void paintPage(QPainter &painter, int page, double dpi) const;
    // Paints all pages on a paged device (printer, PDF writer) that prints the full page;
    // false when the device could not be painted on or did not take the pages.
    bool print(QPagedPaintDevice &device) const;
    // Writes the report straight to a PDF file; false when the file cannot be written.
    bool writePdf(const QString &path, const QString &title = {}) const;
    // The texts of a page, in painting order (used to check layouts without a PDF reader).
    QStringList pageTexts(int page) const;
    // The texts of a page as they are printed at a resolution: a clipped text stops at its box
    // (on a whole character), a fitted text is whole.
    QStringList printedTexts(int page, double dpi = 600) const;

private:
    struct Placed
    {
        int band;   // 0 title, 1 master data, 2 footer (an index, so documents can be moved)
        int row;    // -1 for bands without a row
        double top; // mm from the paper's top edge
    };
    void paginate();
    const Band &band(int which) const;
    QString expand(const QString &text, int row, int page) const;

    Template m_tpl;
    Record m_header;
    QVector<Record> m_rows;
    QVector<QVector<Placed>> m_pages;
};

// The installed family that stands in for a Windows family the templates name (굴림, 굴림체,
// 돋움, 휴먼둥근헤드라인, 맑은 고딕, Arial), so Korean text never prints as boxes.
QString mapFontFamily(const QString &windowsFamily);
// Registers the stand-ins as font substitutions, so widgets naming these families work too.
void installFontSubstitutions();

} // namespace report
