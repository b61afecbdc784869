#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// Writing a table out for spreadsheet programs: CSV as UTF-8 with a byte-order mark (so they
// read the Korean), or an XLSX workbook through libxlsxwriter. A failure throws AppError naming
// the file; nothing half-written is left under the file's name.
namespace desk {

struct ExportSheet
{
    QString name; // the workbook sheet's name (at most 31 characters)
    QStringList headers;
    QVector<QVector<QVariant>> rows; // a double or int is written as a number, anything else as text
};

// Told after every chunk of rows: rows written so far, rows in all.
using ExportProgress = std::function<void(int done, int total)>;

// One sheet as CSV (comma separated, CRLF line ends, RFC 4180 quoting). A text that a
// spreadsheet would take for a formula (starting with =, +, -, @) is written with a leading
// apostrophe, as spreadsheet programs themselves do.
void WriteCsv(const QString &path, const ExportSheet &sheet, const ExportProgress &progress = {});
// Every sheet into one workbook, headers bold, numbers as numbers ("#,##0").
void WriteXlsx(const QString &path, const QVector<ExportSheet> &sheets, const ExportProgress &progress = {});

} // namespace desk
