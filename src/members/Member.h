#pragma once

#include "common/Money.h"
#include "store/ShopWords.h"

#include <QDate>
#include <QString>
#include <QStringList>

// One member as the member window shows it. The balance travels as text (the
// operator's text when saving, the plain text of the stored value when
// loading) beside the balance as it was loaded: a save writes the balance only
// when the text differs from what was loaded, and only while the stored
// balance is still the loaded one.
struct MemberFields {
    QDate joined;        // djrq
    QString number;      // hyid
    QString name;        // hyxm
    QString pinyin;      // xmpy
    QString sex;         // hyxb
    QString phone;       // lxhm
    QString document;    // yxzj
    QString address;     // lxdz
    QString type;        // hylx
    QString balanceText; // zfje as shown or typed
    Money balance;       // zfje as loaded
};
