#pragma once

#include "reports/MainLists.h"
#include "reports/StatusFigures.h"

#include <QFrame>
#include <QLabel>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// A label that reports clicks and double-clicks.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A counter's number: a count too wide for the caption's gap is drawn in a
// smaller font, never cut.
class CountLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The font the text is drawn in: the label's own, or smaller until it fits.
    QFont fittedFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A counter's caption ("共有图书：      本"): the blank gap between the colon
// and "本" takes all the width the panel leaves; the number label lies on it.
class CounterCaption : public ClickableLabel {
    Q_OBJECT
public:
    CounterCaption(const QString& caption, QWidget* parent);
    void setNumberLabel(CountLabel* number) { m_number = number; }
    // Where the number stands, in this label's coordinates.
    QRect gapRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Parts {
        QString before, after;
        int gapWidth = 0;
    };
    Parts parts() const;
    CountLabel* m_number = nullptr;
};

// 外形框1, the main list's side panel: the search, the five counters, the
// ranking and a small picture. The main window puts it in the roll-up menu's
// third group; the main list's controller fills it.
class SidePanel : public QFrame {
    Q_OBJECT
public:
    explicit SidePanel(QWidget* parent = nullptr);

    QComboBox* searchChoice() const { return m_choice; }   // 组合框1
    QLineEdit* searchText() const { return m_text; }       // 查找内容框
    QPushButton* searchButton() const { return m_search; } // 查找会员
    QGroupBox* counterBox() const { return m_counterBox; } // 分组框3
    // Counters 1 to 5: the caption (提示框n) and the number (标签n).
    CounterCaption* counterCaption(int n) const;
    CountLabel* counterNumber(int n) const;
    QTreeWidget* ranking() const { return m_ranking; }    // 超级列表框2
    ClickableLabel* picture() const { return m_picture; } // 图片框2
    // Greys out the search row (what to search, the text and 查找).
    void setSearchEnabled(bool enabled);
    // What a list kind can be searched by, the first one chosen.
    void setSearchChoices(const QList<SearchChoice>& choices);
    // The counters' caption, captions and numbers, and the ranking.
    void showFigures(const StatusFigures& figures);
    // Nothing read from a database stays: the numbers and the ranking go.
    void clearFigures();

signals:
    void searchRequested();
    void counterClicked(int n);
    void pictureDoubleClicked();

private:
    QComboBox* m_choice = nullptr;
    QLineEdit* m_text = nullptr;
    QPushButton* m_search = nullptr;
    QGroupBox* m_counterBox = nullptr;
    CounterCaption* m_captions[5] = {};
    CountLabel* m_numbers[5] = {};
    QTreeWidget* m_ranking = nullptr;
    ClickableLabel* m_picture = nullptr;
};
