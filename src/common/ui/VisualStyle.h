#pragma once

#include <QBitmap>
#include <QPixmap>
#include <QSize>
#include <QString>

// The program's four looks and its drawn pictures.
//
// The look is chosen once at start from 系统/界面: 0 no style (plain Fusion), 1 blue, 2 green, 3 silver;
// any other number is treated as 0. Everything acts on qApp, so it may run before any window exists.
namespace VisualStyle {

enum Style { NoStyle = 0, Blue = 1, Green = 2, Silver = 3 };

// Sets Fusion, the style's palette and its application style sheet. Also registers the pictures and
// sounds (see initResources), so windows can load ":/..." right after it.
void apply(int style);

// The style's name as the settings window lists it ("无 风 格", "蓝色风格", "绿色风格", "银色风格").
QString name(int style);

// Registers resources.qrc. It is compiled into the static shop_ui library, where the linker would drop it
// unless something refers to it: call this once before loading ":/..." (apply() already does). Cheap and
// safe to call again.
void initResources();

// Renders an SVG picture sharply at the given logical size (honouring the screen's pixel ratio).
// IgnoreAspectRatio stretches, KeepAspectRatio fits inside (the rest stays transparent, unless the picture
// draws beyond its frame as the cover's paper does), KeepAspectRatioByExpanding fills the whole size and
// crops the overflow evenly on both sides (use it for the cover picture).
QPixmap picture(const QString& path, const QSize& size, Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

// A window outline from a picture's alpha: opaque pixels (alpha >= 128) are inside.
// For the login window: setMask(VisualStyle::pictureMask(":/images/login_mask.svg", QSize(299, 153))).
QBitmap pictureMask(const QString& path, const QSize& size);

} // namespace VisualStyle
