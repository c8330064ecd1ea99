/*
 * Builds a receipt in two steps. forRental and forSettlement fill the structure, using headed for
 * the header and the member's state after the change. lines then renders it as text. The Receipts
 * functions read the [小票] settings, each falling back to one value for a missing or unrecognised
 * setting.
 */
#include "rental/Receipt.h"

#include "common/Config.h"
#include "common/ConfigKeys.h"

namespace {

// Not dashes: a line ending in a hyphen reads as a word broken across lines.
const QString kRule = QStringLiteral("========================");

QString yuan(Money amount) {
    return amount.twoDecimals() + QStringLiteral("元");
}

// Cash, and any value not listed, falls through to 现金支付, so every path returns a name.
QString modeName(PaymentMode mode) {
    switch (mode) {
    case PaymentMode::Account:
        return QStringLiteral("帐户上扣");
    case PaymentMode::Credit:
        return QStringLiteral("欠着先");
    case PaymentMode::Cash:
        break;
    }
    return QStringLiteral("现金支付");
}

Receipt headed(const Receipt::Header& header, Receipt::Kind kind, const LoadedMember& after) {
    Receipt r;
    r.kind = kind;
    r.shopName = header.shopName;
    r.at = header.at;
    r.operatorName = header.operatorName;
    r.memberNumber = after.member.number;
    r.memberName = after.member.name;
    r.balanceAfter = after.member.balance;
    // An empty tick set makes compute add up every charge left on credit, so the amount still owed
    // covers all of the member's debts.
    r.owedAfter = Totals::compute(after.rentals, {}).owed;
    return r;
}

} // namespace

Receipt Receipt::forRental(const Header& header, const LoadedMember& after, const QList<qint64>& rentalIds) {
    Receipt r = headed(header, Kind::Rental, after);
    // The outer loop over the ids keeps the visit order; an id not among the rentals adds nothing.
    for (const qint64 id : rentalIds) {
        for (const RentalRow& row : after.rentals) {
            if (row.id == id) {
                // Days and charge stay empty: a new rental has run up nothing yet.
                r.books.append({row.book, row.title, row.dailyRent, 0, Money()});
                r.deposit += row.deposit;
            }
        }
    }
    return r;
}

Receipt Receipt::forSettlement(const Header& header, const QList<RentalRow>& before, const QSet<qint64>& ticked,
                               PaymentMode mode, const LoadedMember& after) {
    Receipt r = headed(header, Kind::Settlement, after);
    // Rows follow the order of before, not the order in which they were ticked.
    for (const RentalRow& row : before) {
        if (ticked.contains(row.id))
            r.books.append({row.book, row.title, row.dailyRent, row.days, row.charge});
    }
    // The sums the settling moved: the ticks' totals as the desk adds them up.
    const Totals moved = Totals::compute(before, ticked);
    r.deposit = moved.deposits;
    r.rent = moved.rent;
    r.mode = mode;
    return r;
}

QStringList Receipt::lines() const {
    const bool settling = kind == Kind::Settlement;
    // Header lines first: shop, receipt title by kind, time, operator, member.
    QStringList out{shopName,
                    settling ? QStringLiteral("还书结帐凭条") : QStringLiteral("租书凭条"),
                    QStringLiteral("日期：") + at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    QStringLiteral("操作员：") + operatorName,
                    QStringLiteral("会员：") + memberNumber + QLatin1Char(' ') + memberName,
                    kRule};
    for (const Book& b : books) {
        out.append(b.number + QLatin1Char(' ') + b.title);
        QString terms = QStringLiteral("日租金：") + yuan(b.dailyRent);
        // Only a settlement shows days and charge per book; a rental receipt shows just the daily
        // rent.
        if (settling)
            terms += QStringLiteral(" 天数：%1 租金：").arg(b.days) + yuan(b.charge);
        out.append(terms);
    }
    out.append(kRule);
    if (settling) {
        out.append(QStringLiteral("退还押金：") + yuan(deposit));
        out.append(QStringLiteral("租金合计：") + yuan(rent));
        out.append(QStringLiteral("付款方式：") + modeName(mode));
        // Rent left on credit is owed, not paid, so nothing is shown as paid for it.
        out.append(QStringLiteral("已付租金：") + yuan(mode == PaymentMode::Credit ? Money() : rent));
    } else {
        out.append(QStringLiteral("收取押金：") + yuan(deposit));
    }
    out.append(QStringLiteral("帐户余额：") + yuan(balanceAfter));
    out.append(QStringLiteral("尚欠租金：") + yuan(owedAfter));
    out.append(QStringLiteral("谢谢惠顾，欢迎再来！"));
    return out;
}

QString Receipts::shopName(const Config& config) {
    return config.read(ConfigKeys::ReceiptShopName, QStringLiteral("墨禾书店"));
}

Receipts::Paper Receipts::paper(const Config& config) {
    // Trimmed, so " 58" also selects Roll58; "A5" matches in either case; anything else, the
    // default "80" included, gives Roll80.
    const QString value = config.read(ConfigKeys::ReceiptPaper, QStringLiteral("80")).trimmed();
    if (value == QStringLiteral("58"))
        return Paper::Roll58;
    if (value.compare(QStringLiteral("A5"), Qt::CaseInsensitive) == 0)
        return Paper::A5;
    return Paper::Roll80;
}

bool Receipts::autoPrint(const Config& config) {
    // Compared untrimmed, so only exactly "1" turns printing on.
    return config.read(ConfigKeys::ReceiptAutoPrint, QStringLiteral("0")) == QStringLiteral("1");
}

Receipts::Output Receipts::output(const Config& config) {
    // Trimmed and case-insensitive, so "pdf" also writes a file; the default goes to the printer.
    return config.read(ConfigKeys::ReceiptOutput, QStringLiteral("打印机"))
                       .trimmed()
                       .compare(QStringLiteral("PDF"), Qt::CaseInsensitive) == 0
               ? Output::PdfFile
               : Output::Printer;
}
