#include "reports/ui/SidePanel.h"

#include <QPainter>

#include "common/ui/ListViews.h"
#include "common/ui/Pictures.h"
#include "reports/ui/ListFillers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

QFont CountLabel::fittedFont() const {
    QFont f = font();
    const int room = contentsRect().width();
    while (QFontMetrics(f).horizontalAdvance(text()) > room && f.pointSizeF() > 4.0)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    return f;
}

void CountLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setFont(fittedFont());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

CounterCaption::CounterCaption(const QString& caption, QWidget* parent) : ClickableLabel(caption, parent) {}

CounterCaption::Parts CounterCaption::parts() const {
    const QString t = text();
    const qsizetype colon = t.indexOf(QChar(u'：')) + 1;
    qsizetype end = colon;
    while (end < t.size() && t[end] == u' ')
        ++end;
    const QFontMetrics fm(font());
    // The gap takes whatever width the panel leaves beside the words.
    const int blanks = fm.horizontalAdvance(t.mid(colon, end - colon));
    const int room = contentsRect().width() - fm.horizontalAdvance(t.left(colon)) - fm.horizontalAdvance(t.mid(end));
    return {t.left(colon), t.mid(end), std::max(blanks, room)};
}

QRect CounterCaption::gapRect() const {
    const Parts p = parts();
    const QRect r = contentsRect();
    return {r.left() + fontMetrics().horizontalAdvance(p.before), r.top(), p.gapWidth, r.height()};
}

QSize CounterCaption::sizeHint() const {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    return {fm.horizontalAdvance(text()) + m.left() + m.right(), std::max(16, fm.height() + 1)};
}

void CounterCaption::paintEvent(QPaintEvent* /*event*/) {
    const Parts p = parts();
    const QRect gap = gapRect();
    // The caption's words change with the list kind: keep the number on the gap.
    if (m_number && m_number->geometry() != gap)
        m_number->setGeometry(gap);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect r = contentsRect();
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, p.before);
    painter.drawText(QRect(gap.right() + 1, r.top(), r.right() - gap.right(), r.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, p.after);
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}

namespace {

// The room for the ranking and the small picture when the panel is squeezed
// (the main window at its design size): every part stays whole, the ranking
// scrolls its ten rows.
constexpr int kRankingMinimumHeight = 56;
constexpr int kPictureHeight = 42;

const char16_t* const kCounterCaptions[5] = {u"共有图书：      本", u"出借图书：      本", u"在库图书：      本",
                                             u"丢失图书：      本", u"新    书：      本"};

} // namespace

SidePanel::SidePanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("外形框1"));
    // Laid out, not placed: the roll-up page is narrow and, at the main
    // window's design size, short; the panel must fit it without scroll bars.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 2, 1, 2);
    layout->setSpacing(2);

    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("组合框1"));
    m_choice->setMinimumWidth(0);
    m_choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    layout->addWidget(m_choice);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(2);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("查找内容框"));
    m_text->setMinimumWidth(0);
    m_search = new QPushButton(QStringLiteral("查找"), this);
    m_search->setObjectName(QStringLiteral("查找会员"));
    // Just wide enough for its caption, so the text box keeps the rest.
    m_search->setFixedWidth(m_search->fontMetrics().horizontalAdvance(m_search->text()) + 12);
    searchRow->addWidget(m_text, 1);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    // The search button is the panel's Enter button.
    connect(m_text, &QLineEdit::returnPressed, m_search, &QPushButton::click);
    connect(m_search, &QPushButton::clicked, this, &SidePanel::searchRequested);

    auto* counters = new QGroupBox(this);
    counters->setObjectName(QStringLiteral("分组框3"));
    m_counterBox = counters;
    auto* counterLayout = new QVBoxLayout(counters);
    counterLayout->setContentsMargins(3, 3, 1, 3);
    counterLayout->setSpacing(0);
    for (int i = 0; i < 5; ++i) {
        const QString caption = QString::fromUtf16(kCounterCaptions[i]);
        auto* label = new CounterCaption(caption, counters);
        label->setObjectName(QStringLiteral("提示框%1").arg(i + 1));
        label->setCursor(Qt::PointingHandCursor);
        const QFontMetrics fm(label->font());
        label->setFixedHeight(std::max(16, fm.height() + 1));
        connect(label, &ClickableLabel::clicked, this, [this, i] { emit counterClicked(i + 1); });
        counterLayout->addWidget(label);
        m_captions[i] = label;
        // The number sits in the blank between the caption's colon and "本";
        // it lies on the caption and lets the clicks through to it.
        auto* number = new CountLabel(label);
        number->setObjectName(QStringLiteral("标签%1").arg(i + 1));
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setAttribute(Qt::WA_TransparentForMouseEvents);
        number->setGeometry(label->gapRect());
        label->setNumberLabel(number);
        m_numbers[i] = number;
    }
    layout->addWidget(counters);

    auto* rankingFrame = new QGroupBox(QStringLiteral("排行榜："), this);
    rankingFrame->setObjectName(QStringLiteral("分组框2"));
    auto* rankingLayout = new QVBoxLayout(rankingFrame);
    rankingLayout->setContentsMargins(2, 2, 2, 2);
    m_ranking = new QTreeWidget(rankingFrame);
    m_ranking->setObjectName(QStringLiteral("超级列表框2"));
    ListViews::makeReportList(m_ranking);
    // A hidden label column, the rank and the name or title.
    m_ranking->setHeaderLabels({QString(), QStringLiteral("编号"), QStringLiteral("姓名")});
    m_ranking->header()->setStretchLastSection(true);
    m_ranking->header()->setMinimumSectionSize(0);
    m_ranking->setColumnWidth(0, 0);
    // The rank column is 25 pixels by design, but never narrower than its caption.
    m_ranking->setColumnWidth(1, std::max(25, m_ranking->fontMetrics().horizontalAdvance(QStringLiteral("编号")) + 10));
    m_ranking->setColumnWidth(2, 90);
    m_ranking->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ranking->setMinimumSize(0, kRankingMinimumHeight);
    rankingLayout->addWidget(m_ranking);
    layout->addWidget(rankingFrame, 1);

    m_picture = new ClickableLabel(this);
    m_picture->setObjectName(QStringLiteral("图片框2"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFixedHeight(kPictureHeight);
    m_picture->setMinimumWidth(0);
    // The picture's own 4:3, as large as the height allows.
    m_picture->setPixmap(
        Pictures::render(QStringLiteral(":/images/side.svg"), QSize(kPictureHeight * 4 / 3, kPictureHeight)));
    layout->addWidget(m_picture);
    connect(m_picture, &ClickableLabel::doubleClicked, this, &SidePanel::pictureDoubleClicked);
}

CounterCaption* SidePanel::counterCaption(int n) const {
    return n >= 1 && n <= 5 ? m_captions[n - 1] : nullptr;
}

CountLabel* SidePanel::counterNumber(int n) const {
    return n >= 1 && n <= 5 ? m_numbers[n - 1] : nullptr;
}

void SidePanel::setSearchEnabled(bool enabled) {
    m_choice->setEnabled(enabled);
    m_text->setEnabled(enabled);
    m_search->setEnabled(enabled);
}

void SidePanel::setSearchChoices(const QList<SearchChoice>& choices) {
    m_choice->clear();
    for (const SearchChoice& choice : choices)
        m_choice->addItem(choice.text, choice.value);
    m_choice->setCurrentIndex(0);
}

void SidePanel::showFigures(const StatusFigures& figures) {
    m_counterBox->setTitle(figures.title);
    for (int i = 0; i < 5; ++i) {
        m_captions[i]->setText(figures.captions[i]);
        m_numbers[i]->setText(QString::number(figures.numbers[i]));
    }
    ListFillers::fillRanking(m_ranking, figures.ranking);
}

void SidePanel::clearFigures() {
    m_ranking->clear();
    for (CountLabel* number : m_numbers)
        number->clear();
}
