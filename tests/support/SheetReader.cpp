/*
 * Reads back what the desk exported, independently of the code that wrote it. readXlsx runs
 * openpyxl in a Python child process and parses the JSON it prints, readCsv walks the UTF-8 text
 * one character at a time, and entryKeys turns an entry list's rows from either reader into sorted
 * keys to compare.
 */
#include "support/SheetReader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace sheets {

QMap<QString, Rows> readXlsx(const QString &path)
{
    const char *script = "import json, sys, openpyxl\n"
                         "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                         "print(json.dumps({ws.title: [list(r) for r in ws.iter_rows(values_only=True)]"
                         " for ws in wb.worksheets}, ensure_ascii=False))\n";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // A timeout or failing script only warns; its output is then empty or not JSON, fromJson
    // yields an empty object and the map returned is empty.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning("openpyxl: %s", p.readAllStandardError().constData());
    QMap<QString, Rows> book;
    const QJsonObject sheets = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (auto s = sheets.begin(); s != sheets.end(); ++s) {
        Rows rows;
        for (const QJsonValue &r : s.value().toArray()) {
            QStringList cells;
            // Numbers are cut to whole numbers, so 3.0 gives "3" and 2.7 gives "2"; null, boolean
            // and other non-text cells give an empty text.
            for (const QJsonValue &c : r.toArray())
                cells << (c.isDouble() ? QString::number(qint64(c.toDouble())) : c.toString());
            rows << cells;
        }
        book.insert(s.key(), rows);
    }
    return book;
}

Csv readCsv(const QString &path)
{
    QFile f(path);
    Csv out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QByteArray bytes = f.readAll();
    out.bom = bytes.startsWith("\xEF\xBB\xBF");
    if (out.bom)
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    QStringList row;
    QString field;
    bool quoted = false;
    // quoted is set by a quote and cleared by the next lone quote, so commas and line ends inside
    // quotes stay in the field: "a""b",c and a line end give the row [a"b, c].
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r') {
        } else if (c == u'\n') {
            // Outside quotes a carriage return is dropped and only a line feed ends a row, so CRLF
            // and LF files read alike.
            row << field;
            out.rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return out;
}

QStringList entryKeys(const Rows &rows)
{
    QStringList out;
    if (rows.isEmpty())
        return out;
    const QStringList head = rows.first();
    const int name = int(head.indexOf(QStringLiteral("선수명"))),
              club = int(head.indexOf(QStringLiteral("클럽"))),
              price = int(head.indexOf(QStringLiteral("참가비"))),
              paid = int(head.indexOf(QStringLiteral("입금")));
    // Starting at 1 skips the header and stopping one short skips the total: of five rows, rows 1
    // to 3 are read.
    for (int r = 1; r + 1 < rows.size(); ++r)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(rows[r].value(name), rows[r].value(club), rows[r].value(price),
                        rows[r].value(paid) == QStringLiteral("입금") ? QStringLiteral("1")
                                                                      : QStringLiteral("0"));
    out.sort();
    return out;
}

} // namespace sheets
