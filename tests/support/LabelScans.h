#pragma once

// Reading printed labels back as a scanner would: the PDF's pages turned into
// 300 dpi pictures by pdftoppm and decoded by zbarimg, whole pages or the
// cells cut out of them.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace LabelScans {

inline constexpr double kDpi = 300;

// One picture per page, in page order; empty when pdftoppm failed.
inline QStringList renderPages(const QString& pdf) {
    const QDir dir = QFileInfo(pdf).absoluteDir();
    const QString base = QFileInfo(pdf).completeBaseName() + QStringLiteral("-page");
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-gray"),
                                              QStringLiteral("-png"), pdf, dir.filePath(base)});
    // No limit of its own: the test program's time limit bounds it.
    if (!render.waitForFinished(-1) || render.exitCode() != 0)
        return {};
    QStringList pages;
    for (const QString& name : dir.entryList({base + QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        pages.append(dir.filePath(name));
    return pages;
}

// What zbarimg reads in each picture (Code 128 only, data as it is).
inline QMap<QString, QStringList> decode(const QStringList& pictures) {
    QMap<QString, QStringList> out;
    for (const QString& p : pictures)
        out.insert(p, {});
    QProcess scan;
    scan.start(QStringLiteral("zbarimg"),
               QStringList{QStringLiteral("--xml"), QStringLiteral("-q"), QStringLiteral("--nodbus")} + pictures);
    if (!scan.waitForFinished(-1))
        return out;
    const QString xml = QString::fromUtf8(scan.readAllStandardOutput());
    static const QRegularExpression sourceRe(QStringLiteral("<source href='([^']*)'>(.*?)</source>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression symbolRe(
        QStringLiteral("<symbol type='([^']*)'[^>]*><data><!\\[CDATA\\[(.*?)\\]\\]></data>"),
        QRegularExpression::DotMatchesEverythingOption);
    auto sources = sourceRe.globalMatch(xml);
    while (sources.hasNext()) {
        const auto source = sources.next();
        auto symbols = symbolRe.globalMatch(source.captured(2));
        while (symbols.hasNext()) {
            const auto symbol = symbols.next();
            out[source.captured(1)].append(symbol.captured(1) == QStringLiteral("CODE-128")
                                               ? symbol.captured(2)
                                               : symbol.captured(1) + QLatin1Char(':') + symbol.captured(2));
        }
    }
    return out;
}

// The part of a page picture inside a rectangle in millimetres, written next to it.
inline QString cutOut(const QString& page, const QRectF& mm, const QString& name) {
    const double perMm = kDpi / 25.4;
    const QRect px(QPoint(qCeil(mm.left() * perMm), qCeil(mm.top() * perMm)),
                   QPoint(qFloor(mm.right() * perMm) - 1, qFloor(mm.bottom() * perMm) - 1));
    const QString file = QFileInfo(page).absoluteDir().filePath(name);
    QImage(page).copy(px).save(file);
    return file;
}

inline int pageCount(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(-1))
        return -1;
    static const QRegularExpression pagesRe(QStringLiteral("Pages:\\s+(\\d+)"));
    return pagesRe.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).toInt();
}

} // namespace LabelScans
