#include "app/ui/AboutWindow.h"

#include "ui_AboutWindow.h"

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::AboutWindow>()) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_ui->setupUi(this);
    // The name grows with the user's font rather than to a fixed size.
    QFont big = m_ui->标签1->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_ui->标签1->setFont(big);
    connect(m_ui->确定按钮, &QPushButton::clicked, this, &QDialog::accept);
}

AboutWindow::~AboutWindow() = default;
