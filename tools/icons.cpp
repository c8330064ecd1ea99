// Writes the program's icon as PNG files in the freedesktop icon theme layout:
// <folder>/<size>x<size>/apps/bookshop.png, plus scalable/apps/bookshop.svg.
#include "common/ui/VisualStyle.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    // Called before the icon is loaded from :/icons/app.svg.
    VisualStyle::initResources();
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: bookshop-icons <icon theme folder, e.g. ~/.local/share/icons/hicolor>\n";
        return 2;
    }
    const QDir theme(args.at(1));
    QSvgRenderer svg(QStringLiteral(":/icons/app.svg"));
    if (!svg.isValid()) {
        err << "the program's icon is missing\n";
        return 1;
    }
    // Each size is rendered afresh from the SVG. The first size that fails stops the run and
    // leaves the sizes already written in place.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        if (!theme.mkpath(folder)) {
            err << "cannot create " << theme.filePath(folder) << "\n";
            return 1;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // Starts transparent, so the icon gets no background wherever the SVG draws nothing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        if (!image.save(theme.filePath(folder + QStringLiteral("/bookshop.png")))) {
            err << "cannot write the " << size << " pixel icon\n";
            return 1;
        }
    }
    theme.mkpath(QStringLiteral("scalable/apps"));
    const QString scalable = theme.filePath(QStringLiteral("scalable/apps/bookshop.svg"));
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(scalable);
    if (!QFile::copy(QStringLiteral(":/icons/app.svg"), scalable)) {
        err << "cannot write " << scalable << "\n";
        return 1;
    }
    // The copied file is set to read-write for its owner and read-only for group and others.
    QFile::setPermissions(scalable, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return 0;
}
