#pragma once

#include "common/Notice.h"
#include "rental/Rental.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Config;

// A receipt for the member at the counter, built from what the rental desk
// did and what the member's account shows afterwards. Its text is a list of
// lines; a window lays them out on paper.
struct Receipt {
    enum class Kind { Rental, Settlement };

    struct Book {
        QString number;
        QString title;
        Money dailyRent;
        // Settling only: the days and the charge the rental ran up.
        int days = 0;
        Money charge;
    };

    Kind kind = Kind::Rental;
    QString shopName;
    QDateTime at;
    QString operatorName;
    QString memberNumber;
    QString memberName;
    QList<Book> books;
    Money deposit; // taken when renting, refunded when settling
    Money rent;    // settling: the rent of the ticked rentals
    PaymentMode mode = PaymentMode::Cash;
    Money balanceAfter; // the account as stored after the change
    Money owedAfter;    // every charge still left on credit

    // The shop, the time and the operator the receipt is headed with.
    struct Header {
        QString shopName;
        QDateTime at;
        QString operatorName;
    };

    // The rentals of one visit (by their ids, among the member's rentals as
    // loaded after the last of them), in the order they were made, with the
    // deposits of all of them. Ids no longer among them are left out.
    static Receipt forRental(const Header& header, const LoadedMember& after, const QList<qint64>& rentalIds);
    // The ticked rentals as listed before settling (their deposits refunded,
    // their rent paid as `mode` says), and the member as loaded afterwards.
    static Receipt forSettlement(const Header& header, const QList<RentalRow>& before, const QSet<qint64>& ticked,
                                 PaymentMode mode, const LoadedMember& after);

    // The printed text, one entry a line, in Chinese.
    QStringList lines() const;
};

namespace Receipts {

enum class Paper { Roll58, Roll80, A5 };
enum class Output { Printer, PdfFile };

// [小票] settings, each with its own default.
QString shopName(const Config& config); // 店名, default 墨禾书店
Paper paper(const Config& config);      // 纸张: "58", "80" (default) or "A5"
bool autoPrint(const Config& config);   // 自动打印: only "1" prints after every rental and settling
Output output(const Config& config);    // 输出: "PDF" writes a file, anything else the system printer

inline Notice nothingToPrint() {
    return info(QStringLiteral("提示信息："), QStringLiteral("还没有可打印的小票，请先租借或结帐。"));
}
inline Notice noPrinter() {
    return warning(QStringLiteral("出错信息："), QStringLiteral("没有找到打印机，小票没有打印！"));
}
inline Notice printFailed() {
    return warning(QStringLiteral("出错信息："), QStringLiteral("小票打印出错，请检查打印机或文件位置！"));
}

} // namespace Receipts
