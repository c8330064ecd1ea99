#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// GBK text as written by the shop's files.
namespace GbkCodec {

// Invalid bytes become U+FFFD.
QString decode(const QByteArray& bytes);
// Nothing when a character has no GBK form.
std::optional<QByteArray> encode(const QString& text);

} // namespace GbkCodec
