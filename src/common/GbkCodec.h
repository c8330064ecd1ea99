#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// GBK text as written by the shop's files.
namespace GbkCodec {

// Bytes that are not GBK (a stray byte, a broken pair, NUL) are kept rather than
// replaced: each becomes the code point kRawByteBase + byte, which no GBK text
// yields, and encode() writes it back as that byte. A file that passes through
// decode and encode therefore comes back byte for byte.
inline constexpr char32_t kRawByteBase = 0x10FF00;

QString decode(const QByteArray& bytes);
// Nothing when a character has no GBK form (kept raw bytes excepted).
std::optional<QByteArray> encode(const QString& text);

// True when the text holds a kept raw byte.
bool holdsRawBytes(const QString& text);

} // namespace GbkCodec
