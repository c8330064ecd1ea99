#pragma once

#include "common/Notice.h"

// What the operator is told when the settings file could not keep a value.
namespace ConfigNotices {

inline Notice numberNotKept() {
    return warning(QStringLiteral("出错信息"), QStringLiteral("配置文件无法保存，下一个编号没有记下！"));
}

} // namespace ConfigNotices
