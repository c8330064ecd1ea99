#pragma once

#include <QString>
#include <QStringList>

// The words the shop's rows hold, spelled once. They are data, not captions:
// lists, counters and old shops compare against exactly these texts, so a
// change here is a change of the stored format.

namespace BookStates { // tsk.cjh
inline const QString Lent = QStringLiteral("出借");
inline const QString OnShelf = QStringLiteral("在库");
inline const QString Lost = QStringLiteral("丢失");
} // namespace BookStates

namespace RentalFlags {
inline const QString Out = QStringLiteral("未还");      // zjk.hf
inline const QString Returned = QStringLiteral("已还"); // zjk.hf
inline const QString Unpaid = QStringLiteral("未清");   // zjk.qf
inline const QString Paid = QStringLiteral("已清");     // zjk.qf
} // namespace RentalFlags

namespace BookAge { // the new/old marker a rental keeps
inline const QString New = QStringLiteral("新");
inline const QString Old = QStringLiteral("旧");
} // namespace BookAge

namespace MemberTypes { // hyk.hylx, also the keys of the charging settings
inline const QString Junior = QStringLiteral("初级会员");
inline const QString Middle = QStringLiteral("中级会员");
inline const QString Senior = QStringLiteral("高级会员");
inline const QString Vip = QStringLiteral("VIP会员");

inline const QStringList all{Junior, Middle, Senior, Vip};
} // namespace MemberTypes

namespace MemberSexes { // hyk.hyxb
inline const QString Male = QStringLiteral("男");
inline const QString Female = QStringLiteral("女");

inline const QStringList all{Male, Female};
} // namespace MemberSexes

namespace OperatorNames { // yfk.yfm
inline const QString Owner = QStringLiteral("书店老板");
inline const QString Employee = QStringLiteral("书店员工");

// In list order: an operator's number is its position plus one.
inline const QStringList all{Owner, Employee};
} // namespace OperatorNames
