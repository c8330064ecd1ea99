#pragma once

#include "common/Notice.h"

#include <QString>

#include <optional>
#include <utility>

// How an operation ended: on success its value (none for Outcome<>), on
// failure nothing. Either way it may carry the notice the operator is shown
// (some endings tell nothing; the store's own work never tells the operator
// anything) and a diagnostic text for the log, never shown. [[nodiscard]]:
// an outcome dropped on the floor is a failure nobody hears of.
template <typename T = void> class [[nodiscard]] Outcome {
public:
    static Outcome success(T value, std::optional<Notice> notice = std::nullopt) {
        Outcome o;
        o.m_value = std::move(value);
        o.m_notice = std::move(notice);
        return o;
    }
    static Outcome failure(std::optional<Notice> notice, QString diagnostic = QString()) {
        Outcome o;
        o.m_notice = std::move(notice);
        o.m_diagnostic = std::move(diagnostic);
        return o;
    }
    // A failure that only the log hears of.
    static Outcome failure(QString diagnostic) { return failure(std::nullopt, std::move(diagnostic)); }
    // The same failure carried on by an operation of another value type.
    template <typename U> static Outcome failedAs(const Outcome<U>& other) {
        return failure(other.notice(), other.diagnostic());
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Of an outcome about to end (a call's result used at once), the value
    // itself: a loop over *f() then holds the rows, not a reference into a
    // destroyed outcome.
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    T& operator*() & { return *m_value; }
    T operator*() && { return std::move(*m_value); }
    const T* operator->() const { return &*m_value; }
    T* operator->() { return &*m_value; }
    const std::optional<Notice>& notice() const { return m_notice; }
    QString diagnostic() const { return m_diagnostic; }

private:
    Outcome() = default;
    std::optional<T> m_value;
    std::optional<Notice> m_notice;
    QString m_diagnostic;
};

template <> class [[nodiscard]] Outcome<void> {
public:
    static Outcome success(std::optional<Notice> notice = std::nullopt) { return Outcome(true, std::move(notice), {}); }
    static Outcome failure(std::optional<Notice> notice, QString diagnostic = QString()) {
        return Outcome(false, std::move(notice), std::move(diagnostic));
    }
    static Outcome failure(QString diagnostic) { return failure(std::nullopt, std::move(diagnostic)); }
    template <typename U> static Outcome failedAs(const Outcome<U>& other) {
        return failure(other.notice(), other.diagnostic());
    }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const std::optional<Notice>& notice() const { return m_notice; }
    QString diagnostic() const { return m_diagnostic; }

private:
    Outcome(bool ok, std::optional<Notice> notice, QString diagnostic)
        : m_ok(ok), m_notice(std::move(notice)), m_diagnostic(std::move(diagnostic)) {}
    bool m_ok = false;
    std::optional<Notice> m_notice;
    QString m_diagnostic;
};
