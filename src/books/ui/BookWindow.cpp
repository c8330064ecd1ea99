/*
 * Runs the book entry window in two modes. Add offers a base number and enters the title as a
 * range of copies; Modify fills the form from one stored book and saves it, marks it lost or
 * deletes it. fields() gathers the form for BookCatalog, and the results are shown through
 * Messages and announced by signals. The type list is reread on every activation and when the
 * types window closes. m_justAdded keeps the last batch for the label button until a number or
 * range box is edited.
 */
#include "books/ui/BookWindow.h"

#include "books/BookNotices.h"
#include "books/ui/BookLabelPrinting.h"
#include "books/ui/BookTypesWindow.h"
#include "common/ConfigNotices.h"
#include "common/Pinyin.h"
#include "common/ui/FormKeys.h"
#include "common/ui/Messages.h"
#include "common/ui/Modal.h"
#include "common/ui/SelectOnFocus.h"
#include "common/ui/Validators.h"
#include "store/AppContext.h"
#include "store/SchemaCheck.h"

#include "ui_BookWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>

BookWindow* BookWindow::openForAdd(AppContext& ctx, QWidget* parent) {
    return Modal::show(new BookWindow(ctx, Mode::Add, parent));
}

BookWindow* BookWindow::openForModify(AppContext& ctx, QWidget* parent, const QString& bookNumber) {
    // The book is looked up first, so no window is made for an unknown number; unlike add mode, it
    // is shown without Modal.
    const std::optional<StoredBook> book = BookCatalog(ctx).find(bookNumber);
    if (!book)
        return nullptr;
    auto* w = new BookWindow(ctx, Mode::Modify, parent);
    w->showBook(*book);
    w->show();
    return w;
}

BookWindow::BookWindow(AppContext& ctx, Mode mode, QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_ctx(ctx), m_mode(mode), m_catalog(ctx), m_types(ctx),
      m_ui(std::make_unique<Ui::BookWindow>()) {
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    setUpControls();
    // Nothing is shown yet at this point, so findText fails and add mode starts on the first type.
    reloadTypes();

    if (m_mode == Mode::Add) {
        m_ui->删除->hide();
        // closeEvent later stores whatever this box holds as the next offer.
        m_ui->图书编号框->setText(m_catalog.offeredBaseNumber());
        return;
    }
    setWindowTitle(QStringLiteral("修改图书信息"));
    m_ui->添加->setText(QStringLiteral("修 改"));
    m_ui->图书编号框->setEnabled(false);
    // One stored book has no copy range, so both range boxes and their label are hidden.
    m_ui->变量框1->hide();
    m_ui->变量框2->hide();
    m_ui->透明标签6->hide();
    m_ui->组合框1->setEditable(true);
    // The same check box: saveBook passes its state to modify as lost, while add mode reads it as
    // clearing the form after an add.
    m_ui->清除->setText(QStringLiteral("丢失"));
    m_ui->添加->move(70, m_ui->添加->y());
    m_ui->退出->move(238, m_ui->退出->y());
    m_ui->打印标签->setText(QStringLiteral("标签"));
    m_ui->打印标签->setToolTip(QStringLiteral("打印这本书的条码标签"));
    m_ui->打印标签->setGeometry(322, m_ui->退出->y(), 48, m_ui->退出->height());
}

BookWindow::~BookWindow() = default;

void BookWindow::closeEvent(QCloseEvent* e) {
    // A refusal to keep the number is shown over the parent, because this window is closing.
    QWidget::closeEvent(e);
    // Whatever the box holds is what the next add offers, used or not.
    if (m_mode == Mode::Add && !m_catalog.keepBaseNumber(m_ui->图书编号框->text()))
        Messages::show(parentWidget(), ConfigNotices::numberNotKept());
}

void BookWindow::setUpControls() {
    m_ui->透明标签6->setAttribute(Qt::WA_TranslucentBackground);
    for (QLineEdit* box : {m_ui->图书编号框, m_ui->变量框1, m_ui->变量框2})
        box->setValidator(Validators::digits(box));
    for (QLineEdit* box : {m_ui->单价框, m_ui->租金框})
        box->setValidator(Validators::money(box));
    for (QLineEdit* box : {m_ui->图书编号框, m_ui->变量框1, m_ui->变量框2, m_ui->单价框, m_ui->租金框})
        SelectOnFocus::install(box);
    // Enter in any one-line box adds the title (saves the book when changing it).
    for (QLineEdit* box : {m_ui->图书编号框, m_ui->变量框1, m_ui->变量框2, m_ui->书名框, m_ui->书名拼音框,
                           m_ui->图书版本框, m_ui->单价框, m_ui->作者框, m_ui->租金框, m_ui->书架位置框})
        FormKeys::enterClicks(box, m_ui->添加);
    FormKeys::oneTabStop(m_ui->日期框1);
    FormKeys::closeOnEscape(this);
    m_pinyinValidator = new PinyinBoxValidator(m_ui->书名拼音框);
    m_ui->书名拼音框->setValidator(m_pinyinValidator);
    m_ui->日期框1->setDate(m_ctx.clock().today());
    m_ui->状态条1->addWidget(new QLabel(QStringLiteral("操作员：") + m_ctx.operatorName(), m_ui->状态条1));

    // A typed title replaces the pinyin key with its initials. showBook sets the title first and
    // the stored key after it, so a loaded book ends with its stored key.
    connect(m_ui->书名框, &QLineEdit::textChanged, this, [this](const QString& t) { setPinyin(Pinyin::initials(t)); });
    // A window closing or going to the background does not check the copy range.
    m_focusLeft.watch(m_ui->变量框1, [this] { checkFirstCopy(); });
    m_focusLeft.watch(m_ui->变量框2, [this] { checkLastCopy(); });
    connect(m_ui->按钮1, &QPushButton::clicked, this, &BookWindow::openTypes);
    connect(m_ui->添加, &QPushButton::clicked, this, [this] { m_mode == Mode::Modify ? saveBook() : addBooks(); });
    connect(m_ui->删除, &QPushButton::clicked, this, &BookWindow::deleteBook);
    connect(m_ui->打印标签, &QPushButton::clicked, this, &BookWindow::printLabels);
    for (QLineEdit* box : {m_ui->图书编号框, m_ui->变量框1, m_ui->变量框2})
        connect(box, &QLineEdit::textEdited, this, [this] { m_justAdded.clear(); });
    connect(m_ui->退出, &QPushButton::clicked, this, &QWidget::close);
    // The one box without a length of its own holds no more than a restore accepts.
    connect(m_ui->备注框, &QPlainTextEdit::textChanged, this, [box = m_ui->备注框] {
        QTextDocument* text = box->document();
        if (text->characterCount() - 1 <= SchemaCheck::kMaxValueLength) // the count holds the closing separator
            return;
        // If the limit were 10 and 12 characters were typed, characterCount gives 13. The cursor
        // then selects from position 10 to the end and removes 2 characters, and the textChanged
        // that follows finds the text within the limit.
        QTextCursor beyond(text);
        beyond.setPosition(static_cast<int>(SchemaCheck::kMaxValueLength));
        beyond.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        beyond.removeSelectedText();
    });
}

bool BookWindow::event(QEvent* e) {
    // Activation also comes after every message box closes, so this runs often; reloadTypes keeps
    // the shown type.
    if (e->type() == QEvent::WindowActivate)
        reloadTypes();
    return QWidget::event(e);
}

void BookWindow::showBook(const StoredBook& book) {
    const BookFields& f = book.fields;
    m_ui->图书编号框->setText(book.number);
    if (f.entryDate.isValid())
        m_ui->日期框1->setDate(f.entryDate);
    m_ui->书名框->setText(f.title);
    setPinyin(f.pinyin); // the stored key, not the one the title would give
    m_ui->组合框1->setEditText(f.type);
    m_ui->作者框->setText(f.author);
    m_ui->单价框->setText(f.price);
    m_ui->书架位置框->setText(f.shelf);
    m_ui->图书版本框->setText(f.edition);
    m_ui->备注框->setPlainText(f.note);
    m_ui->租金框->setText(f.rent);
}

BookFields BookWindow::fields() const {
    BookFields f;
    f.entryDate = m_ui->日期框1->date();
    f.title = m_ui->书名框->text();
    f.pinyin = m_ui->书名拼音框->text();
    f.type = m_ui->组合框1->currentText();
    f.author = m_ui->作者框->text();
    f.price = m_ui->单价框->text();
    f.shelf = m_ui->书架位置框->text();
    f.edition = m_ui->图书版本框->text();
    f.note = m_ui->备注框->toPlainText();
    f.rent = m_ui->租金框->text();
    return f;
}

void BookWindow::setPinyin(const QString& key) {
    m_pinyinValidator->allowLength(key.size());
    m_ui->书名拼音框->setText(key);
}

// Types may have changed in the types window. The type shown stays while it
// exists: activation comes back after every message box, and the next title
// keeps its type. A book being changed keeps the type it carries in any case.
void BookWindow::reloadTypes() {
    const QString shown = m_ui->组合框1->currentText();
    m_ui->组合框1->clear();
    m_ui->组合框1->addItems(m_types.names());
    // Modify keeps the book's type as free text even when it is no longer listed. Add falls back
    // to the first type when the shown one is gone: findText gives -1, which is clamped to 0.
    if (m_mode == Mode::Modify)
        m_ui->组合框1->setEditText(shown);
    else
        m_ui->组合框1->setCurrentIndex(std::max(0, m_ui->组合框1->findText(shown)));
}

void BookWindow::checkFirstCopy() {
    // Runs when focus leaves the first-copy box; the box takes whatever BookCatalog returns for
    // its text.
    m_ui->变量框1->setText(BookCatalog::checkedFirstCopy(m_ui->变量框1->text()));
}

void BookWindow::checkLastCopy() {
    if (BookCatalog::rangeReversed(m_ui->变量框1->text(), m_ui->变量框2->text()))
        Messages::show(this, BookNotices::copyRangeReversed());
}

void BookWindow::addBooks() {
    // A slip of the finger in the copy range must not enter thousands of books.
    const qint64 copies =
        BookCatalog::copiesToConfirm(m_ui->图书编号框->text(), m_ui->变量框1->text(), m_ui->变量框2->text(), fields());
    // When copiesToConfirm gives 0, there is no question; a positive count asks first, and a "no"
    // leaves the form untouched.
    if (copies > 0 && !Messages::ask(this, BookNotices::confirmManyCopies(copies)))
        return;
    const Outcome<QStringList> out =
        m_catalog.addCopies(m_ui->图书编号框->text(), m_ui->变量框1->text(), m_ui->变量框2->text(), fields());
    Messages::report(this, out);
    if (!out) {
        if (BookCatalog::rangeReversed(m_ui->变量框1->text(), m_ui->变量框2->text()))
            m_ui->变量框2->setFocus();
        return;
    }
    // After a success the next base number is offered, and type, date, shelf and rent stay.
    // Clearing the title also empties the pinyin box through the title's textChanged.
    m_ui->图书编号框->setText(BookCatalog::nextBaseNumber(m_ui->图书编号框->text()));
    if (m_ui->清除->isChecked()) {
        m_ui->书名框->clear();
        m_ui->作者框->clear();
        m_ui->图书版本框->clear();
        m_ui->备注框->clear();
        m_ui->单价框->setText(QStringLiteral("0.00"));
    }
    // This is set after the setText above, which emits no textEdited, so the new batch is kept for
    // the label button.
    m_justAdded = out.value();
    emit booksAdded(out.value());
}

void BookWindow::saveBook() {
    const QString number = m_ui->图书编号框->text();
    const Outcome<> out = m_catalog.modify(number, fields(), m_ui->清除->isChecked());
    if (!out) {
        Messages::report(this, out);
        return;
    }
    emit bookModified(number);
    // The parent is taken before closing, so the success message appears over it and not over this
    // closing window.
    QWidget* owner = parentWidget();
    close();
    Messages::report(owner, out);
}

void BookWindow::deleteBook() {
    const QString number = m_ui->图书编号框->text();
    // The signal and the close follow only when askThenRun returns true.
    if (!Messages::askThenRun(this, BookNotices::confirmDelete(), [&] { return m_catalog.remove(number); }))
        return;
    emit bookDeleted(number);
    close();
}

void BookWindow::openTypes() {
    BookTypesWindow* types = BookTypesWindow::open(m_ctx, this);
    // Also when the platform sends no activation on the way back.
    connect(types, &BookTypesWindow::closed, this, &BookWindow::reloadTypes);
}

// The copies just added; else the copy range the boxes show (a title added
// earlier, labelled now); when changing a book, that book.
void BookWindow::printLabels() {
    // Each of the three paths reports its own failure through BookLabelPrinting, and then no
    // dialog opens.
    if (m_mode == Mode::Modify)
        BookLabelPrinting::open(m_ctx, this, {m_ui->图书编号框->text()});
    else if (!m_justAdded.isEmpty())
        BookLabelPrinting::open(m_ctx, this, m_justAdded);
    else
        BookLabelPrinting::openRange(m_ctx, this, m_ui->图书编号框->text(), m_ui->变量框1->text(),
                                     m_ui->变量框2->text());
}
