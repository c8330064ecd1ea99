#pragma once

#include <QList>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

// Qt's print dialog and print preview, behind a seam: tests never reach a
// real printer. Scripted, the dialog takes the next pre-set PDF file name as
// the printer (an empty name stands for a cancelled dialog), and the preview
// paints once into the next pre-set file without showing anything.
namespace PrintDialogs {

// True when the operator chose a printer and pressed print.
bool choosePrinter(QWidget* parent, QPrinter& printer);
// The preview window; paint is called whenever it needs the pages.
void preview(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint);

void setScripted(bool scripted);
void queueFiles(const QList<QString>& pdfFiles);
// How many print dialogs and previews were asked for since the last clear.
int dialogsShown();
int previewsShown();
void clear();

} // namespace PrintDialogs
