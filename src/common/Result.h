#pragma once

#include <QString>

#include <optional>
#include <utility>

// The store's own diagnostics: success, or a failure text for the log. What the
// operator is told travels in an Outcome (common/Outcome.h).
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
