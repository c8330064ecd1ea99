#pragma once

#include "common/ui/FileDialogs.h"

#include <QString>

#include <functional>

class AppContext;
class QWidget;

// Moving in from the old program as the owner meets it: the file dialog, the
// conversion off the window's thread with its progress window, the preview
// of the figures, and only then the swap, with the current kbt.db kept in
// 备份/. Each step holds the database job gate.
class ImportFlows {
public:
    ImportFlows(AppContext& ctx, QWidget* parent, std::function<void(int)> quit);

    // 数据管理 → 导入旧数据: the owner only. True when kbt.db was replaced
    // (the database is open again), so what is shown must be read again.
    bool importOldData();
    // At start, kbt.db is the old program's Access file: offer converting it.
    // True when the converted shop is in place and open; otherwise the
    // program was ended.
    bool convertAtStart();
    // 导入图书表格 / 导入会员表格: books or members from a spreadsheet (CSV),
    // the owner only. True when rows were stored.
    bool importSpreadsheet(bool books);

private:
    enum class Ending { Replaced, Declined, Failed };
    Ending convertAndInstall(const QString& oldFile);
    // The file an import reads, from the dialog for purpose; empty when the
    // operator may not import (said) or the dialog was cancelled.
    QString chooseFile(FileDialogs::Purpose purpose);

    AppContext& m_ctx;
    QWidget* m_parent;
    std::function<void(int)> m_quit;
};
