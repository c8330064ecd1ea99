/*
 * Lays out the side panel at fixed pixel positions in a column kWidth wide. From the top it holds
 * the search row, five counter captions with a number label laid over each caption's blank, the
 * ranking list and a picture. Child widgets surface as panel signals: Enter or 查找 emits
 * searchRequested, a click on caption n emits counterClicked(n) for n from 1 to 5, and a
 * double-click on the picture emits pictureDoubleClicked. ClickableLabel supplies the click
 * signals the captions and picture need.
 */
#include "app/ui/SidePanel.h"

#include "common/ui/ListViews.h"
#include "common/ui/Pictures.h"

#include <algorithm>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Counts a click only when the release lands inside the label, so pressing and dragging off
    // cancels it; the base handler runs either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}

namespace {

// The roll-up page is this wide inside the roll-up menu.
constexpr int kWidth = 104;

// Each caption keeps six spaces between the full-width colon and 本; the constructor lays the
// number label over exactly that run.
const char16_t* const kCounterCaptions[5] = {u"共有图书：      本", u"出借图书：      本", u"在库图书：      本",
                                              u"丢失图书：      本", u"新    书：      本"};

} // namespace

SidePanel::SidePanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("外形框1"));
    setMinimumSize(kWidth, 300);

    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("组合框1"));
    m_choice->setGeometry(0, 2, kWidth, 22);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("查找内容框"));
    // 104 - 42 = 62 pixels of text, a 2-pixel gap, then the 40-pixel button at x = 64.
    m_text->setGeometry(0, 28, kWidth - 42, 22);
    m_search = new QPushButton(QStringLiteral("查找"), this);
    m_search->setObjectName(QStringLiteral("查找会员"));
    m_search->setGeometry(kWidth - 40, 28, 40, 22);
    // The search button is the panel's Enter button.
    connect(m_text, &QLineEdit::returnPressed, m_search, &QPushButton::click);
    connect(m_search, &QPushButton::clicked, this, &SidePanel::searchRequested);

    auto* counters = new QGroupBox(this);
    counters->setObjectName(QStringLiteral("分组框3"));
    counters->setGeometry(0, 54, kWidth, 104);
    for (int i = 0; i < 5; ++i) {
        const QString caption = QString::fromUtf16(kCounterCaptions[i]);
        auto* label = new ClickableLabel(caption, counters);
        label->setObjectName(QStringLiteral("提示框%1").arg(i + 1));
        label->setCursor(Qt::PointingHandCursor);
        // Rows are 18 pixels apart from y = 8: counter 5 sits at y = 80 and ends at 98, inside the
        // 104-pixel box.
        label->setGeometry(6, 8 + 18 * i, kWidth - 8, 18);
        // Emits 1 to 5 rather than the array index, matching 提示框n and counterCaption(n).
        connect(label, &ClickableLabel::clicked, this, [this, i] { emit counterClicked(i + 1); });
        m_captions[i] = label;
        // The number sits in the blank between the caption's colon and "本".
        const QFontMetrics fm(label->font());
        // The +1 puts the colon itself in the left part: in 共有图书： the colon is at index 4, so
        // colon = 5 and left is measured over five characters.
        const int colon = caption.indexOf(QChar(u'：')) + 1;
        const int left = 6 + fm.horizontalAdvance(caption.left(colon));
        // Measures the six blanks after the colon, so the number's width follows the label's font.
        const int width = fm.horizontalAdvance(caption.mid(colon, 6));
        auto* number = new QLabel(counters);
        number->setObjectName(QStringLiteral("标签%1").arg(i + 1));
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Clicks on the number fall through to the caption beneath it, so they count as counter
        // clicks.
        number->setAttribute(Qt::WA_TransparentForMouseEvents);
        number->setGeometry(left, 8 + 18 * i, width, 18);
        m_numbers[i] = number;
    }

    auto* rankingFrame = new QGroupBox(QStringLiteral("排行榜："), this);
    rankingFrame->setObjectName(QStringLiteral("分组框2"));
    rankingFrame->setGeometry(0, 162, kWidth, 112);
    m_ranking = new QTreeWidget(rankingFrame);
    m_ranking->setObjectName(QStringLiteral("超级列表框2"));
    ListViews::makeReportList(m_ranking);
    // A hidden label column, the rank and the name or title.
    m_ranking->setHeaderLabels({QString(), QStringLiteral("编号"), QStringLiteral("姓名")});
    m_ranking->header()->setStretchLastSection(true);
    m_ranking->header()->setMinimumSectionSize(0);
    // Hides the label column; the zero minimum section size set above is what lets width 0 stand.
    m_ranking->setColumnWidth(0, 0);
    // The rank column is 25 pixels by design, but never narrower than its caption.
    m_ranking->setColumnWidth(1, std::max(25, m_ranking->fontMetrics().horizontalAdvance(QStringLiteral("编号")) + 10));
    m_ranking->setColumnWidth(2, 90);
    m_ranking->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ranking->setGeometry(4, 20, kWidth - 8, 88);

    m_picture = new ClickableLabel(this);
    m_picture->setObjectName(QStringLiteral("图片框2"));
    // Integer arithmetic: 104 * 3 / 4 = 78 pixels high.
    m_picture->setGeometry(0, 278, kWidth, kWidth * 3 / 4); // the picture's own 4:3
    m_picture->setPixmap(Pictures::render(QStringLiteral(":/images/side.svg"), m_picture->size()));
    connect(m_picture, &ClickableLabel::doubleClicked, this, &SidePanel::pictureDoubleClicked);
}

// Any n outside 1 to 5 gives nullptr instead of reading past the array.
ClickableLabel* SidePanel::counterCaption(int n) const { return n >= 1 && n <= 5 ? m_captions[n - 1] : nullptr; }

QLabel* SidePanel::counterNumber(int n) const { return n >= 1 && n <= 5 ? m_numbers[n - 1] : nullptr; }
