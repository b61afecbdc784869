#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Reading the desk's exports back, independently of the code that wrote them: a workbook through
// openpyxl, a CSV file as text.
namespace sheets {

using Rows = QList<QStringList>;

// Every sheet of a workbook by name, as rows of cell texts (a number as its whole-number text,
// an empty cell as an empty text). Empty when openpyxl cannot read the file.
QMap<QString, Rows> readXlsx(const QString &path);

struct Csv
{
    bool bom = false; // the file starts with UTF-8's byte-order mark
    Rows rows;
};
// RFC 4180 fields (quotes, doubled quotes, commas and line ends inside quotes).
Csv readCsv(const QString &path);

// The data rows of an entry list (without its header and closing total row) as
// "name|club|price|paid", columns found by their headers, sorted.
QStringList entryKeys(const Rows &rows);

} // namespace sheets
