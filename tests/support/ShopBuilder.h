#pragma once

#include "common/Outcome.h"
#include "store/Database.h"
#include "store/ShopWords.h"

#include <QDate>
#include <QString>

// Rows put straight into a test's shop, past the program's rules: the members,
// books and rentals a test starts from. Each row names its columns; a test sets
// what it is about and leaves the rest as a plausible shop has it.
namespace ShopBuilder {

struct Member {
    QString number;
    QString type = MemberTypes::Junior;
    double balance = 0;
    QString name = QStringLiteral("张三");
    QString pinyin = QStringLiteral("ZS");
    QString sex = MemberSexes::Male;
    QDate joined = QDate(2026, 1, 1);
    QString phone = QStringLiteral("13800000000");
};

struct Book {
    QString number;
    QString title = QStringLiteral("书");
    QString pinyin = QStringLiteral("S");
    double dailyRent = 0.5;
    QString state = BookStates::OnShelf;
    QDate stocked = QDate(2026, 1, 1); // an invalid date stores none
    QString type = QStringLiteral("武侠类");
    double price = 20;
    QString place = QStringLiteral("A1");
    QString author = QStringLiteral("金庸");
    QString edition = QStringLiteral("一版");
};

// A rental as the desk leaves it: still out unless returned is set; a
// rental still out marks its book as lent.
struct Rental {
    QString member;
    QString book;
    QDate rented;
    double dailyRent = 0.5;
    QString marker = BookAge::Old;
    double deposit = 0;
    QString returned = RentalFlags::Out;   // hf
    QString settled = RentalFlags::Unpaid; // qf
    int days = 0;                          // zjts, once returned
    double charge = 0;                     // hjzj, once returned
};

inline Outcome<> add(Database& db, const Member& m) {
    return db.exec(QStringLiteral("INSERT INTO hyk (hyid,hyxm,xmpy,hyxb,hylx,zfje,djrq,lxhm) VALUES (?,?,?,?,?,?,?,?)"),
                   m.number, m.name, m.pinyin, m.sex, m.type, m.balance, m.joined, m.phone);
}

inline Outcome<> add(Database& db, const Book& b) {
    return db.exec(QStringLiteral("INSERT INTO tsk (tsid,sm,smpy,rkrq,lx,zj,dj,wz,zz,bb,cjh) "
                                  "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                   b.number, b.title, b.pinyin, b.stocked, b.type, b.dailyRent, b.price, b.place, b.author, b.edition,
                   b.state);
}

// The new rental's id.
inline Outcome<qint64> add(Database& db, const Rental& r) {
    const bool back = r.returned == RentalFlags::Returned;
    if (Outcome<> s = db.exec(QStringLiteral("INSERT INTO zjk (hyid,tsid,rzj,jsrq,bsyj,xjs,hf,qf,zjts,hjzj,hsrq) "
                                             "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                              r.member, r.book, r.dailyRent, r.rented, r.deposit, r.marker, r.returned, r.settled,
                              r.days, r.charge, back ? r.rented : QDate());
        !s)
        return Outcome<qint64>::failedAs(s);
    const qint64 id = db.lastInsertId();
    if (!back) {
        if (Outcome<> s = db.exec(QStringLiteral("UPDATE tsk SET cjh=? WHERE tsid=?"), BookStates::Lent, r.book); !s)
            return Outcome<qint64>::failedAs(s);
    }
    return Outcome<qint64>::success(id);
}

} // namespace ShopBuilder
