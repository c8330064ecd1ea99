#pragma once

#include <QString>

// The pinyin key of a title or name: ASCII letters upper-cased, other ASCII as
// it is, a Chinese character the upper-cased first letter of its reading's
// initial consonant (zh, ch, sh give Z, C, S; y and w count as initials), and
// any character without an initial (a vowel-initial syllable, a symbol,
// anything without a reading) kept as it is. 三国志 gives SGZ, 安徒生 安TS.
namespace Pinyin {

QString initials(const QString& text);

// The initial consonant letter (lower case) of one character's first reading,
// or a null QChar when it has none.
QChar initialOf(char32_t codePoint);

} // namespace Pinyin
