#pragma once

#include "books/BookCatalog.h"
#include "books/BookTypes.h"
#include "common/ui/FocusLeft.h"

#include <QWidget>

#include <memory>

class AppContext;
class PinyinBoxValidator;

namespace Ui {
class BookWindow;
}

// 图书登记窗口: enters a title as one or more copies (add mode), or shows one
// book to change, mark lost or delete (modify mode).
class BookWindow : public QWidget {
    Q_OBJECT

public:
    enum class Mode { Add, Modify };

    // Add mode, modal; the window deletes itself when closed.
    static BookWindow* openForAdd(AppContext& ctx, QWidget* parent);
    // Modify mode for the book with this number (tsid), not modal. Null when there
    // is no such book.
    static BookWindow* openForModify(AppContext& ctx, QWidget* parent, const QString& bookNumber);

    ~BookWindow() override;

    Mode mode() const { return m_mode; }

signals:
    void booksAdded(const QStringList& numbers);
    void bookModified(const QString& number);
    // The main list refills itself at its current position.
    void bookDeleted(const QString& number);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    BookWindow(AppContext& ctx, Mode mode, QWidget* parent);
    void setUpControls();
    void showBook(const StoredBook& book);
    BookFields fields() const;
    void setPinyin(const QString& key);
    void reloadTypes();
    void checkFirstCopy();
    void checkLastCopy();
    void addBooks();
    void saveBook();
    void deleteBook();
    void openTypes();
    void printLabels();

    AppContext& m_ctx;
    Mode m_mode;
    BookCatalog m_catalog;
    BookTypes m_types;

    // The copies of the last batch, until the number or the range is changed.
    QStringList m_justAdded;
    PinyinBoxValidator* m_pinyinValidator = nullptr;
    std::unique_ptr<Ui::BookWindow> m_ui;
    FocusLeft m_focusLeft; // last: gone before the controls it watches
};
