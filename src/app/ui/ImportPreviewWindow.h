#pragma once

#include "store/OldShopImport.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ImportPreviewWindow;
}

// 导入旧数据: what was found in the old file and what the new one holds, and
// every row worth a look, before anything of the shop is replaced. Accepted
// by 导入, rejected by 取消 or Escape.
class ImportPreviewWindow : public QDialog {
    Q_OBJECT
public:
    ImportPreviewWindow(const OldShopImport::Result& result, QWidget* parent = nullptr);
    ~ImportPreviewWindow() override;

    // The problems listed on screen; the report holds them all.
    static constexpr int kShownProblems = 2000;

private:
    std::unique_ptr<Ui::ImportPreviewWindow> m_ui;
};
