#pragma once

#include "common/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppContext;

struct BookType {
    qint64 id = 0;
    QString number; // bh: the display order, compared as text
    QString name;   // mc: the text books carry in tsk.lx
};

// The book types (table tslx). Books carry a type by name, so renaming a type
// renames it in every book, while deleting one leaves the books as they are.
class BookTypes {
public:
    explicit BookTypes(AppContext& ctx) : m_ctx(ctx) {}

    // Ordered by number as text (10 before 2); equal numbers keep their entry order.
    QList<BookType> list();
    QStringList names();

    // The box an add would send the operator back to: an empty number, then an empty name.
    enum class Field { None, Number, Name };
    static Field missingField(const QString& number, const QString& name);

    // Neither the number nor the name is compared with the existing types.
    // A type added tells nothing.
    Outcome<> add(const QString& number, const QString& name);
    // Changes the type with this id and moves every book of oldName to the new
    // name, all or nothing. The notice says which.
    Outcome<> change(qint64 id, const QString& oldName, const QString& number, const QString& name);
    Outcome<> remove(qint64 id);

private:
    AppContext& m_ctx;
};
