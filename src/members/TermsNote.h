#pragma once

#include <QString>

class Config;

// The one-line terms of a member type shown under the type box of the member
// window: discount (or the VIP flat rent) and deposit, read afresh from the
// 打折 and 押金 sections each time.
namespace TermsNote {

// Empty for a text that is none of the four member types.
QString forType(const Config& config, const QString& memberType);

} // namespace TermsNote
