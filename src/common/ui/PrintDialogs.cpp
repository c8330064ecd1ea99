/*
 * Wraps Qt's print dialog and print preview so that, in scripted mode, neither window opens: each
 * call takes the next queued PDF file name and points the printer at it instead. All calls share
 * one function-local Script, which setScripted, queueFiles and clear change and the two counters
 * read. File names must be queued before the calls that use them, in call order, because dialogs
 * and previews draw from the same queue. An empty queue or an empty queued name acts as a
 * cancelled dialog.
 */
#include "common/ui/PrintDialogs.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

struct Script {
    bool scripted = false;
    QList<QString> files;
    int dialogs = 0;
    int previews = 0;
};

Script& script() {
    static Script s;
    return s;
}

// Taking from an empty queue yields an empty string, which both callers treat as a cancel.
QString nextFile() {
    return script().files.isEmpty() ? QString() : script().files.takeFirst();
}

} // namespace

bool PrintDialogs::choosePrinter(QWidget* parent, QPrinter& printer) {
    // Counted before the scripted check, so the count covers real and scripted calls alike.
    ++script().dialogs;
    if (script().scripted) {
        const QString file = nextFile();
        if (file.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    return dialog.exec() == QDialog::Accepted;
}

void PrintDialogs::preview(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
    ++script().previews;
    if (script().scripted) {
        const QString file = nextFile();
        if (file.isEmpty())
            return;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // Paints exactly once, where the real preview may repaint whenever it needs the pages.
        paint(printer);
        return;
    }
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    dialog.setObjectName(QStringLiteral("打印预览窗口"));
    // paint is captured by reference; it outlives every call of the lambda because exec() blocks
    // until the dialog, which lives in this scope, closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* p) { paint(*p); });
    dialog.resize(900, 700);
    dialog.exec();
}

void PrintDialogs::setScripted(bool scripted) {
    script().scripted = scripted;
}

void PrintDialogs::queueFiles(const QList<QString>& pdfFiles) {
    script().files.append(pdfFiles);
}

int PrintDialogs::dialogsShown() {
    return script().dialogs;
}

int PrintDialogs::previewsShown() {
    return script().previews;
}

// The scripted flag is left as it is; only the queue and both counters are reset.
void PrintDialogs::clear() {
    script().files.clear();
    script().dialogs = 0;
    script().previews = 0;
}
