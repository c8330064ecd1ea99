#pragma once

#include "books/BookTypes.h"

#include <QWidget>

class AppContext;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

// 图书类型管理窗口: adds, changes and deletes book types; the list is read back
// after every button.
class BookTypesWindow : public QWidget {
    Q_OBJECT

public:
    // Modal; the window deletes itself when closed.
    static BookTypesWindow* open(AppContext& ctx, QWidget* parent);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    BookTypesWindow(AppContext& ctx, QWidget* parent);
    void buildControls(const QString& operatorName);
    void fillList();
    void showCurrent(QTreeWidgetItem* item);
    void addType();
    void changeType();
    void deleteType();

    BookTypes m_types;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_name = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_quit = nullptr;
    QStatusBar* m_statusBar = nullptr;
};
