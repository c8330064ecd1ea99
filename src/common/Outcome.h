#pragma once

#include "common/Notice.h"

#include <QString>

#include <optional>
#include <utility>

// How an operation of the logic layer ended: on success its value, on failure
// nothing. Either way it may carry the notice the operator is shown (some
// endings tell nothing) and a diagnostic text for the log, never shown.
template <typename T = void>
class Outcome {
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

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    const std::optional<Notice>& notice() const { return m_notice; }
    QString diagnostic() const { return m_diagnostic; }

private:
    Outcome() = default;
    std::optional<T> m_value;
    std::optional<Notice> m_notice;
    QString m_diagnostic;
};

template <>
class Outcome<void> {
public:
    static Outcome success(std::optional<Notice> notice = std::nullopt) { return Outcome(true, std::move(notice), {}); }
    static Outcome failure(std::optional<Notice> notice, QString diagnostic = QString()) {
        return Outcome(false, std::move(notice), std::move(diagnostic));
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
