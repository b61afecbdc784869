#pragma once

#include <QString>

#include <functional>

class QGridLayout;
class QPushButton;

class QLabel;
class QLineEdit;
class QWidget;
namespace data {
class StoredProc;
}

// Pieces the official and dojang windows share: box limits from the procedure catalogue,
// the checks of an official's record and reading numbers out of boxes.
namespace OfficialForm {

// Limits a text box to the size the catalogue gives for a procedure input, so the server
// never refuses what was typed.
void limitToCatalogue(QLineEdit *box, const char *procName, const char *field);

// The number in a box (blanks around it ignored). When it is not a whole number: the message
// (which names the box), the focus on the box, and false.
bool readNumber(QLineEdit *box, const QString &message, int &out);

// A number, or 0 when the box is empty or not a number (referee grade, hidden flags).
int numberOrZero(const QLineEdit *box);

// The text of a loaded integer column: decimal, null as "0".
QString intText(const QVariant &value);

// The boxes of an official's record, which sign-up and the record window both check and write.
struct OfficialBoxes
{
    QLineEdit *regYear;
    QLineEdit *name;
    QLineEdit *jumin;
    QLineEdit *phone;
    QLineEdit *email;
    QLineEdit *address;
    QLineEdit *dan;
    QLineEdit *danNo;
    QLineEdit *judgeGub;
    QLineEdit *judgeNo;
    QLineEdit *approved;
};
// Checks the boxes in the fixed order: year, name, resident number (length after trimming, then
// the check digit), telephone, e-mail, address, dan, dan certificate number, then the year and
// dan as numbers. The first failing check shows its message, focuses its box and gives false.
bool checkOfficial(const OfficialBoxes &boxes, int &year, int &dan);
// Runs a save of the record. A value the server's checks refused (or the login's key taken by
// another official) is shown with the focus on the box its message names, and gives false: the
// window stays as typed. Any other error goes on to the caller.
bool savedOrRefused(QWidget *window, const OfficialBoxes &boxes, const std::function<void()> &save);
// Puts the checked record on an insert or update of REGISTED_DIRECTOR: the inputs sign-up and
// the record window write alike (the date, kind, picture flag, attachments and key are theirs).
void putOfficial(data::StoredProc &proc, const OfficialBoxes &boxes, int year, int dan);

// A caption label bound to its box: the box's accessible name is the caption without blanks.
QLabel *captionFor(QWidget *box, const QString &caption, QWidget *parent);

// Red or blue note text.
QLabel *note(const QString &text, const char *color, QWidget *parent);

QLineEdit *lineEdit(const char *name, QWidget *parent);
QPushButton *button(const char *name, const QString &text, QWidget *parent);

// The registration year row ("등록년도" ____ "년도") at `row` of a four-column grid; row moves on.
QLineEdit *addYearRow(QGridLayout *grid, int &row, QWidget *parent);

// The boxes an official's record shares between sign-up and the record window, from name to
// referee licence, added to a four-column grid from `row` on and limited to `procName`'s sizes.
struct RecordRows
{
    QLineEdit *name, *jumin, *phone, *email, *address, *dan, *danNo, *judgeGub, *judgeNo;
};
RecordRows addRecordRows(QGridLayout *grid, int &row, QWidget *parent, const char *procName,
                         bool addressNote);

} // namespace OfficialForm
