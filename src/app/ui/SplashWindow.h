#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace Ui {
class SplashWindow;
}

// 启动窗口: the picture on screen while the program starts.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);
    ~SplashWindow() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Ui::SplashWindow> m_ui;
    QPixmap m_picture;
};
