#pragma once

#include "app/SpreadsheetImport.h"

#include <QDialog>

#include <memory>

namespace Ui {
class SpreadsheetImportWindow;
}
class AppContext;

// 导入表格: the spreadsheet's columns matched to the book or member fields
// (a combo box per field, the last choice remembered), the first rows as they
// would be stored and every row's problem; 导入 stores them all, or all but
// the rows with problems when 跳过有问题的行 is ticked. Accepted once stored.
class SpreadsheetImportWindow : public QDialog {
    Q_OBJECT
public:
    SpreadsheetImportWindow(AppContext& ctx, SpreadsheetImport::Kind kind, CsvText::Table table,
                            QWidget* parent = nullptr);
    ~SpreadsheetImportWindow() override;

    static constexpr int kPreviewRows = 20;

    // What the last 导入 stored, and the problems of the rows it left out.
    SpreadsheetImport::Stored stored() const { return m_stored; }
    QList<SpreadsheetImport::Problem> skippedProblems() const { return m_skipped; }

private:
    SpreadsheetImport::Mapping mapping() const;
    void refresh();
    void store();

    std::unique_ptr<Ui::SpreadsheetImportWindow> m_ui;
    AppContext& m_ctx;
    SpreadsheetImport m_import;
    CsvText::Table m_table;
    SpreadsheetImport::Stored m_stored;
    QList<SpreadsheetImport::Problem> m_skipped;
};
