/*
 * Sets up the application's look and draws its SVG pictures. apply installs Fusion, then, for a
 * known style number, a palette from paletteFor and a style sheet from sheetFor, both built from
 * the same Scheme of colour strings. An unknown number resets to the style's standard palette and
 * removes any style sheet. initResources registers the compiled-in resources once, and apply calls
 * it first. picture and pictureMask render an SVG file either into a pixmap sized for the screen's
 * pixel ratio or into a one-bit outline.
 */
#include "common/ui/VisualStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QSvgRenderer>

#include <utility>

// Outside the namespace: Q_INIT_RESOURCE declares the registration function where it is used.
static void registerShopResources() {
    // Registers the resources compiled from resources.qrc, making ":/..." paths loadable.
    Q_INIT_RESOURCE(resources);
}

namespace VisualStyle {

namespace {

// One look: a palette plus the few colours the style sheet needs beyond it.
struct Scheme {
    // Each field is a "#RRGGBB" string, read by QColor for the palette and pasted unchanged into
    // the style sheet text.
    const char* window;
    const char* base;
    const char* alternateBase;
    const char* button;
    const char* text;
    const char* disabledText;
    const char* border;
    const char* borderDark;
    const char* accent;
    const char* accentDark;
    const char* barTop;
    const char* barBottom;
    const char* hover;
    const char* pressed;
    const char* tooltip;
};

// Positional initialisers: the fifteen strings must follow the declaration order of Scheme, from
// window to tooltip.
constexpr Scheme kBlue{"#DFE8F3", "#FFFFFF", "#EEF4FA", "#DDE7F3", "#1C2733", "#8A96A3", "#9FB6D0", "#7891B0",
                       "#2F6DA6", "#1F4F7D", "#EDF3FA", "#C6D8EE", "#CFE0F3", "#B9CFE8", "#FFF9E3"};
constexpr Scheme kGreen{"#E0EBDD", "#FFFFFF", "#EFF6ED", "#DCE9D8", "#1D2A1F", "#8C988B", "#A0BD9C", "#789A74",
                        "#3C7A4E", "#2A5A38", "#EEF6EC", "#C4DCBE", "#D0E5CB", "#BCD8B6", "#FFF9E3"};
constexpr Scheme kSilver{"#E6E7EA", "#FFFFFF", "#F4F5F7", "#E3E5E9", "#202428", "#8F949A", "#B0B5BD", "#8A9099",
                         "#4F6275", "#3A4856", "#F7F8F9", "#CDD1D7", "#DADEE4", "#C8CDD4", "#FFF9E3"};

// Returns nullptr for NoStyle and for any number outside 1 to 3; apply takes nullptr as "no
// style".
const Scheme* schemeFor(int style) {
    switch (style) {
    case Blue:
        return &kBlue;
    case Green:
        return &kGreen;
    case Silver:
        return &kSilver;
    default:
        return nullptr;
    }
}

QPalette paletteFor(const Scheme& s) {
    const QColor window(s.window);
    const QColor text(s.text);
    const QColor disabled(s.disabledText);
    // This constructor derives every role from the button and window colours; the calls below then
    // overwrite most of them with the scheme's own.
    QPalette p(QColor(s.button), window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(s.base));
    p.setColor(QPalette::AlternateBase, QColor(s.alternateBase));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(s.button));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(s.accent));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(s.tooltip));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Link, QColor(s.accent));
    p.setColor(QPalette::LinkVisited, QColor(s.accentDark));
    // setColor without a group sets all groups at once, so these Disabled overrides must come
    // after the general calls or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    // Disabled edit boxes lose the white base and take the window colour.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(s.border));
    return p;
}

// Only frames, bars and buttons are dressed; edit boxes, lists and labels keep Fusion with the palette,
// so windows that draw their own backgrounds (login, cover picture) are left alone.
const char* const kSheet = R"(
QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @barTop, stop:1 @barBottom);
           border-bottom: 1px solid @border; }
QMenuBar::item { padding: 3px 9px; background: transparent; border-radius: 3px; }
QMenuBar::item:selected { background: @hover; }
QMenuBar::item:pressed { background: @accent; color: #FFFFFF; }
QMenu { background: @base; border: 1px solid @borderDark; padding: 3px 0px; }
QMenu::item { padding: 4px 24px 4px 10px; border: 1px solid transparent; margin: 0px 3px; }
QMenu::item:selected { background: @accent; color: #FFFFFF; border-radius: 3px; }
QMenu::item:disabled { color: @disabledText; }
QMenu::separator { height: 1px; background: @border; margin: 3px 8px; }
QMenu::icon { padding-left: 4px; }
QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @barTop, stop:1 @barBottom);
           border: none; border-bottom: 1px solid @border; spacing: 2px; padding: 2px; }
QToolBar::separator { background: @border; width: 1px; height: 1px; margin: 4px 3px; }
QToolBar QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 1px 2px; }
QToolBar QToolButton:hover { background: @hover; border-color: @border; }
QToolBar QToolButton:pressed, QToolBar QToolButton:checked { background: @pressed; border-color: @borderDark; }
QGroupBox { border: 1px solid @border; border-radius: 4px; margin-top: 8px; }
QGroupBox[title=""] { margin-top: 0px; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0px 3px;
                   color: @accentDark; }
QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @base, stop:1 @button);
              border: 1px solid @borderDark; border-radius: 3px; padding: 2px 3px; color: @text; }
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @base, stop:1 @hover);
                    border-color: @accent; }
QPushButton:pressed { background: @pressed; }
QPushButton:default { border: 1px solid @accent; }
QPushButton:focus { border: 1px solid @accentDark; }
QPushButton:disabled { background: @window; border-color: @border; color: @disabledText; }
QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @barTop, stop:1 @barBottom);
                       color: @text; border: none; border-right: 1px solid @border;
                       border-bottom: 1px solid @border; padding: 3px 5px; }
QHeaderView::section:hover { background: @hover; }
QToolBox::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @barTop, stop:1 @barBottom);
                border: 1px solid @border; border-radius: 3px; color: @text; padding-left: 6px; }
QToolBox::tab:hover { background: @hover; }
QToolBox::tab:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @accent, stop:1 @accentDark);
                         border-color: @accentDark; color: #FFFFFF; }
QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @barBottom, stop:1 @barTop);
             border-top: 1px solid @border; color: @text; }
QStatusBar::item { border: 1px solid @border; border-radius: 2px; margin: 1px 1px; }
QToolTip { background: @tooltip; color: @text; border: 1px solid @borderDark; padding: 2px; }
)";

// Every colour of a look by the name the style sheet gives it. Longer names
// first, so "@border" does not eat the start of "@borderDark".
constexpr std::pair<const char*, const char * Scheme::*> kTokens[] = {
    {"@borderDark", &Scheme::borderDark},
    {"@border", &Scheme::border},
    {"@accentDark", &Scheme::accentDark},
    {"@accent", &Scheme::accent},
    {"@barTop", &Scheme::barTop},
    {"@barBottom", &Scheme::barBottom},
    {"@hover", &Scheme::hover},
    {"@pressed", &Scheme::pressed},
    {"@alternateBase", &Scheme::alternateBase},
    {"@base", &Scheme::base},
    {"@button", &Scheme::button},
    {"@window", &Scheme::window},
    {"@disabledText", &Scheme::disabledText},
    {"@text", &Scheme::text},
    {"@tooltip", &Scheme::tooltip},
};

// Each @name in the sheet becomes the scheme's colour: in the blue look, "stop:0 @barTop" becomes
// "stop:0 #EDF3FA".
QString sheetFor(const Scheme& s) {
    QString sheet = QString::fromLatin1(kSheet);
    for (const auto& [token, colour] : kTokens)
        sheet.replace(QLatin1String(token), QLatin1String(s.*colour));
    return sheet;
}

} // namespace

void initResources() {
    // A function-local static is initialised only once, on the first call, so later calls skip
    // registration.
    static const bool registered = [] {
        registerShopResources();
        return true;
    }();
    // Only silences the unused-variable warning.
    Q_UNUSED(registered);
}

void apply(int style) {
    initResources();
    // create returns nullptr when Fusion is not available, and the current style then stays.
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (fusion)
        QApplication::setStyle(fusion); // the application takes ownership
    const Scheme* scheme = schemeFor(style);
    if (!scheme) {
        // Uses the standard palette of whatever style is now set, which is Fusion when it was
        // created.
        QApplication::setPalette(QApplication::style()->standardPalette());
        // An empty sheet removes a sheet that an earlier apply may have set.
        qApp->setStyleSheet(QString());
        return;
    }
    QApplication::setPalette(paletteFor(*scheme));
    qApp->setStyleSheet(sheetFor(*scheme));
}

// Any number that schemeFor does not know gets the no-style name, matching how apply treats it.
QString name(int style) {
    switch (style) {
    case Blue:
        return QStringLiteral("蓝色风格");
    case Green:
        return QStringLiteral("绿色风格");
    case Silver:
        return QStringLiteral("银色风格");
    default:
        return QStringLiteral("无 风 格");
    }
}

QPixmap picture(const QString& path, const QSize& size, Qt::AspectRatioMode mode) {
    QSvgRenderer renderer(path);
    // A file that is missing or not a valid SVG, or an empty size, gives a null pixmap.
    if (!renderer.isValid() || size.isEmpty())
        return {};
    // Before a QApplication exists qApp is null, and the ratio falls back to 1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // At ratio 2, a logical size of 100x50 gives a 200x100-pixel pixmap; setting the ratio lets
    // the painter keep working in logical 100x50 units.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);

    // Where the picture goes, in logical pixels; overflow (expanding mode) is cut off by the pixmap's edge.
    QSizeF drawn = renderer.viewBoxF().size();
    // A file without a viewBox falls back to its default size.
    if (drawn.isEmpty())
        drawn = renderer.defaultSize();
    // With KeepAspectRatio a 200x100 viewBox in a 100x100 size becomes 100x50; with
    // KeepAspectRatioByExpanding it becomes 200x100.
    drawn.scale(size, mode);
    // Centres the drawing: 100x50 in 100x100 starts at y = 25; 200x100 in 100x100 starts at x =
    // -50, so 50 pixels are cut off each side.
    const QRectF target((size.width() - drawn.width()) / 2.0, (size.height() - drawn.height()) / 2.0, drawn.width(),
                        drawn.height());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, target);
    return pixmap;
}

QBitmap pictureMask(const QString& path, const QSize& size) {
    QSvgRenderer renderer(path);
    // The image has exactly the given size, with no pixel ratio, and the picture is stretched over
    // all of it whatever its proportions.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // If the SVG is invalid the image stays fully transparent, so the mask has no opaque pixels at
    // all.
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    // ThresholdAlphaDither with MonoOnly turns alpha into a hard on/off cut instead of a dithered
    // edge.
    return QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither | Qt::MonoOnly));
}

} // namespace VisualStyle
