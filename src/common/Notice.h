#pragma once

#include <QString>

// A message for the operator: its box kind, title and text, exactly as shown.
// Logic classes return these; windows show them through Messages.
enum class NoticeKind { Information, Warning, Error, Plain, Question };

struct Notice {
    NoticeKind kind = NoticeKind::Information;
    QString title;
    QString text;

    friend bool operator==(const Notice&, const Notice&) = default;
};

inline Notice info(const QString& title, const QString& text) { return {NoticeKind::Information, title, text}; }
inline Notice warning(const QString& title, const QString& text) { return {NoticeKind::Warning, title, text}; }
inline Notice error(const QString& title, const QString& text) { return {NoticeKind::Error, title, text}; }
inline Notice plain(const QString& title, const QString& text) { return {NoticeKind::Plain, title, text}; }
inline Notice question(const QString& title, const QString& text) { return {NoticeKind::Question, title, text}; }
