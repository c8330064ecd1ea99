#pragma once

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

// 外形框1: the search, the five counters, the ranking and a small picture.
// Lives in the roll-up menu's third group.
class SidePanel : public QFrame {
    Q_OBJECT
public:
    explicit SidePanel(QWidget* parent = nullptr);

    QComboBox* searchChoice() const { return m_choice; }   // 组合框1
    QLineEdit* searchText() const { return m_text; }       // 查找内容框
    QPushButton* searchButton() const { return m_search; } // 查找会员
    // Counters 1 to 5: the caption (提示框n) and the number (标签n).
    ClickableLabel* counterCaption(int n) const;
    QLabel* counterNumber(int n) const;
    QTreeWidget* ranking() const { return m_ranking; }    // 超级列表框2
    ClickableLabel* picture() const { return m_picture; } // 图片框2
    // Greys out the search row (what to search, the text and 查找).
    void setSearchEnabled(bool enabled);

signals:
    void searchRequested();
    void counterClicked(int n);
    void pictureDoubleClicked();

private:
    QComboBox* m_choice = nullptr;
    QLineEdit* m_text = nullptr;
    QPushButton* m_search = nullptr;
    ClickableLabel* m_captions[5] = {};
    QLabel* m_numbers[5] = {};
    QTreeWidget* m_ranking = nullptr;
    ClickableLabel* m_picture = nullptr;
};
