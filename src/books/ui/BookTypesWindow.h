#pragma once

#include "books/BookTypes.h"

#include <QWidget>

#include <memory>

class AppContext;
class QTreeWidgetItem;

namespace Ui {
class BookTypesWindow;
}

// 图书类型管理窗口: adds, changes and deletes book types; the list is read back
// after every button.
class BookTypesWindow : public QWidget {
    Q_OBJECT

public:
    // Modal; the window deletes itself when closed.
    static BookTypesWindow* open(AppContext& ctx, QWidget* parent);
    ~BookTypesWindow() override;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    BookTypesWindow(AppContext& ctx, QWidget* parent);
    void setUpControls(const QString& operatorName);
    void fillList();
    void showCurrent(QTreeWidgetItem* item);
    void addType();
    void changeType();
    void deleteType();

    BookTypes m_types;
    std::unique_ptr<Ui::BookTypesWindow> m_ui;
};
