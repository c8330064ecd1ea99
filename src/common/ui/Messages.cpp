/*
 * Builds every message box from a Notice and either runs it modally or, in scripted mode, records
 * it and answers from a queue. One function-local Script holds the mode, the queued answers and
 * the record; every call shares it, and it lasts until clear(). A single table maps icons to
 * notice kinds both ways, so a recorded box carries the kind its icon really shows.
 */
#include "common/ui/Messages.h"

#include "common/Log.h"

#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <utility>

namespace {

// While scripted is set, exec() is never called; answers are used front first, and shown keeps
// growing until cleared.
struct Script {
    bool scripted = false;
    QList<std::function<bool()>> answers;
    QList<Messages::Shown> shown;
};

// A function-local static, built on first use and shared by every caller.
Script& script() {
    static Script s;
    return s;
}

// Each notice kind with the icon its box carries; a plain notice has none.
constexpr std::array<std::pair<NoticeKind, QMessageBox::Icon>, 5> kIcons{{
    {NoticeKind::Information, QMessageBox::Information},
    {NoticeKind::Warning, QMessageBox::Warning},
    {NoticeKind::Error, QMessageBox::Critical},
    {NoticeKind::Question, QMessageBox::Question},
    {NoticeKind::Plain, QMessageBox::NoIcon},
}};

// A kind missing from the table gets no icon.
QMessageBox::Icon iconOf(NoticeKind kind) {
    for (const auto& [k, icon] : kIcons)
        if (k == kind)
            return icon;
    return QMessageBox::NoIcon;
}

// An icon missing from the table, like NoIcon, reads back as Plain.
NoticeKind kindOf(QMessageBox::Icon icon) {
    for (const auto& [kind, i] : kIcons)
        if (i == icon)
            return kind;
    return NoticeKind::Plain;
}

// Records what the built box really carries, not what was asked for.
void record(const QMessageBox& box, bool question) {
    script().shown.append({Notice{kindOf(box.icon()), box.windowTitle(), box.text()}, question});
}

// No when none is left.
bool nextAnswer() {
    if (script().answers.isEmpty())
        return false;
    // The answer is taken off the queue before it runs, so an answer that asks a question of its
    // own gets the next one.
    const std::function<bool()> answer = script().answers.takeFirst();
    return answer();
}

} // namespace

std::unique_ptr<QMessageBox> Messages::build(QWidget* parent, const Notice& notice, bool question) {
    auto box = std::make_unique<QMessageBox>(iconOf(notice.kind), notice.title, notice.text,
                                             question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    if (question)
        box->setDefaultButton(QMessageBox::Yes);
    return box;
}

void Messages::show(QWidget* parent, const Notice& notice) {
    const auto box = build(parent, notice, false);
    if (script().scripted) {
        record(*box, false);
        return;
    }
    box->exec();
}

bool Messages::ask(QWidget* parent, const Notice& notice) {
    const auto box = build(parent, notice, true);
    if (script().scripted) {
        record(*box, true);
        return nextAnswer();
    }
    return box->exec() == QMessageBox::Yes;
}

bool Messages::ask(QWidget* parent, const Notice& notice, const QString& yesText, const QString& noText) {
    const auto box = build(parent, notice, true);
    // Only the button texts change; the result is still compared against Yes.
    box->button(QMessageBox::Yes)->setText(yesText);
    box->button(QMessageBox::No)->setText(noText);
    if (script().scripted) {
        record(*box, true);
        return nextAnswer();
    }
    return box->exec() == QMessageBox::Yes;
}

bool Messages::askThenRun(QWidget* parent, const Notice& question, const std::function<Outcome<>()>& work) {
    if (!ask(parent, question))
        return false;
    // The work runs only after a Yes; a No returns false without running it.
    const Outcome<> out = work();
    if (!out)
        report(parent, out);
    return bool(out);
}

void Messages::report(QWidget* parent, const std::optional<Notice>& notice, const QString& diagnostic) {
    // Nothing is logged when the diagnostic is empty, but the notice is still shown.
    if (!diagnostic.isEmpty()) {
        // Whoever reads the log later needs the window and what the clerk was told.
        QString where;
        if (const QWidget* window = parent ? parent->window() : nullptr)
            where = window->objectName().isEmpty() ? window->windowTitle() : window->objectName();
        Log::write(where.isEmpty() ? QStringLiteral("-") : where,
                   notice ? QStringLiteral("%1 (shown: %2)").arg(diagnostic, notice->text) : diagnostic);
    }
    if (notice)
        show(parent, *notice);
}

void Messages::setScripted(bool scripted) {
    script().scripted = scripted;
}

bool Messages::isScripted() {
    return script().scripted;
}

void Messages::queueAnswers(const QList<bool>& yes) {
    // Each bool becomes a fixed answer, added after the answers already queued.
    for (const bool answer : yes)
        script().answers.append([answer] { return answer; });
}

void Messages::queueAnswer(std::function<bool()> answer) {
    script().answers.append(std::move(answer));
}

QList<Messages::Shown> Messages::shown() {
    return script().shown;
}

QList<Notice> Messages::shownNotices() {
    QList<Notice> out;
    for (const Shown& s : script().shown)
        out.append(s.notice);
    return out;
}

// Empties the record and the pending answers but leaves the scripted mode as it is.
void Messages::clear() {
    script().shown.clear();
    script().answers.clear();
}
