#include "common/Config.h"

#include "common/GbkCodec.h"

#include <SimpleIni.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QByteArray kUtf8Signature("\xEF\xBB\xBF");

std::optional<QByteArray> readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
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

// Loads the file into the INI object. Absent: an empty object. Nothing when
// the file exists but cannot be read.
std::optional<FileText> load(const QString& path, const Config::FileReader& reader, CSimpleIniA& ini) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileText{};
    const std::optional<QByteArray> bytes = reader(path);
    if (!bytes)
        return std::nullopt;
    FileText file = decodeFile(*bytes);
    const QByteArray utf8 = file.text.toUtf8();
    if (ini.LoadData(utf8.constData(), static_cast<size_t>(utf8.size())) < 0)
        return std::nullopt;
    return file;
}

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

Config::Config(QString path) : m_path(std::move(path)), m_reader(&readBytes) {}

QString Config::read(const QString& section, const QString& key, const QString& fallback) const {
    CSimpleIniA ini(true, false, false);
    if (!load(m_path, m_reader, ini))
        return fallback;
    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    const char* value = ini.GetValue(s.constData(), k.constData(), nullptr);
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

Status Config::write(const QString& section, const QString& key, const QString& value) {
    return write(QList<ConfigEntry>{{section, key, value}});
}

Status Config::write(const QList<ConfigEntry>& entries) {
    for (const ConfigEntry& e : entries) {
        if (const QString why = refusal(e.section, e.key, e.value); !why.isEmpty())
            return Status::failure(why);
    }
    CSimpleIniA ini(true, false, false);
    ini.SetSpaces(false); // key=value, as INI files are usually written
    const std::optional<FileText> file = load(m_path, m_reader, ini);
    if (!file)
        return Status::failure(QStringLiteral("cannot read %1; left as it is").arg(m_path));
    for (const ConfigEntry& e : entries) {
        const QString added = e.section + e.key + e.value;
        if (file->utf8 ? GbkCodec::holdsRawBytes(added) : !GbkCodec::encode(added))
            return Status::failure(
                QStringLiteral("%1/%2 cannot be written in the file's encoding").arg(e.section, e.key));
        const QByteArray s = e.section.toUtf8();
        const QByteArray k = e.key.toUtf8();
        const QByteArray v = e.value.toUtf8();
        if (ini.SetValue(s.constData(), k.constData(), v.constData()) < 0)
            return Status::failure(QStringLiteral("cannot set %1/%2").arg(e.section, e.key));
    }
    std::string text;
    if (ini.Save(text) < 0)
        return Status::failure(QStringLiteral("cannot format %1").arg(m_path));
    QByteArray bytes = file->signature;
    if (file->utf8) {
        bytes += QByteArray::fromStdString(text);
    } else {
        const auto gbk = GbkCodec::encode(QString::fromStdString(text));
        if (!gbk)
            return Status::failure(QStringLiteral("%1 cannot be written in GBK").arg(m_path));
        bytes += *gbk;
    }
    QSaveFile out(m_path);
    // The bytes sit in the file's buffer until the flush; a write that fails
    // there (a full disk) is not seen by commit(), which would then put an
    // empty or short file in the settings' place. Not committed, the
    // temporary file goes and the settings stay as they were.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush() || !out.commit())
        return Status::failure(QStringLiteral("cannot write %1").arg(m_path));
    return Status::success();
}
