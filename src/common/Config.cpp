#include "common/Config.h"

#include "common/GbkCodec.h"
#include "common/PrivateFiles.h"

#include <SimpleIni.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kUtf8Signature("\xEF\xBB\xBF");

// Opened without waiting (a FIFO in the file's place would block the open),
// and read only as a regular file of at most the cap: a link to /dev/zero or
// a huge file must neither hang the start nor fill the memory.
std::optional<QByteArray> readBytes(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= Config::kSizeCap) {
        QByteArray data;
        char chunk[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    bytes = std::move(data);
                break;
            }
            data.append(chunk, n);
            if (data.size() > Config::kSizeCap) // grew while read
                break;
        }
    }
    ::close(fd);
    return bytes;
}

// The file's text and how to write it back the same way.
struct FileText {
    QString text;
    bool utf8 = false;
    QByteArray signature; // written again in front, as found
};

FileText decodeFile(QByteArray bytes) {
    FileText out;
    // The signature's bytes would otherwise decode as GBK and swallow the "[" of the first section.
    if (bytes.startsWith(kUtf8Signature)) {
        out.signature = kUtf8Signature;
        bytes.remove(0, kUtf8Signature.size());
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(bytes);
        if (!utf8.hasError() && !bytes.contains('\0')) {
            out.text = std::move(text);
            out.utf8 = true;
            return out;
        }
    }
    out.text = GbkCodec::decode(bytes);
    return out;
}

enum class Found { Absent, Unreadable, File };

// What stands at the path, links followed. A dangling link is no file to
// read, but not an absent one either: a write would replace the link.
Found examine(const QString& path, struct stat& st) {
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) != 0) {
        struct stat link {};
        return errno == ENOENT && ::lstat(name.constData(), &link) != 0 ? Found::Absent : Found::Unreadable;
    }
    return S_ISREG(st.st_mode) && st.st_size <= Config::kSizeCap ? Found::File : Found::Unreadable;
}

// Loads the bytes into the INI object. Nothing when they do not parse.
std::optional<FileText> parse(const QByteArray& bytes, CSimpleIniA& ini) {
    FileText file = decodeFile(bytes);
    const QByteArray utf8 = file.text.toUtf8();
    if (ini.LoadData(utf8.constData(), static_cast<size_t>(utf8.size())) < 0)
        return std::nullopt;
    return file;
}

// Loads the file into the INI object. Absent: an empty object. Nothing when
// the file exists but cannot be read.
std::optional<FileText> load(const QString& path, const Config::FileReader& reader, CSimpleIniA& ini) {
    struct stat st {};
    switch (examine(path, st)) {
    case Found::Absent:
        return FileText{};
    case Found::Unreadable:
        return std::nullopt;
    case Found::File:
        break;
    }
    const std::optional<QByteArray> bytes = reader(path);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes, ini);
}

// Every write of this process; a read after one never trusts the file's
// times alone (they tick coarsely, and a replaced file's inode comes back).
std::atomic<quint64> g_writes{0};

bool holdsLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

// Why a section, key or value cannot be written without changing the file's
// structure; empty when it can.
QString refusal(const QString& section, const QString& key, const QString& value) {
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty())
        return QStringLiteral("empty section or key");
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value))
        return QStringLiteral("line break in %1/%2").arg(section, key);
    if (section.contains(QLatin1Char(']')) || GbkCodec::holdsRawBytes(section))
        return QStringLiteral("section name cannot be written: %1").arg(section);
    if (key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('[')) || key.startsWith(QLatin1Char(';')) ||
        key.startsWith(QLatin1Char('#')))
        return QStringLiteral("key name cannot be written: %1").arg(key);
    return {};
}

} // namespace

struct Config::Snapshot {
    FileIdentity identity;
    std::unique_ptr<CSimpleIniA> ini;
};

Config::Config(QString path) : m_path(std::move(path)), m_reader(&readBytes) {}

Config::~Config() = default;

void Config::setFileReader(FileReader reader) {
    const std::lock_guard lock(m_cacheMutex);
    m_reader = std::move(reader);
    m_cache.reset();
}

std::shared_ptr<const Config::Snapshot> Config::snapshot() const {
    struct stat st {};
    const Found found = examine(m_path, st);
    if (found != Found::File)
        return nullptr; // absent or unreadable: every reader's default, nothing to keep
    const FileIdentity identity{static_cast<quint64>(st.st_dev),
                                static_cast<quint64>(st.st_ino),
                                static_cast<qint64>(st.st_size),
                                static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                                static_cast<qint64>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
                                g_writes.load()};
    const std::lock_guard lock(m_cacheMutex);
    if (m_cache && m_cache->identity == identity)
        return m_cache;
    const std::optional<QByteArray> bytes = m_reader(m_path);
    if (!bytes)
        return nullptr;
    auto fresh = std::make_shared<Snapshot>();
    fresh->identity = identity;
    fresh->ini = std::make_unique<CSimpleIniA>(true, false, false);
    if (!parse(*bytes, *fresh->ini))
        return nullptr;
    m_cache = fresh;
    return fresh;
}

QString Config::read(const QString& section, const QString& key, const QString& fallback) const {
    const std::shared_ptr<const Snapshot> file = snapshot();
    if (!file)
        return fallback;
    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    const char* value = file->ini->GetValue(s.constData(), k.constData(), nullptr);
    return value ? QString::fromUtf8(value) : fallback;
}

double Config::readNumber(const QString& section, const QString& key, const QString& fallback) const {
    return Numbers::toNumber(read(section, key, fallback));
}

int Config::readWhole(const QString& section, const QString& key, const QString& fallback) const {
    const double number = readNumber(section, key, fallback);
    if (std::isnan(number))
        return 0;
    // Clamped before the conversion, which is undefined for what an int cannot hold.
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(number, lowest, highest)));
}

Outcome<> Config::write(const QString& section, const QString& key, const QString& value) {
    return write(QList<ConfigEntry>{{section, key, value}});
}

Outcome<> Config::write(const QList<ConfigEntry>& entries) {
    for (const ConfigEntry& e : entries) {
        if (const QString why = refusal(e.section, e.key, e.value); !why.isEmpty())
            return Outcome<>::failure(why);
    }
    CSimpleIniA ini(true, false, false);
    ini.SetSpaces(false); // key=value, as INI files are usually written
    const std::optional<FileText> file = load(m_path, m_reader, ini);
    if (!file)
        return Outcome<>::failure(QStringLiteral("cannot read %1; left as it is").arg(m_path));
    for (const ConfigEntry& e : entries) {
        const QString added = e.section + e.key + e.value;
        if (file->utf8 ? GbkCodec::holdsRawBytes(added) : !GbkCodec::encode(added))
            return Outcome<>::failure(
                QStringLiteral("%1/%2 cannot be written in the file's encoding").arg(e.section, e.key));
        const QByteArray s = e.section.toUtf8();
        const QByteArray k = e.key.toUtf8();
        const QByteArray v = e.value.toUtf8();
        if (ini.SetValue(s.constData(), k.constData(), v.constData()) < 0)
            return Outcome<>::failure(QStringLiteral("cannot set %1/%2").arg(e.section, e.key));
    }
    std::string text;
    if (ini.Save(text) < 0)
        return Outcome<>::failure(QStringLiteral("cannot format %1").arg(m_path));
    QByteArray bytes = file->signature;
    if (file->utf8) {
        bytes += QByteArray::fromStdString(text);
    } else {
        const auto gbk = GbkCodec::encode(QString::fromStdString(text));
        if (!gbk)
            return Outcome<>::failure(QStringLiteral("%1 cannot be written in GBK").arg(m_path));
        bytes += *gbk;
    }
    QSaveFile out(m_path);
    // The bytes sit in the file's buffer until the flush; a write that fails
    // there (a full disk) is not seen by commit(), which would then put an
    // empty or short file in the settings' place. Not committed, the
    // temporary file goes and the settings stay as they were.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush() || !out.commit())
        return Outcome<>::failure(QStringLiteral("cannot write %1").arg(m_path));
    ++g_writes;
    // QSaveFile keeps the mode of the file it replaces, or gives the umask's to a new one.
    PrivateFiles::restrictFile(m_path);
    return Outcome<>::success();
}
