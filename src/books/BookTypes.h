#pragma once

#include "common/Notice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Database;

struct BookType {
    qint64 id = 0;
    QString number; // bh: the display order, compared as text
    QString name;   // mc: the text books carry in tsk.lx
};

// The book types (table tslx). Books carry a type by name, so renaming a type
// renames it in every book, while deleting one leaves the books as they are.
class BookTypes {
public:
    explicit BookTypes(Database& db) : m_db(db) {}

    // Ordered by number as text (10 before 2); equal numbers keep their entry order.
    QList<BookType> list();
    QStringList names();

    enum class Field { None, Number, Name };
    struct AddOutcome {
        bool added = false;
        std::optional<Notice> notice; // none when the type was added
        Field focus = Field::None;    // the box to correct
    };
    // Neither the number nor the name is compared with the existing types.
    AddOutcome add(const QString& number, const QString& name);

    // Changes the type with this id and moves every book of oldName to the new
    // name, all or nothing. The notice says which.
    struct ChangeOutcome {
        bool changed = false;
        Notice notice;
    };
    ChangeOutcome change(qint64 id, const QString& oldName, const QString& number, const QString& name);

    struct RemoveOutcome {
        bool removed = false;
        Notice notice;
    };
    RemoveOutcome remove(qint64 id);

private:
    Database& m_db;
};
