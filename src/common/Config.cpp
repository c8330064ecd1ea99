#include "common/Config.h"

#include "common/GbkCodec.h"

#include <SimpleIni.h>

#include <QFile>
#include <QSaveFile>

namespace {

// Loads the file into the INI object; false when it is absent or unreadable.
bool load(const QString& path, CSimpleIniA& ini) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray utf8 = GbkCodec::decode(file.readAll()).toUtf8();
    return ini.LoadData(utf8.constData(), static_cast<size_t>(utf8.size())) >= 0;
}

} // namespace

QString Config::read(const QString& section, const QString& key, const QString& fallback) const {
    CSimpleIniA ini(true, false, false);
    if (!load(m_path, ini))
        return fallback;
    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    const char* value = ini.GetValue(s.constData(), k.constData(), nullptr);
    return value ? QString::fromUtf8(value) : fallback;
}

double Config::readNumber(const QString& section, const QString& key, const QString& fallback) const {
    return Numbers::toNumber(read(section, key, fallback));
}

Status Config::write(const QString& section, const QString& key, const QString& value) {
    CSimpleIniA ini(true, false, false);
    ini.SetSpaces(false); // key=value, as INI files are usually written
    // A damaged file gives way to a fresh one rather than blocking every save.
    if (QFile::exists(m_path) && !load(m_path, ini))
        ini.Reset();
    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    const QByteArray v = value.toUtf8();
    if (ini.SetValue(s.constData(), k.constData(), v.constData()) < 0)
        return Status::failure(QStringLiteral("cannot set %1/%2").arg(section, key));
    std::string text;
    if (ini.Save(text) < 0)
        return Status::failure(QStringLiteral("cannot format %1").arg(m_path));
    const auto gbk = GbkCodec::encode(QString::fromStdString(text));
    if (!gbk)
        return Status::failure(QStringLiteral("text cannot be written in GBK: %1").arg(value));
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*gbk) != gbk->size() || !file.commit())
        return Status::failure(QStringLiteral("cannot write %1").arg(m_path));
    return Status::success();
}
