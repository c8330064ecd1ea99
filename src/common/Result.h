#pragma once

#include <QString>

#include <optional>
#include <utility>

// Outcome of an operation that can fail: either a value or a failure text for
// diagnostics. Windows decide which message the operator sees.
class Status {
public:
    static Status success() { return Status(); }
    static Status failure(QString why) { return Status(std::move(why)); }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    QString error() const { return m_error.value_or(QString()); }

private:
    Status() = default;
    explicit Status(QString why) : m_error(std::move(why)) {}
    std::optional<QString> m_error;
};

template <typename T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {} // NOLINT(google-explicit-constructor)
    Result(Status failure) : m_failure(std::move(failure)) {} // NOLINT(google-explicit-constructor)

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    QString error() const { return m_failure.error(); }
    Status status() const { return ok() ? Status::success() : m_failure; }

private:
    std::optional<T> m_value;
    Status m_failure = Status::success();
};
