#pragma once

#include "common/LabelPlan.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class Config;
class QPrinter;

namespace Ui {
class LabelPrintDialog;
}

// 标签打印窗口: book labels or member cards laid out as the settings say, with
// the first free label of a half-used sheet; a preview, Qt's print dialog, or
// a PDF file. The same window serves the book and the member windows and the
// main lists; they only say what to print.
class LabelPrintDialog : public QDialog {
    Q_OBJECT

public:
    // Modal; deletes itself when closed. Null, with the reason shown, when
    // nothing can be printed (no items, labels too small for the settings).
    static LabelPrintDialog* open(QWidget* parent, const Config& config, const QString& folder, Labels::Kind kind,
                                  const QList<Labels::Content>& items);
    ~LabelPrintDialog() override;

    // What a print would put on paper now.
    Labels::Job job() const;

private:
    LabelPrintDialog(QWidget* parent, const QString& folder, Labels::Job job);
    void describe();
    // The labels laid out as the boxes say now; none, with the reason shown, when they cannot be.
    std::optional<Labels::Plan> planOrSay();
    // Plans the labels (saying why not) and hands the plan, with a full-page
    // printer, to the preview or the print.
    void withPlan(const std::function<void(const Labels::Plan&, QPrinter&)>& use);
    void preview();
    void print();
    void savePdf();

    std::unique_ptr<Ui::LabelPrintDialog> m_ui;
    QString m_folder;
    Labels::Job m_job;
};
