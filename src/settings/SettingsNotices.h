#pragma once

#include "common/Notice.h"

// Every message of the settings window, with its box kind and title.
namespace SettingsNotices {

inline Notice noRights() {
    return warning(QStringLiteral("提示信息："), QStringLiteral("您无权对系统进行设置！"));
}
inline Notice saved() {
    return info(QStringLiteral("提示信息："), QStringLiteral("恭喜！恭喜！系统设置成功！！"));
}
// Not silently lost: the file could not be written (or a text has no GBK form),
// and nothing of this save reached it.
inline Notice notSaved() {
    return warning(QStringLiteral("出错信息："),
                   QStringLiteral("系统设置没有保存！配置文件“配置.ini”无法写入，请检查后重试！"));
}

} // namespace SettingsNotices
