#pragma once

#include "books/BookCatalog.h"
#include "books/BookTypes.h"

#include <QWidget>

class AppContext;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
namespace FormControls {
class PinyinBoxValidator;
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
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    BookWindow(AppContext& ctx, Mode mode, QWidget* parent);
    void buildControls();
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

    AppContext& m_ctx;
    Mode m_mode;
    BookCatalog m_catalog;
    BookTypes m_types;

    QLineEdit* m_number = nullptr;
    QLineEdit* m_firstCopy = nullptr;
    QLabel* m_dash = nullptr;
    QLineEdit* m_lastCopy = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_pinyin = nullptr;
    FormControls::PinyinBoxValidator* m_pinyinValidator = nullptr;
    QLineEdit* m_edition = nullptr;
    QLineEdit* m_price = nullptr;
    QLineEdit* m_author = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_rent = nullptr;
    QLineEdit* m_shelf = nullptr;
    QComboBox* m_type = nullptr;
    QPushButton* m_typesButton = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QCheckBox* m_clearOrLost = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_quit = nullptr;
    QStatusBar* m_statusBar = nullptr;
};
