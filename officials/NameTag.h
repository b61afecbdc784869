#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QWidget;

// The one row a registration card prints.
struct NameTagData
{
    int reg_year = 0;
    QString d_name;
    QString d_jigwi;
    QString d_school;
    QByteArray d_picture; // JPEG, empty without a photo
};

// Cuts a text to a width counted in bytes of the Korean legacy code page (a Hangul syllable or
// other wide character = 2, ASCII = 1), keeping only whole characters.
QString CutToLegacyWidth(const QString &text, int widthBytes);

// The card row with the field widths applied (name 20, position 10, school 30).
NameTagData FittedNameTag(const NameTagData &row);

// Position text of an assignment: 1 "감독", 2 "코치", anything else empty.
QString JigwiText(int jigwi);

namespace report {
class Document;
}

enum class CardKind { Official, Dojang };

// The registration card: one A4 page with the front and back halves side by side, filled from
// the row (texts fitted already), the photo and the association's logo, address and telephone.
report::Document NameTagDocument(const NameTagData &row, CardKind kind);

// The association's logo picture of each card.
QImage AssociationLogo(CardKind kind);

// Prepares the card afresh and shows it in a preview inside the main window.
void ShowNameTag(QWidget *from, const NameTagData &row, CardKind kind);
