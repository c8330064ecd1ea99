#pragma once

#include "common/ConfigKeys.h"
#include "common/Numbers.h"
#include "common/Result.h"

#include <QString>

// The shop's settings file (配置.ini): INI text, GBK on disk. Nothing is cached:
// every read opens the file afresh, so a saved change applies at the next read.
class Config {
public:
    explicit Config(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }

    // The caller's default when the file, the section or the key is absent,
    // or when the file cannot be read.
    QString read(const QString& section, const QString& key, const QString& fallback = QString()) const;
    // A number by the general text-to-number conversion (see toNumber).
    double readNumber(const QString& section, const QString& key, const QString& fallback) const;
    QString read(const ConfigKey& key, const QString& fallback = QString()) const {
        return read(key.sectionName(), key.keyName(), fallback);
    }
    double readNumber(const ConfigKey& key, const QString& fallback) const {
        return readNumber(key.sectionName(), key.keyName(), fallback);
    }

    // Creates the file, the section or the key as needed; the file is replaced
    // through a temporary file and a rename, so it is never left half written.
    // Fails, writing nothing, when a text cannot be written in GBK.
    Status write(const QString& section, const QString& key, const QString& value);
    Status write(const ConfigKey& key, const QString& value) {
        return write(key.sectionName(), key.keyName(), value);
    }

private:
    QString m_path;
};
