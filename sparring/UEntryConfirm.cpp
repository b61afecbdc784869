/*
 * Builds the fee box shown in the sparring entry windows and the printed entry confirmation.
 * TSparringFeeBox reads the association's info once while it is constructed, chooses the bank text
 * by variant, and stacks a recalculate button, the total panel and the notes; setTotal and
 * setPending later rewrite only the total panel. SparringConfirmation::layout describes the report
 * bands, with bracketed field names as placeholders. build fills those placeholders from one
 * header record and one record per grid row, then pairs them with a fresh layout() in a
 * report::Document.
 */
#include "sparring/UEntryConfirm.h"

#include "common/Jumin.h"

#include "common/AssociationInfo.h"
#include "common/Money.h"
#include "widgets/Accessibility.h"
#include "widgets/ReportPreview.h"
#include "widgets/ResultGrid.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

TSparringFeeBox::TSparringFeeBox(Variant variant, QWidget *parent)
    : QGroupBox(QStringLiteral("대회참가비 및 입금계좌 안내"), parent)
{
    setObjectName(QStringLiteral("grpFee"));
    const AssociationInfo info = AssociationInfo::load();

    btnCalculate = new QPushButton(QStringLiteral("참가비 재계산"), this);
    btnCalculate->setObjectName(QStringLiteral("btnCalculate"));
    pnlTotal = new QLabel(this);
    pnlTotal->setObjectName(QStringLiteral("pnlTotal"));
    pnlTotal->setFrameShape(QFrame::Panel);
    pnlTotal->setFrameShadow(QFrame::Sunken);
    pnlTotal->setAlignment(Qt::AlignCenter);
    pnlTotal->setMinimumHeight(26);
    QFont f(QStringLiteral("굴림"));
    f.setPixelSize(13);
    f.setBold(true);
    pnlTotal->setFont(f);
    pnlTotal->setStyleSheet(QStringLiteral("color: blue;"));
    pnlTotal->setAccessibleName(QStringLiteral("참가비 합계"));

    lbl1 = new QLabel(QStringLiteral("참가비 미입금시 접수가 취소 됩니다."), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setStyleSheet(QStringLiteral("color: red;"));
    lbl2 = new QLabel(QStringLiteral("참가비는 지도자명으로 입금하세요."), this);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    lbl2->setStyleSheet(QStringLiteral("color: blue;"));
    // School windows list both the sparring and the pumsae account; Dojang windows list only the
    // sparring account, each followed by the holder line.
    const QString holder = QStringLiteral("예금주: %1").arg(info.accountHolder);
    QString bank =
        variant == Variant::School
            ? QStringLiteral("겨루기: %1\n품새: %2\n%3").arg(info.sparringAccount, info.pumsaeAccount, holder)
            : QStringLiteral("%1\n%2").arg(info.sparringAccount, holder);
    // The placeholder text replaces the accounts when the ones this variant shows are missing:
    // School asks hasAccounts(), Dojang only checks that the sparring account isn't blank. For
    // example, a Dojang box whose sparring account is "  " trims to empty and shows
    // accountsNotEnteredText().
    if (variant == Variant::School ? !info.hasAccounts() : info.sparringAccount.trimmed().isEmpty())
        bank = AssociationInfo::accountsNotEnteredText();
    lbl3 = new QLabel(bank, this);
    lbl3->setObjectName(QStringLiteral("lbl3"));
    lbl3->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lbl3->setWordWrap(true);
    // Selectable by mouse so the account number can be copied from the box.
    lbl3->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label1 = new QLabel(info.supportContact, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: grey; font-weight: bold;"));
    Label1->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(btnCalculate);
    layout->addWidget(pnlTotal);
    layout->addWidget(lbl1);
    layout->addWidget(lbl2);
    layout->addWidget(lbl3);
    layout->addWidget(Label1);
    layout->addStretch();
}

void TSparringFeeBox::setTotal(double won)
{
    // FeeText does the formatting; the accessible label stays "참가비 합계" while its value changes.
    Accessibility::setLabelledValue(pnlTotal, QStringLiteral("참가비 합계"), FeeText(won));
}

void TSparringFeeBox::setPending()
{
    // An empty value blanks the panel but keeps the same accessible label as setTotal.
    Accessibility::setLabelledValue(pnlTotal, QStringLiteral("참가비 합계"), QString());
}

namespace SparringConfirmation {

report::Template layout()
{
    using report::Item;
    using report::ItemKind;
    const report::Font title{QStringLiteral("굴림"), 27};
    const report::Font head{QStringLiteral("굴림"), 16};
    const report::Font column{QStringLiteral("굴림"), 15};
    const report::Font cell{QStringLiteral("굴림"), 13};
    const Qt::Alignment centre = Qt::AlignCenter;
    // Text items default to left-aligned and vertically centred; the caller passes Qt::AlignCenter
    // for centred headings.
    auto text = [](const char *name, double l, double t, double w, const QString &s, const report::Font &f,
                   Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
        return Item{
            .name = QLatin1String(name), .left = l, .top = t, .width = w, .text = s, .font = f, .align = a};
    };
    // Line items set no height or text, only position, width and the pen width in lineWidth.
    auto line = [](const char *name, double l, double t, double w, double px) {
        return Item{.kind = ItemKind::Line,
                    .name = QLatin1String(name),
                    .left = l,
                    .top = t,
                    .width = w,
                    .lineWidth = px};
    };

    report::Template t;
    t.title.height = 65;
    t.title.items = {
        text("Memo2", 63, 9.2, 63, QStringLiteral("대회접수 확인서"), title, centre),
        line("Line4", 63, 17, 63, 1),
        line("Line5", 63, 18, 63, 1),
        text("Memo4", 5, 23, 17, QStringLiteral("대회명:"), head),
        text("frxDBDataset1compet_name", 24, 23.1, 161, QStringLiteral("[compet_name]"), head),
        text("Memo11", 5, 30.5, 17, QStringLiteral("도장명:"), head),
        text("frxDBDataset1center_name", 24.1, 30.5, 106, QStringLiteral("[center_name]"), head),
        text("Memo12", 5, 36.5, 17, QStringLiteral("관장명:"), head),
        text("frxDBDataset1chief_name", 24.1, 36.5, 42, QStringLiteral("[chief_name]"), head),
        text("Memo13", 5, 45.4, 101, QStringLiteral("아래와 같이 대회참가선수 명단이 접수되었습니다."), head),
        line("Line1", 1, 57, 188, 2),
        text("Memo3", 3.1, 58.2, 8, QStringLiteral("No"), column, centre),
        text("Memo5", 15, 58.2, 39, QStringLiteral("출전선수부별"), column),
        text("Memo6", 60.4, 58.2, 36, QStringLiteral("체 급 명"), column),
        text("Memo8", 100, 58.2, 24, QStringLiteral("선수명"), column),
        text("Memo9", 135.8, 58.2, 27, QStringLiteral("주민번호"), column),
        text("Memo10", 177.1, 58.2, 9, QStringLiteral("승인"), column),
        line("Line2", 1, 64.5, 188, 2),
    };
    t.masterData.height = 7;
    // Master band items are placed relative to the band, which repeats once per record from build.
    t.masterData.items = {
        text("frxDBDataset2id", 2.9, 0.7, 9, QStringLiteral("[id]"), cell, centre),
        text("frxDBDataset2bu", 15.5, 0.7, 40, QStringLiteral("[bu]"), cell),
        text("frxDBDataset2jongmok", 60.4, 0.7, 37, QStringLiteral("[jongmok]"), cell),
        text("frxDBDataset2a_name", 100, 0.7, 35, QStringLiteral("[a_name]"), cell),
        text("frxDBDataset2jumin", 136.3, 0.7, 37, QStringLiteral("[jumin]"), cell),
        text("frxDBDataset2approved", 175, 0.7, 14, QStringLiteral("[approved]"), cell, centre),
        line("Line3", 1, 6.5, 188, 1),
    };
    // The footer reads the association's info again on each layout() call, so every build prints
    // the info as it is stored at that moment.
    const AssociationInfo info = AssociationInfo::load();
    t.footer.height = 51;
    t.footer.items = {
        text("Memo14", 36, 27.1, 113, info.spacedHeadTitle(), report::Font{QStringLiteral("굴림"), 24}),
        Item{.kind = ItemKind::Picture,
             .name = QStringLiteral("Picture1"),
             .left = 135,
             .top = 17.7,
             .width = 28,
             .height = 27.3,
             .picture = AssociationSeal()},
    };
    // Where to pay and how to reach the association, as it entered them.
    const report::Font small{QStringLiteral("굴림"), 12, false};
    // Each of the two optional lines is added only when its printed text is non-empty, with
    // shrinkToFit so long text stays inside its 180-wide box; with neither entered, the footer
    // holds just the title and seal.
    for (const auto &[name, top, printed] : {std::tuple{"MemoAccount", 2.0, info.printedAccountLine(false)},
                                             std::tuple{"MemoContact", 8.0, info.printedContactLine()}}) {
        if (!printed.isEmpty()) {
            Item it = text(name, 5, top, 180, printed, small);
            it.shrinkToFit = true;
            t.footer.items << it;
        }
    }
    t.pageFooter.height = 9;
    t.pageFooter.items = {text("Memo1", 85, 2.2, 20, QStringLiteral("[Page#]"),
                               report::Font{QStringLiteral("Arial"), 13, false}, centre)};
    return t;
}

report::Document build(ResultGrid &athletes, const QString &centerName, const QString &competName)
{
    // chief_name is passed as an empty string, so the "[chief_name]" field in the title band
    // prints nothing.
    const report::Record header{{QStringLiteral("center_name"), centerName},
                                {QStringLiteral("chief_name"), QString()},
                                {QStringLiteral("compet_name"), competName}};
    QVector<report::Record> rows;
    const int n = athletes.rowCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        // Raw field values from the grid; bu and jongmok below use displayText of the grid's
        // columns instead, so they print what the grid shows.
        auto value = [&](const char *field) { return athletes.value(r, QLatin1String(field)); };
        // id is the 1-based row number in the grid's current order: row 0 prints as 1.
        rows.append(
            {{QStringLiteral("id"), r + 1},
             {QStringLiteral("bu"), athletes.displayText(r, QStringLiteral("gridAthleteCATEGORY_ID"))},
             {QStringLiteral("jongmok"), athletes.displayText(r, QStringLiteral("gridAthleteA_WEIGHT"))},
             {QStringLiteral("a_name"), value("A_NAME").toString()},
             {QStringLiteral("jumin"), MaskJumin(value("A_JUMIN").toString())},
             {QStringLiteral("approved"),
              value("A_PAYED").toInt() == 1 ? QStringLiteral("승인") : QStringLiteral("비승인")}});
    }
    // Guarded because an empty grid has no last row; with 3 rows the focus moves to row 2.
    if (n > 0)
        athletes.focusRow(n - 1);
    return report::Document(layout(), header, rows);
}

} // namespace SparringConfirmation
