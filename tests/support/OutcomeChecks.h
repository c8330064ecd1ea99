#pragma once

// QVERIFY_OUTCOME(expr): expr is an Outcome that must have succeeded. When it
// did not, the test fails with what the logic layer said (the notice the
// operator would see and the diagnostic for the log) instead of QVERIFY's bare
// "returned FALSE".

#include "common/Outcome.h"

#include <QString>
#include <QTest>

namespace OutcomeChecks {

inline QString kindName(NoticeKind kind) {
    switch (kind) {
    case NoticeKind::Information:
        return QStringLiteral("information");
    case NoticeKind::Warning:
        return QStringLiteral("warning");
    case NoticeKind::Error:
        return QStringLiteral("error");
    case NoticeKind::Plain:
        return QStringLiteral("plain");
    case NoticeKind::Question:
        return QStringLiteral("question");
    }
    return QString();
}

inline QString describe(const std::optional<Notice>& notice, const QString& diagnostic) {
    // A failure only the log hears of (the store's own) reads as its error.
    if (!notice && !diagnostic.isEmpty())
        return QStringLiteral("error: %1").arg(diagnostic);
    const QString told =
        notice ? QStringLiteral("%1 \"%2\" \"%3\"").arg(kindName(notice->kind), notice->title, notice->text)
               : QStringLiteral("none");
    return QStringLiteral("notice: %1; diagnostic: %2")
        .arg(told, diagnostic.isEmpty() ? QStringLiteral("none") : diagnostic);
}

template <typename T> QString describe(const Outcome<T>& outcome) {
    return describe(outcome.notice(), outcome.diagnostic());
}

} // namespace OutcomeChecks

#define QVERIFY_OUTCOME(expr)                                                                                          \
    do {                                                                                                               \
        const auto& qverifyOutcome_ = (expr);                                                                          \
        if (!static_cast<bool>(qverifyOutcome_)) {                                                                     \
            QTest::qFail(QStringLiteral("'%1' failed: %2")                                                             \
                             .arg(QString::fromUtf8(#expr), OutcomeChecks::describe(qverifyOutcome_))                  \
                             .toUtf8()                                                                                 \
                             .constData(),                                                                             \
                         __FILE__, __LINE__);                                                                          \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)
