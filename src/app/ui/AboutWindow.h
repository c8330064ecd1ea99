#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutWindow;
}

// 关于: the program's name and version.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;

private:
    std::unique_ptr<Ui::AboutWindow> m_ui;
};
