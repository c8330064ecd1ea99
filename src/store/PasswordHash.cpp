/*
 * Wraps libsodium's password-hash string API. Each returned hash text carries its own salt and
 * cost, so verify needs only that text and the password. Both functions start the library once
 * through ready() and fail when it cannot start: hash gives an empty string, verify gives false.
 */
#include "store/PasswordHash.h"

#include <sodium.h>

namespace {

bool ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

} // namespace

QString PasswordHash::hash(const QString& password) {
    if (!ready())
        return {};
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString& stored, const QString& password) {
    if (!ready() || stored.isEmpty())
        return false;
    const QByteArray h = stored.toLatin1();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}
