/*
 * Fills an open database with a fixed demo shop inside one transaction, turning the static tables
 * of titles, members, rentals out and lost copies into rows of tsk, hyk and zjk. fill first
 * inserts every copy of every title and every member, and keeps per-copy and per-member tallies in
 * hashes. It then makes the returned rentals from a seeded pseudo-random sequence, so the shop
 * comes out the same on each run, and after that records the rentals out now and the lost copies.
 * The tallies are written back only at the end, once every rental has added to them.
 */
#include "demo_shop.h"

#include "common/Outcome.h"
#include "common/Pinyin.h"
#include "store/Database.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cmath>

namespace {

struct Title {
    int number;
    const char* name;
    const char* author;
    const char* type;
    const char* edition;
    // Bound to the dj column of tsk.
    double price;
    // Bound to zj; rate() works out each rental's daily charge from it.
    double dailyRent;
    // rkrq is today minus this many days. Below 10 the copies get no earlier rentals, and at 7 or
    // less they count as new: returned rentals on them are dropped and a rental out now is marked
    // 新.
    int stockedDaysAgo;
    const char* shelf;
    const char* note;
    // Copies are numbered from 1, so title 101 with 2 copies gives 000101-1 and 000101-2.
    int copies;
};

// The shop's stock: popular titles twice.
const Title kTitles[] = {
    {101, "射雕英雄传", "金庸", "武侠类", "三联版", 68.0, 0.5, 400, "A架1层", "全四册", 2},
    {102, "神雕侠侣", "金庸", "武侠类", "三联版", 68.0, 0.5, 400, "A架1层", "全四册", 2},
    {103, "天龙八部", "金庸", "武侠类", "三联版", 96.0, 0.5, 400, "A架1层", "全五册", 1},
    {104, "笑傲江湖", "金庸", "武侠类", "三联版", 72.0, 0.5, 380, "A架2层", "全四册", 1},
    {105, "多情剑客无情剑", "古龙", "武侠类", "珍藏版", 45.0, 0.3, 300, "A架2层", "", 1},
    {106, "楚留香传奇", "古龙", "武侠类", "珍藏版", 42.0, 0.3, 300, "A架2层", "", 1},
    {201, "诛仙", "萧鼎", "修真类", "新修版", 39.8, 0.5, 260, "B架1层", "第一部", 2},
    {202, "凡人修仙传", "忘语", "修真类", "第一版", 35.0, 0.5, 120, "B架1层", "卷一", 2},
    {203, "飘邈之旅", "萧潜", "修真类", "第一版", 32.0, 0.3, 500, "B架2层", "", 1},
    {301, "九州·缥缈录", "江南", "魔幻类", "第二版", 36.0, 0.5, 210, "B架3层", "", 1},
    {302, "哈利·波特与魔法石", "J.K.罗琳", "魔幻类", "第一版", 32.0, 0.5, 330, "B架3层", "", 2},
    {303, "冰与火之歌", "乔治·马丁", "魔幻类", "第一版", 58.0, 0.5, 150, "B架3层", "卷一", 1},
    {401, "全职高手", "蝴蝶蓝", "网游类", "第一版", 29.8, 0.5, 90, "C架1层", "", 2},
    {402, "网游之天下无双", "失落叶", "网游类", "第一版", 28.0, 0.3, 240, "C架1层", "", 1},
    {501, "亮剑", "都梁", "军事类", "第二版", 39.0, 0.5, 360, "C架2层", "", 1},
    {502, "历史的天空", "徐贵祥", "军事类", "第一版", 35.0, 0.3, 360, "C架2层", "", 1},
    {503, "我是特种兵", "刘猛", "军事类", "第一版", 33.0, 0.3, 180, "C架2层", "", 1},
    {601, "欢乐颂", "阿耐", "都市类", "第一版", 42.0, 0.5, 5, "新书架", "新到", 2},
    {602, "杜拉拉升职记", "李可", "都市类", "第一版", 26.0, 0.3, 280, "C架3层", "", 1},
    {603, "蜗居", "六六", "都市类", "第一版", 28.0, 0.3, 270, "C架3层", "", 1},
    {701, "何以笙箫默", "顾漫", "言情类", "第二版", 25.0, 0.5, 3, "新书架", "新到", 2},
    {702, "微微一笑很倾城", "顾漫", "言情类", "第一版", 26.0, 0.5, 200, "D架1层", "", 2},
    {703, "致我们终将逝去的青春", "辛夷坞", "言情类", "第一版", 25.0, 0.3, 230, "D架1层", "", 1},
    {704, "匆匆那年", "九夜茴", "言情类", "第一版", 27.0, 0.3, 230, "D架1层", "", 1},
    {705, "窗外", "琼瑶", "言情类", "珍藏版", 22.0, 0.3, 600, "D架2层", "旧书", 1},
    {801, "老夫子", "王泽", "漫画类", "彩色版", 18.0, 0.2, 450, "D架3层", "", 1},
    {802, "三毛流浪记", "张乐平", "漫画类", "彩色版", 15.0, 0.2, 450, "D架3层", "", 1},
    {803, "灌篮高手", "井上雄彦", "漫画类", "第一版", 9.8, 0.2, 320, "D架3层", "第1卷", 2},
    {804, "名侦探柯南", "青山刚昌", "漫画类", "第一版", 9.8, 0.2, 2, "新书架", "第1卷", 1},
    {805, "父与子", "卜劳恩", "漫画类", "全集", 20.0, 0.2, 420, "D架3层", "", 1},
};

// One member; number becomes hyid, the key that kOut and the generated rentals refer to.
struct Person {
    const char* number;
    const char* name;
    const char* sex;
    // Chooses the daily rate and the deposit through rate() and deposit().
    const char* type;
    double balance;
    // djrq is today minus this many days, and the member's jsbs tally starts at one book per 15 of
    // these days.
    int joinedDaysAgo;
    const char* phone;
    const char* papers;
    const char* address;
};

const Person kMembers[] = {
    {"A001", "张三丰", "男", "高级会员", 120.0, 420, "13800138001", "身份证", "解放路12号"},
    {"A002", "李秀英", "女", "初级会员", 0.0, 410, "13911452203", "身份证", "人民路3号2单元"},
    {"A003", "王建国", "男", "中级会员", 0.0, 400, "13606217788", "学生证", "师范学院7号楼"},
    {"A004", "刘小燕", "女", "VIP会员", 265.5, 395, "15867012345", "身份证", "幸福小区5栋301"},
    {"A005", "陈志强", "男", "初级会员", 0.0, 380, "13705718866", "驾驶证", "建设路88号"},
    {"A006", "杨丽娟", "女", "高级会员", 48.3, 350, "18957103321", "身份证", "文化街19号"},
    {"A007", "赵磊", "男", "中级会员", 0.0, 340, "13516882090", "学生证", "第二中学高三(2)班"},
    {"A008", "黄晓明", "男", "初级会员", 0.0, 320, "13355710018", "身份证", "东门菜市场旁"},
    {"A009", "周婷", "女", "VIP会员", 180.0, 300, "18605716677", "身份证", "湖滨花园8幢"},
    {"A010", "吴敏", "女", "中级会员", 0.0, 290, "13867458210", "工作证", "市第一医院"},
    {"A011", "徐海波", "男", "高级会员", 76.8, 260, "13758100432", "身份证", "西湖新村4号"},
    {"A012", "孙悦", "女", "初级会员", 0.0, 240, "15088712093", "学生证", "职业技术学院"},
    {"A013", "马文涛", "男", "初级会员", 0.0, 220, "13282145670", "身份证", "北环路156号"},
    {"A014", "朱丹", "女", "高级会员", 22.4, 200, "18767023358", "身份证", "锦绣家园11幢"},
    {"A015", "胡军", "男", "中级会员", 0.0, 180, "13456789012", "军官证", "武警中队"},
    {"A016", "郭美玲", "女", "VIP会员", 96.0, 160, "15957120981", "身份证", "阳光城2期"},
    {"A017", "何志伟", "男", "初级会员", 0.0, 140, "13095876214", "身份证", "火车站南路"},
    {"A018", "林晓雯", "女", "中级会员", 0.0, 120, "18268011947", "学生证", "第二中学初二(5)班"},
    {"A019", "高峰", "男", "高级会员", 150.0, 90, "13805719950", "身份证", "新华路37号"},
    {"A020", "罗琳琳", "女", "初级会员", 0.0, 60, "15105713386", "身份证", "城东小区3栋"},
    {"A021", "郑浩", "男", "初级会员", 0.0, 40, "13989470023", "学生证", "第一中学高一(8)班"},
    {"A022", "谢雨欣", "女", "中级会员", 0.0, 25, "18858126604", "身份证", "桂花苑6幢"},
    {"A023", "宋卫东", "男", "高级会员", 35.0, 12, "13575492218", "身份证", "五金市场"},
    {"A024", "唐静", "女", "初级会员", 0.0, 6, "15267033115", "身份证", "南苑新村"},
};

// The books out now: member, book, days since it was rented.
struct Out {
    // Must be a number from kMembers, since its type decides the rate and the deposit.
    const char* member;
    // A copy number in the padded form fill builds, such as 000101-1 for copy 1 of title 101.
    const char* book;
    // The rental started this many days before today; 0 means today.
    int daysAgo;
};
const Out kOut[] = {
    {"A001", "000101-1", 3}, {"A001", "000102-1", 3},  {"A004", "000202-1", 26}, {"A004", "000401-1", 1},
    {"A006", "000702-1", 5}, {"A009", "000301-1", 18}, {"A011", "000501-1", 9},  {"A014", "000601-1", 2},
    {"A002", "000201-1", 4}, {"A019", "000302-1", 33}, {"A022", "000803-1", 0},  {"A016", "000701-1", 1},
};
// Lost by their readers and paid for.
const char* const kLost[] = {"000402-1", "000705-1"};

// The titles readers ask for most.
int favouriteBonus(int title) {
    // Added to the earlier-rental count of every copy of these titles, so they have been lent
    // most; every other title gets 0.
    switch (title) {
    case 101:
        return 36;
    case 201:
        return 33;
    case 102:
        return 30;
    case 401:
        return 27;
    case 202:
        return 25;
    case 702:
        return 22;
    case 302:
        return 19;
    case 501:
        return 16;
    case 803:
        return 14;
    default:
        return 0;
    }
}

// VIP pays a flat 0.5 whatever the book's rent, and 高级会员 pays 80% rounded to cents (0.3 gives
// 0.24, 0.5 gives 0.4). Every other type pays the book's own rent.
double rate(const QString& type, double dailyRent) {
    if (type == QStringLiteral("VIP会员"))
        return 0.5;
    if (type == QStringLiteral("高级会员"))
        return std::round(dailyRent * 0.8 * 100) / 100;
    return dailyRent;
}

// Only 初级会员 leave a deposit, 5.0 per rental out; every other type leaves none.
double deposit(const QString& type) {
    return type == QStringLiteral("初级会员") ? 5.0 : 0.0;
}

} // namespace

// Every failing exec returns its Outcome at once, and commit is reached only after all statements
// have succeeded.
Outcome<> DemoShop::fill(Database& db, const QDate& today) {
    Transaction tx(db);
    QHash<QString, double> rentOf;  // book number -> daily rent
    QHash<QString, bool> isNew;     // book number -> stocked within the last week
    QHash<QString, int> timesLent;  // book number -> rentals, earlier clearings included
    QHash<QString, QString> typeOf; // member number -> member type
    QHash<QString, int> booksRead;  // member number -> books rented
    QList<QString> books;
    int title = 0;
    for (const Title& t : kTitles) {
        for (int copy = 1; copy <= t.copies; ++copy) {
            // Six-digit zero-padded title number, a dash, then the copy number: title 101, copy 2
            // gives 000101-2.
            const QString number = QStringLiteral("%1-%2").arg(t.number, 6, 10, QLatin1Char('0')).arg(copy);
            const QString name = QString::fromUtf8(t.name);
            // Rentals before the last clearing: older and popular titles more.
            const int earlier =
                t.stockedDaysAgo < 10 ? 0 : (t.stockedDaysAgo / 40 + (title * 7) % 5 + favouriteBonus(t.number)) / copy;
            // Worked example: title 101 has index 0, was stocked 400 days ago and has bonus 36.
            // Copy 1 starts at 400/40 + 0 + 36 = 46 and copy 2 at 23; later rentals add to this
            // before it is written to bjcs.
            timesLent.insert(number, earlier);
            if (Outcome<> s =
                    db.exec(QStringLiteral("INSERT INTO tsk (tsid, sm, smpy, rkrq, bb, lx, zj, dj, zz, wz, bz) "
                                           "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                            number, name, Pinyin::initials(name), today.addDays(-t.stockedDaysAgo),
                            QString::fromUtf8(t.edition), QString::fromUtf8(t.type), t.dailyRent, t.price,
                            QString::fromUtf8(t.author), QString::fromUtf8(t.shelf), QString::fromUtf8(t.note));
                !s)
                return s;
            // These lookups let the rental loops price, sort out and pick copies without reading
            // tsk back.
            rentOf.insert(number, t.dailyRent);
            isNew.insert(number, t.stockedDaysAgo <= 7);
            books.append(number);
        }
        // Counts titles, not copies, so (title * 7) % 5 changes from one title to the next.
        ++title;
    }
    int person = 0;
    for (const Person& p : kMembers) {
        const QString name = QString::fromUtf8(p.name);
        typeOf.insert(QString::fromUtf8(p.number), QString::fromUtf8(p.type));
        // Starting tally before any rentals: A001 (index 0, joined 420 days ago) starts at 28 + 0
        // = 28, and A002 (index 1, 410 days) at 27 + 5 = 32.
        booksRead.insert(QString::fromUtf8(p.number), p.joinedDaysAgo / 15 + (person * 5) % 9);
        if (Outcome<> s =
                db.exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, xmpy, hyxb, hylx, zfje, djrq, lxhm, yxzj, "
                                       "lxdz) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                        QString::fromUtf8(p.number), name, Pinyin::initials(name), QString::fromUtf8(p.sex),
                        QString::fromUtf8(p.type), p.balance, today.addDays(-p.joinedDaysAgo),
                        QString::fromUtf8(p.phone), QString::fromUtf8(p.papers), QString::fromUtf8(p.address));
            !s)
            return s;
        ++person;
    }

    // Since the last clearing: returned rentals, paid or on credit, oldest first.
    struct Returned {
        QString member, book;
        int rentedDaysAgo, days;
        bool paid;
    };
    QList<Returned> returned;
    // Kept in kMembers order so that the same draw picks the same member on every run.
    QList<QString> memberOrder;
    for (const Person& p : kMembers)
        memberOrder.append(QString::fromUtf8(p.number));
    // A fixed seed makes the generated rentals the same on every run.
    unsigned seed = 20260520;
    const auto next = [&seed](unsigned range) {
        // Linear congruential step; unsigned arithmetic wraps modulo 2^32, and the result uses the
        // bits from 16 upward.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    // The order of next() calls shapes the data. Each pass draws the start offset and the length,
    // then the member, then the book; a skipped pass draws only the first two. Adding or moving a
    // draw changes every later rental.
    for (int i = 0; i < 46; ++i) {
        // Starts 58 to 60 days back at i = 0 and comes one day nearer each pass, ending 13 to 15
        // days back at i = 45.
        const int rentedDaysAgo = 60 - i - static_cast<int>(next(3));
        // Each rental lasts 1 to 9 days.
        const int days = 1 + static_cast<int>(next(9));
        // Keeps every return date on or before today.
        if (rentedDaysAgo - days < 0)
            continue;
        // Unpaid (on credit) are a few of the recent ones.
        const bool paid = !(i % 9 == 4);
        // The member is drawn before the book. paid is false only for passes 4, 13, 22, 31 and 40,
        // which are stored as 未清.
        returned.append({memberOrder.at(static_cast<int>(next(static_cast<unsigned>(memberOrder.size())))),
                         books.at(static_cast<int>(next(static_cast<unsigned>(books.size())))), rentedDaysAgo, days,
                         paid});
    }
    for (const Returned& r : returned) {
        // Rentals drawn on new copies are dropped, so at most 46 returned rows are written.
        if (isNew.value(r.book))
            continue; // the new books came in this week
        // Worked example: a 高级会员 returning a 0.5 book after 3 days gets rzj 0.4 and hjzj 0.4 * 3 =
        // 1.2, rounded to cents.
        const double daily = rate(typeOf.value(r.member), rentOf.value(r.book));
        if (Outcome<> s =
                db.exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, rzj, jsrq, bsyj, xjs, hf, hsrq, zjts, hjzj, "
                                       "qf) VALUES (?,?,?,?,0,'旧','已还',?,?,?,?)"),
                        r.member, r.book, daily, today.addDays(-r.rentedDaysAgo),
                        today.addDays(-r.rentedDaysAgo + r.days), r.days, std::round(daily * r.days * 100) / 100,
                        r.paid ? QStringLiteral("已清") : QStringLiteral("未清"));
            !s)
            return s;
        // Each written return raises the copy's bjcs tally and the member's jsbs tally.
        timesLent[r.book] += 1;
        booksRead[r.member] += 1;
    }
    // Open rentals get no return date and no total, and their copy's cjh becomes 出借.
    for (const Out& o : kOut) {
        const QString member = QString::fromUtf8(o.member);
        const QString book = QString::fromUtf8(o.book);
        const QString type = typeOf.value(member);
        // bsyj is 5.0 only for 初级会员. xjs is 新 for copies stocked within the week, such as 000601-1
        // and 000701-1.
        if (Outcome<> s =
                db.exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, rzj, jsrq, bsyj, xjs) VALUES (?,?,?,?,?,?)"),
                        member, book, rate(type, rentOf.value(book)), today.addDays(-o.daysAgo),
                        type == QStringLiteral("VIP会员") ? 0.0 : deposit(type),
                        isNew.value(book) ? QStringLiteral("新") : QStringLiteral("旧"));
            !s)
            return s;
        timesLent[book] += 1;
        booksRead[member] += 1;
        if (Outcome<> s = db.exec(QStringLiteral("UPDATE tsk SET cjh='出借' WHERE tsid=?"), book); !s)
            return s;
    }
    // Runs after the 出借 updates; no copy in kLost is also in kOut, so neither status overwrites
    // the other.
    for (const char* book : kLost) {
        if (Outcome<> s = db.exec(QStringLiteral("UPDATE tsk SET cjh='丢失' WHERE tsid=?"), QString::fromUtf8(book));
            !s)
            return s;
    }
    // Written only now because both rental loops add to these tallies; each key gets its own
    // UPDATE, so the hash order does not matter.
    for (auto it = timesLent.cbegin(); it != timesLent.cend(); ++it) {
        if (Outcome<> s = db.exec(QStringLiteral("UPDATE tsk SET bjcs=? WHERE tsid=?"), it.value(), it.key()); !s)
            return s;
    }
    // Member tallies go into jsbs in the same way, one UPDATE per member.
    for (auto it = booksRead.cbegin(); it != booksRead.cend(); ++it) {
        if (Outcome<> s = db.exec(QStringLiteral("UPDATE hyk SET jsbs=? WHERE hyid=?"), it.value(), it.key()); !s)
            return s;
    }
    // The rent booked by the last clearing, two months ago.
    if (Outcome<> s = db.exec(QStringLiteral("UPDATE kbt SET ye=? WHERE id=1"), 168.4); !s)
        return s;
    return tx.commit();
}
