#pragma once

#include "common/Notice.h"
#include "common/Outcome.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

// Every message box of the program goes through here. It builds a real
// QMessageBox with the notice's icon, title and text. Tests switch it to
// scripted mode: boxes are built but not shown, recorded, and questions take
// the pre-set answers in order (No when none is left).
namespace Messages {

// Information, warning, error or plain box with an OK button.
void show(QWidget* parent, const Notice& notice);
// A Yes/No question; the icon is the notice's (a Question notice gets the
// question mark). True for Yes.
bool ask(QWidget* parent, const Notice& notice);
// The same question with its two buttons named for what they do ("重试" and
// "退出"): true for the first. Scripted like ask().
bool ask(QWidget* parent, const Notice& notice, const QString& yesText, const QString& noText);
// How an operation ended, as the window that ran it shows it: the reason
// (diagnostic) goes to the log, named after the window, then the notice, if
// any, is shown. The one way windows show an outcome.
void report(QWidget* parent, const std::optional<Notice>& notice, const QString& diagnostic);
template <typename T> void report(QWidget* parent, const Outcome<T>& outcome) {
    report(parent, outcome.notice(), outcome.diagnostic());
}
// Asks question; on Yes runs work and reports its failure. True once the work
// succeeded (a deletion confirmed and done).
bool askThenRun(QWidget* parent, const Notice& question, const std::function<Outcome<>()>& work);
// The box show() and ask() put up, built but not shown (for pictures and tests).
std::unique_ptr<QMessageBox> build(QWidget* parent, const Notice& notice, bool question);

// ---- test scripting
void setScripted(bool scripted);
bool isScripted();
void queueAnswers(const QList<bool>& yes);
// An answer made when its question comes: what the operator does while the
// box is up (puts a cable back, starts a server), then the button taken.
void queueAnswer(std::function<bool()> answer);
// Every box built since the last clear, in order; questions are recorded with
// the kind of their icon.
struct Shown {
    Notice notice;
    bool wasQuestion = false;
};
QList<Shown> shown();
QList<Notice> shownNotices();
void clear();

} // namespace Messages
