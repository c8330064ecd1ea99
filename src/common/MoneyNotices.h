#pragma once

#include "common/Money.h"
#include "common/Notice.h"

// What the operator is told when a money box holds something that is not an
// amount the shop can book. box names the box as its caption reads ("日租金").
namespace MoneyNotices {

inline Notice invalid(const QString& box, Money::Problem problem) {
    QString text;
    switch (problem) {
    case Money::Problem::Empty:
        text = box + QStringLiteral("忘填了吧！请填写金额。");
        break;
    case Money::Problem::NotANumber:
        text = box + QStringLiteral("只能填金额数字，例如 12.50！");
        break;
    case Money::Problem::TooManyDecimals:
        text = box + QStringLiteral("最多两位小数（精确到分）！");
        break;
    case Money::Problem::Negative:
        text = box + QStringLiteral("不能是负数！");
        break;
    case Money::Problem::TooLarge:
        text = box + QStringLiteral("不能超过 ") + Money::fromFen(Money::kMaxTypedFen).withThousands() +
               QStringLiteral(" 元！");
        break;
    }
    return warning(QStringLiteral("提示信息："), text);
}

} // namespace MoneyNotices
