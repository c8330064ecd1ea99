#pragma once

#include "common/ConfigKeys.h"
#include "common/Numbers.h"
#include "common/Outcome.h"

#include <QByteArray>
#include <QString>

#include <QList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// One value to write: section, key, text.
struct ConfigEntry {
    QString section;
    QString key;
    QString value;
};

// The shop's settings file (配置.ini): INI text, GBK on disk. Every read sees
// the file as it is now, so a saved change applies at the next read; the file
// is read and parsed again only when it changed (its inode, size, times, or a
// write by this process), not once per setting.
//
// Only a regular file of at most kSizeCap bytes is read. Anything else in its
// place (a FIFO, a link to a device, a huge file) reads as unreadable: every
// reader gets its default and a write is refused, leaving it as it is.
//
// Bytes that are not GBK are kept as they are (see GbkCodec), so one stray byte
// never blocks a save and never gets lost by one. A file that starts with a
// UTF-8 signature is read as UTF-8 when it is, and stays UTF-8 when written.
class Config {
public:
    // The file's bytes, or nothing when it exists but cannot be read.
    using FileReader = std::function<std::optional<QByteArray>(const QString& path)>;

    static constexpr qint64 kSizeCap = qint64{1024} * 1024;

    explicit Config(QString path);
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    QString path() const { return m_path; }
    // Tests stand in for a file the process may not read (they run as root).
    void setFileReader(FileReader reader);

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
    // The number cut toward zero to a whole one, held within an int: a value
    // written by hand with 20 digits gives the nearest int, never an overflow.
    int readWhole(const QString& section, const QString& key, const QString& fallback) const;
    int readWhole(const ConfigKey& key, const QString& fallback) const {
        return readWhole(key.sectionName(), key.keyName(), fallback);
    }

    // Creates the file, the section or the key as needed; the file is replaced
    // through a temporary file and a rename, so it is never left half written.
    // Fails, writing nothing, when a text cannot be written in the file's
    // encoding, when a text would break the line structure (a line break in any
    // of them, "=" in the key, "]" in the section), or when the file exists but
    // cannot be read: every other setting would be lost.
    Outcome<> write(const QString& section, const QString& key, const QString& value);
    Outcome<> write(const ConfigKey& key, const QString& value) {
        return write(key.sectionName(), key.keyName(), value);
    }
    // Several values in one replacement of the file, under the same rules:
    // all of them are saved or none.
    Outcome<> write(const QList<ConfigEntry>& entries);

private:
    // Which version of the file a parsed copy is of.
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modified = 0;
        qint64 changed = 0;
        quint64 writes = 0;
        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };
    struct Snapshot;
    // The file as it is now, parsed; null when absent or unreadable.
    std::shared_ptr<const Snapshot> snapshot() const;

    QString m_path;
    FileReader m_reader;
    // Readers run on the window's thread and on background jobs.
    mutable std::mutex m_cacheMutex;
    mutable std::shared_ptr<const Snapshot> m_cache;
};
