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
    return toNumber(read(section, key, fallback));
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

double toNumber(const QString& text) {
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const int start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].unicode() < 128 && text[i].isDigit()) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    int end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        int j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        const int expStart = j;
        while (j < n && text[j].unicode() < 128 && text[j].isDigit())
            ++j;
        if (j > expStart)
            end = j;
    }
    bool ok = false;
    const double value = text.mid(start, end - start).toDouble(&ok);
    return ok ? value : 0.0;
}
