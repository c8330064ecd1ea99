#pragma once

#include "settings/SettingsEditor.h"

#include <QDialog>

#include <memory>

class AppContext;

namespace Ui {
class SettingsWindow;
}

// 设置窗口: shows every setting as the file holds it and saves them all with
// "确 定"; "取 消" and Escape leave the file alone.
class SettingsWindow : public QDialog {
    Q_OBJECT

public:
    // Only the owner gets the window: anyone else is told so and gets none.
    // Modal; the window deletes itself when closed.
    static SettingsWindow* open(AppContext& ctx, QWidget* parent);

    SettingsWindow(AppContext& ctx, QWidget* parent, const SettingsValues& values);
    ~SettingsWindow() override;

    // What the controls hold now.
    SettingsValues values() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const SettingsValues& values);
    // The label tab.
    void fillLabels(const Labels::SheetSettings& labels);
    Labels::SheetSettings labelValues() const;
    void choosePreset(int index);
    void showPreset();
    void showPaper();
    void save();
    void watchTips();
    // The database tab, built here: the form keeps the three tabs of old.
    void buildDatabasePage();
    void fillDatabase(const DatabaseSettings& database);
    DatabaseSettings databaseValues() const;
    void showEngine();
    void testConnection();

    std::unique_ptr<Ui::SettingsWindow> m_ui;
    SettingsEditor m_editor;
    Labels::SheetSettings m_labelsAsLoaded;
    DatabaseSettings m_databaseAsLoaded;
};
