#pragma once

#include <QString>

class QAbstractItemView;
class QLabel;

// What screen readers get from the program's controls beyond Qt's own: every control exposes the
// text a sighted user reads.
namespace Accessibility {

// Installs the program's accessibility interfaces; the application object calls it once.
// - A combo box with a label is named by the label and gives the chosen entry as its value
//   (on Linux Qt would name it by the chosen entry, losing the label once a value is chosen).
// - A table marked with setEditableCells() exposes each cell that takes typing as editable text.
void install();

// Marks a table view whose cells the user types into.
void setEditableCells(QAbstractItemView *view);

// A value shown in a label whose caption stands elsewhere, such as a total: the screen reader
// reads "caption value".
void setLabelledValue(QLabel *label, const QString &caption, const QString &value);

} // namespace Accessibility
