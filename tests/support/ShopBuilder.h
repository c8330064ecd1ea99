#pragma once

#include "OutcomeChecks.h"
#include "TestShop.h"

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
    QString document{}; // yxzj
    QString address{};  // lxdz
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
    QDate returnedOn{};                    // hsrq; when returned and not set, the day rented
};

inline Outcome<> add(Database& db, const Member& m) {
    return db.exec(QStringLiteral("INSERT INTO hyk (hyid,hyxm,xmpy,hyxb,hylx,zfje,djrq,lxhm,yxzj,lxdz) "
                                  "VALUES (?,?,?,?,?,?,?,?,?,?)"),
                   m.number, m.name, m.pinyin, m.sex, m.type, m.balance, m.joined, m.phone, m.document, m.address);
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
                              r.days, r.charge,
                              r.returnedOn.isValid() ? r.returnedOn
                              : back                 ? r.rented
                                                     : QDate());
        !s)
        return Outcome<qint64>::failedAs(s);
    const qint64 id = db.lastInsertId();
    if (!back) {
        if (Outcome<> s = db.exec(QStringLiteral("UPDATE tsk SET cjh=? WHERE tsid=?"), BookStates::Lent, r.book); !s)
            return Outcome<qint64>::failedAs(s);
    }
    return Outcome<qint64>::success(id);
}

// The counter tests' short forms: a book, a member and a rental by the
// fields those tests vary. A refused row fails the test.
inline void addBook(TestShop& shop, const QString& number, const QString& title, const QString& pinyin, double rent,
                    const QString& state = BookStates::OnShelf, const QDate& stocked = QDate(2026, 1, 1)) {
    QVERIFY_OUTCOME(add(shop.db(), Book{.number = number,
                                        .title = title,
                                        .pinyin = pinyin,
                                        .dailyRent = rent,
                                        .state = state,
                                        .stocked = stocked}));
}

inline void addMember(TestShop& shop, const QString& number, const QString& type, double balance = 0,
                      const QString& name = QStringLiteral("张三"), const QString& pinyin = QStringLiteral("ZS")) {
    QVERIFY_OUTCOME(
        add(shop.db(), Member{.number = number, .type = type, .balance = balance, .name = name, .pinyin = pinyin}));
}

// The new rental's id, -1 when it was refused (the test has failed then).
inline qint64 addRental(TestShop& shop, const QString& member, const QString& book, const QDate& rented, double rent,
                        const QString& marker = BookAge::Old, double deposit = 0,
                        const QString& returned = RentalFlags::Out, const QString& settled = RentalFlags::Unpaid,
                        int days = 0, double charge = 0) {
    const Outcome<qint64> added = add(shop.db(), Rental{.member = member,
                                                        .book = book,
                                                        .rented = rented,
                                                        .dailyRent = rent,
                                                        .marker = marker,
                                                        .deposit = deposit,
                                                        .returned = returned,
                                                        .settled = settled,
                                                        .days = days,
                                                        .charge = charge});
    [&] { QVERIFY_OUTCOME(added); }();
    return added ? *added : -1;
}

} // namespace ShopBuilder
