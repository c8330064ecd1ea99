#pragma once

#include <QBitmap>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

// The program's pictures, drawn at the size a window needs. A missing
// picture gives a null pixmap (or an empty icon) and the window goes without.
namespace Pictures {

QPixmap render(const QString& resource, const QSize& size, Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);
// A window outline from the picture's opaque parts; null when missing.
QBitmap mask(const QString& resource, const QSize& size);
QIcon icon(const QString& resource);
// Toolbar, roll-up and list-row icons by their index in the picture lists.
QIcon toolbarIcon(int index);
QIcon rollupIcon(int index);
QIcon rowIcon(int index);

// Fills a backdrop window (splash, login) with its picture, or with the window
// colour when the picture is missing; for the window's paintEvent.
void paintBackdrop(QWidget* window, const QPixmap& picture);

} // namespace Pictures
