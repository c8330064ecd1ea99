#include "app/ui/AboutWindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("关于"));
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Qt's size is the client area: 142 pixels high.
    setFixedSize(308, 142);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("分组框1"));
    frame->setGeometry(12, 8, 284, 82);
    auto* name = new QLabel(QStringLiteral("墨禾书店管理系统 V1.0"), frame);
    name->setObjectName(QStringLiteral("标签1"));
    name->setAlignment(Qt::AlignCenter);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    name->setFont(big);
    name->setGeometry(8, 16, 268, 54);

    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("确定按钮"));
    ok->setDefault(true);
    ok->setGeometry(114, 102, 80, 28);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
