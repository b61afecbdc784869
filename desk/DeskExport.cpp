/*
 * Writes export sheets to CSV or XLSX so that the target path is replaced only once the whole file
 * is written. WriteCsv builds the whole file in memory from csvField, writes it through a
 * QSaveFile and commits it. WriteXlsx writes a workbook beside the target under ".part", then
 * renames it over the target. Both report progress every kProgressStep rows, and once more with
 * the full total after success. Any failure throws the same AppError naming the absolute path.
 */
#include "desk/DeskExport.h"

#include "common/AppError.h"
#include "common/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <xlsxwriter.h>

namespace desk {

namespace {

// Rows between progress calls. With 450 rows the calls are (200, 450), (400, 450), then (450, 450)
// at the end.
constexpr int kProgressStep = 200;

AppError notWritten(const QString &path)
{
    return AppError(QStringLiteral("파일을 저장할 수 없습니다: %1\n폴더에 쓸 수 있는지, 다른 프로그램이 "
                                   "파일을 열고 있지 않은지 확인하세요.")
                        .arg(QFileInfo(path).absoluteFilePath()));
}

// Only these integer and double types count as numbers. A bool, a float or a string of digits is
// written as text.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Whole values get no decimals and others get two. Example: 15000.0 gives "15000" and 1.5 gives
// "1.50".
QString numberText(double d)
{
    return QString::number(d, 'f', d == qRound64(d) ? 0 : 2);
}

// The apostrophe goes in before quoting, so the quotes wrap it. Example: the text "-5" becomes
// '-5, while the number -5 stays -5. The text a,"b becomes "a,""b".
QByteArray csvField(const QVariant &v)
{
    QString text = isNumber(v) ? numberText(v.toDouble()) : v.toString();
    if (!isNumber(v) && !text.isEmpty() && QStringLiteral("=+-@").contains(text.at(0)))
        text.prepend(QLatin1Char('\''));
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text.toUtf8();
}

} // namespace

// QSaveFile writes to a temporary file and replaces path only on commit(). When a throw happens
// first, the target is left as it was.
void WriteCsv(const QString &path, const ExportSheet &sheet, const ExportProgress &progress)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw notWritten(path);
    // The UTF-8 byte-order mark, written ahead of the header row.
    QByteArray out("\xEF\xBB\xBF");
    auto line = [&out](const QVector<QVariant> &cells) {
        for (int i = 0; i < cells.size(); ++i) {
            if (i)
                out += ',';
            out += csvField(cells[i]);
        }
        out += "\r\n";
    };
    // The headers are quoted by the same rules as the cells.
    QVector<QVariant> head;
    for (const QString &h : sheet.headers)
        head << h;
    line(head);
    const int total = int(sheet.rows.size());
    for (int r = 0; r < total; ++r) {
        line(sheet.rows[r]);
        if (progress && (r + 1) % kProgressStep == 0)
            progress(r + 1, total);
    }
    // A short write or a failed commit both count as not written.
    if (f.write(out) != out.size() || !f.commit())
        throw notWritten(path);
    if (progress)
        progress(total, total);
}

// Progress counts rows across all sheets together, so done runs from 0 to the sum of every sheet's
// rows.
void WriteXlsx(const QString &path, const QVector<ExportSheet> &sheets, const ExportProgress &progress)
{
    // Written beside the target and renamed at the end, so a failure never leaves half a file.
    const QString partial = path + QStringLiteral(".part");
    // Clears a .part file left behind by an earlier failed export before the library creates a new
    // one.
    QFile::remove(partial);
    // encodeName gives the path in the file system's own encoding.
    lxw_workbook *book = workbook_new(QFile::encodeName(partial).constData());
    if (!book)
        throw notWritten(path);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *money = workbook_add_format(book);
    format_set_num_format(money, "#,##0");

    int total = 0;
    for (const ExportSheet &s : sheets)
        total += int(s.rows.size());
    int done = 0;
    bool ok = true;
    for (const ExportSheet &s : sheets) {
        // Cut to 31 UTF-16 units. A null worksheet stops the writing but the book is still closed
        // below.
        lxw_worksheet *ws = workbook_add_worksheet(book, s.name.left(31).toUtf8().constData());
        if (!ws) {
            ok = false;
            break;
        }
        // Headers go in row 0 and are bold; every header column is set to width 14.
        for (int c = 0; c < s.headers.size(); ++c) {
            worksheet_write_string(ws, 0, lxw_col_t(c), s.headers[c].toUtf8().constData(), bold);
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 14, nullptr);
        }
        // Data starts in row 1, under the headers.
        for (int r = 0; r < s.rows.size(); ++r) {
            const QVector<QVariant> &row = s.rows[r];
            for (int c = 0; c < row.size(); ++c) {
                const QVariant &v = row[c];
                // Numbers get the thousands format. Null values and empty texts leave their cell
                // unwritten.
                if (isNumber(v))
                    worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), money);
                else if (!v.toString().isEmpty())
                    worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c),
                                           v.toString().toUtf8().constData(), nullptr);
            }
            ++done;
            if (progress && done % kProgressStep == 0)
                progress(done, total);
        }
    }
    // Closing always happens, also after a failed sheet, so the book is freed and the file is
    // complete or removed.
    const lxw_error closed = workbook_close(book);
    if (!ok || closed != LXW_NO_ERROR) {
        Log::error(QStringLiteral("XLSX %1: %2").arg(path, QString::fromUtf8(lxw_strerror(closed))));
        QFile::remove(partial);
        throw notWritten(path);
    }
    // QFile::rename does not overwrite an existing file, so the old target goes first.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw notWritten(path);
    }
    if (progress)
        progress(total, total);
}

} // namespace desk
