#pragma once

#include <QString>

// Operator passwords are kept as salted slow hashes. The comparison keeps its
// meaning: exact and case-sensitive, and an empty password is a password.
namespace PasswordHash {

// Empty on failure (out of memory).
QString hash(const QString& password);
bool verify(const QString& stored, const QString& password);

} // namespace PasswordHash
