/*
 * Checks that a resource exists before handing it to VisualStyle to draw, so a missing picture
 * gives a null pixmap, bitmap or icon. Toolbar, roll-up and row icons are looked up by index under
 * fixed resource folders.
 */
#include "common/ui/Pictures.h"

#include "common/ui/VisualStyle.h"

#include <QFile>
#include <QPainter>
#include <QWidget>

namespace {

bool present(const QString& resource) {
    // initResources is called before every existence check.
    VisualStyle::initResources();
    return QFile::exists(resource);
}

} // namespace

QPixmap Pictures::render(const QString& resource, const QSize& size, Qt::AspectRatioMode mode) {
    // An empty size gives a null pixmap without looking for the file at all.
    if (size.isEmpty() || !present(resource))
        return {};
    return VisualStyle::picture(resource, size, mode);
}

QBitmap Pictures::mask(const QString& resource, const QSize& size) {
    if (size.isEmpty() || !present(resource))
        return {};
    return VisualStyle::pictureMask(resource, size);
}

QIcon Pictures::icon(const QString& resource) {
    return present(resource) ? QIcon(resource) : QIcon();
}

QIcon Pictures::toolbarIcon(int index) {
    // Index 3 reads :/icons/toolbar/3.svg.
    return icon(QStringLiteral(":/icons/toolbar/%1.svg").arg(index));
}

QIcon Pictures::rollupIcon(int index) {
    return icon(QStringLiteral(":/icons/rollup/%1.svg").arg(index));
}

QIcon Pictures::rowIcon(int index) {
    return icon(QStringLiteral(":/icons/rows/%1.svg").arg(index));
}

void Pictures::paintBackdrop(QWidget* window, const QPixmap& picture) {
    QPainter painter(window);
    // Without a picture the window colour fills the whole rect; a picture is drawn at its own size
    // from the top-left corner.
    if (picture.isNull())
        painter.fillRect(window->rect(), window->palette().window());
    else
        painter.drawPixmap(0, 0, picture);
}
