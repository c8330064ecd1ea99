#pragma once

#include "common/Notice.h"

// What the clerk is told when a shop kept on a server is shared by several
// counters and another one holds what this one needs.
namespace CounterNotices {

// Another counter's work held the same rows past every retry; nothing was written.
inline Notice busy() {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("另一个柜台正在处理同一笔数据，本次没有保存，请稍等片刻再试一次！"));
}

} // namespace CounterNotices
