#pragma once

#include "common/Money.h"

#include "common/Outcome.h"

#include <QList>
#include <QString>

class Database;

// Finding a member or a book on the shelf by part of the pinyin initials or of
// the name, for a clerk who does not know the number. The text is matched
// literally: quotes, % and _ are just characters; letters match in either case.
class Lookup {
public:
    explicit Lookup(Database& db) : m_db(db) {}

    enum class By { Pinyin, Name };

    struct Book {
        qint64 id = 0;
        QString number; // tsid
        QString title;
        QString type;
        QString shelf;
    };
    struct Member {
        qint64 id = 0;
        QString number; // hyid
        QString name;
        QString type;
        Money balance;
        QString phone;
    };

    // Both fail without a notice for an empty text (the list stays as it was).
    // Books lent out or lost are never offered; members whatever their type or
    // balance. Ordered by number.
    Outcome<QList<Book>> books(By by, const QString& text);
    Outcome<QList<Member>> members(By by, const QString& text);

    // The LIKE pattern "contains text", with \ as the escape character.
    static QString containsPattern(const QString& text);

private:
    Database& m_db;
};
