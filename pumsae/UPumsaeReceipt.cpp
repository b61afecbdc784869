/*
 * Lays out the receipt report and turns the entry grid into its records. The title band holds the
 * headings and placeholders in brackets such as [compet_name]. A seven-high data band is repeated
 * for each record, with one placeholder per field. The footer carries the association name, its
 * seal and its payment and contact lines, and the page footer carries [Page#]. ReceiptRows fills
 * records under the same keys as the data band's placeholders.
 */
#include "pumsae/UPumsaeReceipt.h"

#include "common/Jumin.h"

#include "common/AssociationInfo.h"
#include "widgets/ReportPreview.h"
#include "widgets/ResultGrid.h"

namespace pumsae {

namespace {

// Every text item is bold 굴림 at size px; callers change the font afterwards where they need
// another.
report::Item text(const QString &value, double left, double top, double width, double px,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    report::Item it;
    it.text = value;
    it.left = left;
    it.top = top;
    it.width = width;
    it.font = {QStringLiteral("굴림"), px, true};
    it.align = align;
    return it;
}

report::Item rule(double left, double top, double width, double lineWidth)
{
    report::Item it;
    it.kind = report::ItemKind::Line;
    it.left = left;
    it.top = top;
    it.width = width;
    it.lineWidth = lineWidth;
    return it;
}

} // namespace

report::Template ReceiptTemplate()
{
    const Qt::Alignment centre = Qt::AlignCenter;
    report::Template t;
    t.pageMm = {210, 297};
    t.marginsMm = {10, 10, 10, 10};

    t.title.height = 65;
    // The heading is double-underlined by two rules one unit apart, and the column heads sit
    // between the rules at 57 and 64.5, inside the 65-high band.
    t.title.items = {
        text(QStringLiteral("대회접수 확인서"), 63, 9.2, 63, 27, centre),
        rule(63, 17, 63, 1),
        rule(63, 18, 63, 1),
        text(QStringLiteral("대회명:"), 5, 24, 18, 16),
        text(QStringLiteral("[compet_name]"), 24, 24.4, 161, 16),
        text(QStringLiteral("도장명:"), 5, 30.5, 18, 16),
        text(QStringLiteral("[center_name]"), 24, 30.5, 106, 16),
        text(QStringLiteral("관장명:"), 5, 36.5, 18, 16),
        text(QStringLiteral("[chief_name]"), 24, 36.5, 42, 16),
        text(QStringLiteral("아래와 같이 대회참가선수 명단이 접수되었습니다."), 5, 45.4, 150, 16),
        rule(1, 57, 188, 2),
        text(QStringLiteral("No"), 1, 58.2, 9, 15, centre),
        text(QStringLiteral("A/B조"), 11, 58.2, 12, 15, centre),
        text(QStringLiteral("출전선수부별"), 24, 58.2, 40, 15),
        text(QStringLiteral("종목구분"), 67, 58.2, 37, 15),
        text(QStringLiteral("팀"), 105.7, 58.2, 9, 15, centre),
        text(QStringLiteral("선수명"), 116.4, 58.2, 26, 15),
        text(QStringLiteral("주민번호"), 144, 58.2, 30, 15),
        text(QStringLiteral("승인"), 177.1, 58.2, 12, 15),
        rule(1, 64.5, 188, 2),
    };

    t.masterData.height = 7;
    // Each cell's left edge and width line up with the column head above it, and the field name
    // becomes its placeholder, so "jumin" gives "[jumin]".
    const struct
    {
        const char *field;
        double left, width;
        bool centred;
    } cells[] = {{"id", 0.7, 9, true},        {"jo", 11.7, 11, true},     {"bu", 24.5, 40, false},
                 {"jongmok", 67, 37, false},  {"teamno", 105.9, 9, true}, {"a_name", 116.4, 26, false},
                 {"jumin", 144.5, 30, false}, {"approved", 175, 14, true}};
    for (const auto &c : cells) {
        report::Item it = text(QLatin1Char('[') + QLatin1String(c.field) + QLatin1Char(']'), c.left, 0.7,
                               c.width, 13, c.centred ? centre : Qt::AlignLeft | Qt::AlignVCenter);
        // Each cell is five high inside the seven-high band, which leaves room for the rule at 6.5
        // that separates the rows.
        it.height = 5;
        t.masterData.items << it;
    }
    t.masterData.items << rule(1, 6.5, 188, 1);

    t.footer.height = 46;
    report::Item seal;
    seal.kind = report::ItemKind::Picture;
    seal.left = 140.3;
    seal.top = 16.8;
    seal.picture = AssociationSeal();
    const AssociationInfo info = AssociationInfo::load();
    t.footer.items = {text(info.spacedHeadTitle(), 41.3, 26.8, 113, 24), seal};
    // Where to pay and how to reach the association, as it entered them.
    for (const auto &[top, line] :
         {std::pair{2.0, info.printedAccountLine(true)}, std::pair{8.0, info.printedContactLine()}}) {
        // Each line keeps its fixed top, so an empty account line is skipped and leaves a gap
        // rather than moving the contact line up; long lines are shrunk to fit 180 wide in plain
        // weight.
        if (line.isEmpty())
            continue;
        report::Item it = text(line, 5, top, 180, 12);
        it.font.bold = false;
        it.shrinkToFit = true;
        t.footer.items << it;
    }

    t.pageFooter.height = 10;
    // The page number is printed in plain Arial instead of the bold default.
    report::Item page = text(QStringLiteral("[Page#]"), 86, 2.2, 20, 13, centre);
    page.font = {QStringLiteral("Arial"), 13, false};
    t.pageFooter.items = {page};
    return t;
}

QVector<report::Record> ReceiptRows(ResultGrid &entries)
{
    // Read from the rows as shown, without walking the focus through them: each move would fetch
    // a team's members, which the receipt does not print.
    QVector<report::Record> rows;
    for (int r = 0; r < entries.rowCount(); ++r) {
        report::Record rec;
        // id is the 1-based position in the grid, not a stored ID.
        rec.insert(QStringLiteral("id"), r + 1);
        // Group, division, event and team number take the grid's display text, so they print
        // exactly as shown; name, number and payment come from the raw values.
        rec.insert(QStringLiteral("jo"), entries.displayText(r, QStringLiteral("gridAthleteA_GROUP")));
        rec.insert(QStringLiteral("bu"), entries.displayText(r, QStringLiteral("gridAthletePLAYER_GROUP")));
        rec.insert(QStringLiteral("jongmok"), entries.displayText(r, QStringLiteral("gridAthleteA_WEIGHT")));
        rec.insert(QStringLiteral("teamno"), entries.displayText(r, QStringLiteral("gridAthleteTEAM_NO")));
        rec.insert(QStringLiteral("a_name"), entries.value(r, QStringLiteral("A_NAME")).toString());
        // The number is printed only after it has passed through MaskJumin.
        rec.insert(QStringLiteral("jumin"),
                   MaskJumin(entries.value(r, QStringLiteral("A_JUMIN")).toString()));
        // An A_PAYED of 1 prints as approved; any other value, null included because it reads as
        // 0, prints as not approved.
        rec.insert(QStringLiteral("approved"), entries.value(r, QStringLiteral("A_PAYED")).toInt() == 1
                                                   ? QStringLiteral("승인")
                                                   : QStringLiteral("비승인"));
        rows << rec;
    }
    return rows;
}

} // namespace pumsae
