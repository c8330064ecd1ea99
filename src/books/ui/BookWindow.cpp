#include "books/ui/BookWindow.h"

#include "books/BookNotices.h"
#include "books/ui/BookTypesWindow.h"
#include "common/Pinyin.h"
#include "common/ui/FormControls.h"
#include "common/ui/Messages.h"
#include "store/AppContext.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>

using FormControls::edit;
using FormControls::label;
using FormControls::PinyinBoxValidator;
using FormControls::place;

namespace {

constexpr int kClientWidth = 376; // designed outer size 384 x 371
constexpr int kClientHeight = 339;

const QString kDigits = QStringLiteral("[0-9]*");
const QString kDecimal = QStringLiteral("[0-9]*\\.?[0-9]*");

} // namespace

BookWindow* BookWindow::openForAdd(AppContext& ctx, QWidget* parent) {
    auto* w = new BookWindow(ctx, Mode::Add, parent);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    return w;
}

BookWindow* BookWindow::openForModify(AppContext& ctx, QWidget* parent, const QString& bookNumber) {
    const std::optional<StoredBook> book = BookCatalog(ctx).find(bookNumber);
    if (!book)
        return nullptr;
    auto* w = new BookWindow(ctx, Mode::Modify, parent);
    w->showBook(*book);
    w->show();
    return w;
}

BookWindow::BookWindow(AppContext& ctx, Mode mode, QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_ctx(ctx), m_mode(mode), m_catalog(ctx), m_types(ctx) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("图书登记窗口"));
    setWindowTitle(QStringLiteral("图书登记窗口"));
    setFixedSize(kClientWidth, kClientHeight);
    buildControls();
    reloadTypes();

    if (m_mode == Mode::Add) {
        m_number->setText(m_catalog.offeredBaseNumber());
        return;
    }
    setWindowTitle(QStringLiteral("修改图书信息"));
    m_add->setText(QStringLiteral("修 改"));
    m_number->setEnabled(false);
    m_firstCopy->hide();
    m_lastCopy->hide();
    m_dash->hide();
    m_type->setEditable(true);
    m_clearOrLost->setText(QStringLiteral("丢失"));
    m_add->move(70, m_add->y());
    m_quit->move(238, m_quit->y());
    m_delete->show();
}

BookWindow::~BookWindow() {
    // Whatever the box holds is what the next add offers, used or not.
    if (m_mode == Mode::Add)
        m_catalog.keepBaseNumber(m_number->text());
}

void BookWindow::buildControls() {
    auto* basic = place<QGroupBox>(this, QStringLiteral("分组框1"), QRect(6, 2, 364, 192));
    basic->setTitle(QStringLiteral("基本信息："));

    // Two columns of label and box; rows 28 pixels apart.
    const auto row = [](int i) { return 20 + 28 * i; };
    const auto leftLabel = [&](int i) { return QRect(10, row(i), 66, 22); };
    const auto leftBox = [&](int i) { return QRect(76, row(i), 100, 22); };
    const auto rightLabel = [&](int i) { return QRect(188, row(i), 66, 22); };
    const auto rightBox = [&](int i) { return QRect(254, row(i), 100, 22); };

    label(basic, QStringLiteral("标签7"), QStringLiteral("图书编号："), leftLabel(0));
    m_number = edit(basic, QStringLiteral("图书编号框"), leftBox(0), 10, kDigits);
    m_firstCopy = edit(basic, QStringLiteral("变量框1"), QRect(188, row(0), 74, 22), 15, kDigits);
    m_dash = label(basic, QStringLiteral("透明标签6"), QStringLiteral("━"), QRect(262, row(0), 18, 22));
    m_dash->setAlignment(Qt::AlignCenter);
    m_dash->setAttribute(Qt::WA_TranslucentBackground);
    m_lastCopy = edit(basic, QStringLiteral("变量框2"), QRect(280, row(0), 74, 22), 15, kDigits);
    m_firstCopy->setText(QStringLiteral("1"));
    m_lastCopy->setText(QStringLiteral("1"));

    label(basic, QStringLiteral("标签9"), QStringLiteral("书    名："), leftLabel(1));
    m_title = edit(basic, QStringLiteral("书名框"), QRect(76, row(1), 172, 22), 50);
    m_pinyin = edit(basic, QStringLiteral("书名拼音框"), rightBox(1));
    m_pinyinValidator = new PinyinBoxValidator(m_pinyin);
    m_pinyin->setValidator(m_pinyinValidator);

    label(basic, QStringLiteral("标签14"), QStringLiteral("图书版本："), leftLabel(2));
    m_edition = edit(basic, QStringLiteral("图书版本框"), leftBox(2), 30);
    label(basic, QStringLiteral("标签11"), QStringLiteral("图书单价："), rightLabel(2));
    m_price = edit(basic, QStringLiteral("单价框"), rightBox(2), 0, kDecimal);
    m_price->setText(QStringLiteral("0.00"));

    label(basic, QStringLiteral("标签12"), QStringLiteral("图书作者："), leftLabel(3));
    m_author = edit(basic, QStringLiteral("作者框"), leftBox(3), 20);
    label(basic, QStringLiteral("标签1"), QStringLiteral("入库时间："), rightLabel(3));
    m_date = place<QDateEdit>(basic, QStringLiteral("日期框1"), rightBox(3));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setDate(m_ctx.clock().today());

    label(basic, QStringLiteral("标签3"), QStringLiteral("日 租 金："), leftLabel(4));
    m_rent = edit(basic, QStringLiteral("租金框"), leftBox(4), 0, kDecimal);
    m_rent->setText(QStringLiteral("1.00"));
    label(basic, QStringLiteral("标签13"), QStringLiteral("图书类型："), rightLabel(4));
    m_type = place<QComboBox>(basic, QStringLiteral("组合框1"), QRect(254, row(4), 76, 22));
    m_typesButton = place<QPushButton>(basic, QStringLiteral("按钮1"), QRect(332, row(4), 22, 22));
    m_typesButton->setText(QStringLiteral("…"));

    label(basic, QStringLiteral("标签8"), QStringLiteral("书架位置："), leftLabel(5));
    m_shelf = edit(basic, QStringLiteral("书架位置框"), QRect(76, row(5), 278, 22), 20);

    auto* noteBox = place<QGroupBox>(this, QStringLiteral("分组框3"), QRect(6, 198, 364, 84));
    noteBox->setTitle(QStringLiteral("备 注："));
    m_note = place<QPlainTextEdit>(noteBox, QStringLiteral("备注框"), QRect(8, 20, 348, 56));
    m_note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_clearOrLost = place<QCheckBox>(this, QStringLiteral("清除"), QRect(14, 290, 54, 22));
    m_clearOrLost->setText(QStringLiteral("清除"));
    m_add = place<QPushButton>(this, QStringLiteral("添加"), QRect(180, 288, 80, 26));
    m_add->setText(QStringLiteral("添  加"));
    m_delete = place<QPushButton>(this, QStringLiteral("删除"), QRect(154, 288, 80, 26));
    m_delete->setText(QStringLiteral("删  除"));
    m_delete->hide();
    m_quit = place<QPushButton>(this, QStringLiteral("退出"), QRect(278, 288, 80, 26));
    m_quit->setText(QStringLiteral("退  出"));

    m_statusBar = place<QStatusBar>(this, QStringLiteral("状态条1"), QRect(0, kClientHeight - 22, kClientWidth, 22));
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->addWidget(new QLabel(QStringLiteral("操作员：") + m_ctx.operatorName(), m_statusBar));

    connect(m_title, &QLineEdit::textChanged, this, [this](const QString& t) { setPinyin(Pinyin::initials(t)); });
    m_firstCopy->installEventFilter(this);
    m_lastCopy->installEventFilter(this);
    connect(m_typesButton, &QPushButton::clicked, this, &BookWindow::openTypes);
    connect(m_add, &QPushButton::clicked, this, [this] { m_mode == Mode::Modify ? saveBook() : addBooks(); });
    connect(m_delete, &QPushButton::clicked, this, &BookWindow::deleteBook);
    connect(m_quit, &QPushButton::clicked, this, &QWidget::close);
}

bool BookWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        reloadTypes();
    return QWidget::event(e);
}

bool BookWindow::eventFilter(QObject* watched, QEvent* e) {
    // Only a move of the focus inside the window leaves a box: a window closing
    // or going to the background must not check the copy range.
    const auto reason = e->type() == QEvent::FocusOut ? static_cast<QFocusEvent*>(e)->reason() : Qt::OtherFocusReason;
    if (e->type() == QEvent::FocusOut && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        if (watched == m_firstCopy)
            checkFirstCopy();
        else if (watched == m_lastCopy)
            checkLastCopy();
    }
    return QWidget::eventFilter(watched, e);
}

void BookWindow::showBook(const StoredBook& book) {
    const BookFields& f = book.fields;
    m_number->setText(book.number);
    if (f.entryDate.isValid())
        m_date->setDate(f.entryDate);
    m_title->setText(f.title);
    setPinyin(f.pinyin); // the stored key, not the one the title would give
    m_type->setEditText(f.type);
    m_author->setText(f.author);
    m_price->setText(f.price);
    m_shelf->setText(f.shelf);
    m_edition->setText(f.edition);
    m_note->setPlainText(f.note);
    m_rent->setText(f.rent);
}

BookFields BookWindow::fields() const {
    BookFields f;
    f.entryDate = m_date->date();
    f.title = m_title->text();
    f.pinyin = m_pinyin->text();
    f.type = m_type->currentText();
    f.author = m_author->text();
    f.price = m_price->text();
    f.shelf = m_shelf->text();
    f.edition = m_edition->text();
    f.note = m_note->toPlainText();
    f.rent = m_rent->text();
    return f;
}

void BookWindow::setPinyin(const QString& key) {
    m_pinyinValidator->allowLength(key.size());
    m_pinyin->setText(key);
}

// Types may have changed in the types window. The type shown stays while it
// exists: activation comes back after every message box, and the next title
// keeps its type. A book being changed keeps the type it carries in any case.
void BookWindow::reloadTypes() {
    const QString shown = m_type->currentText();
    m_type->clear();
    m_type->addItems(m_types.names());
    if (m_mode == Mode::Modify)
        m_type->setEditText(shown);
    else
        m_type->setCurrentIndex(std::max(0, m_type->findText(shown)));
}

void BookWindow::checkFirstCopy() {
    m_firstCopy->setText(BookCatalog::checkedFirstCopy(m_firstCopy->text()));
}

void BookWindow::checkLastCopy() {
    if (BookCatalog::rangeReversed(m_firstCopy->text(), m_lastCopy->text()))
        Messages::show(this, BookNotices::copyRangeReversed());
}

void BookWindow::addBooks() {
    const Outcome<QStringList> out =
        m_catalog.addCopies(m_number->text(), m_firstCopy->text(), m_lastCopy->text(), fields());
    if (out.notice())
        Messages::show(this, *out.notice());
    if (!out) {
        if (BookCatalog::rangeReversed(m_firstCopy->text(), m_lastCopy->text()))
            m_lastCopy->setFocus();
        return;
    }
    m_number->setText(BookCatalog::nextBaseNumber(m_number->text()));
    if (m_clearOrLost->isChecked()) {
        m_title->clear();
        m_author->clear();
        m_edition->clear();
        m_note->clear();
        m_price->setText(QStringLiteral("0.00"));
    }
    emit booksAdded(out.value());
}

void BookWindow::saveBook() {
    const QString number = m_number->text();
    const Outcome<> out = m_catalog.modify(number, fields(), m_clearOrLost->isChecked());
    if (!out) {
        Messages::show(this, *out.notice());
        return;
    }
    emit bookModified(number);
    QWidget* owner = parentWidget();
    close();
    Messages::show(owner, *out.notice());
}

void BookWindow::deleteBook() {
    if (!Messages::ask(this, BookNotices::confirmDelete()))
        return;
    const QString number = m_number->text();
    const Outcome<> out = m_catalog.remove(number);
    if (!out) {
        if (out.notice())
            Messages::show(this, *out.notice());
        return;
    }
    emit bookDeleted(number);
    close();
}

void BookWindow::openTypes() {
    BookTypesWindow* types = BookTypesWindow::open(m_ctx, this);
    // Also when the platform sends no activation on the way back.
    connect(types, &BookTypesWindow::closed, this, &BookWindow::reloadTypes);
}
