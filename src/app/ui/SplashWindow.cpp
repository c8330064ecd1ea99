/*
 * Shows a frameless splash window laid out by its Designer form. The constructor renders
 * splash.svg once at the form's size and centres the window on the primary screen when one exists.
 * Each paint event draws that stored picture as the backdrop.
 */
#include "app/ui/SplashWindow.h"

#include "common/ui/Pictures.h"

#include "ui_SplashWindow.h"

#include <QGuiApplication>
#include <QScreen>

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_ui(std::make_unique<Ui::SplashWindow>()) {
    m_ui->setupUi(this);
    m_picture = Pictures::render(QStringLiteral(":/images/splash.svg"), size());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

SplashWindow::~SplashWindow() = default;

void SplashWindow::paintEvent(QPaintEvent*) {
    Pictures::paintBackdrop(this, m_picture);
}
