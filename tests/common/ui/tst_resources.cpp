// The program's pictures, sounds and visual styles: every name the windows load exists and is usable.
#include "common/ui/VisualStyle.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QStatusBar>
#include <QStyle>
#include <QSvgRenderer>
#include <QTest>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtEndian>

namespace {

// Paints the SVG onto an image that starts fully transparent, so any pixel still at alpha 0
// afterwards was not touched by the picture. The renderer scales the picture's view box to fill
// the whole requested size.
QImage renderAt(const QString& path, const QSize& size) {
    QSvgRenderer renderer(path);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Counts pixels with any alpha above zero, so faint anti-aliased edges count as drawn. On a canvas
// from renderAt this is the number of pixels the picture touched; a 16×16 icon has 256 of them.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++count;
    return count;
}

// Holds what readWav found. ok is false unless a consistent fmt chunk and a non-empty data chunk
// were both seen; the other fields may still hold values parsed before a failure. samples holds
// the raw bytes of the data chunk.
struct WavInfo {
    bool ok = false;
    quint16 format = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    QByteArray samples;
};

// Reads a RIFF/WAVE file by its chunks, the way a player would.
WavInfo readWav(const QString& path) {
    // Every early return hands back this default with ok false, so a missing file, a bad header
    // and a truncated chunk all fail the same way.
    WavInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return info;
    const QByteArray data = file.readAll();
    // The RIFF header is 12 bytes: "RIFF", a 32-bit size, then "WAVE". Anything shorter, or tagged
    // otherwise, is refused before any size is read.
    if (data.size() < 12 || data.left(4) != "RIFF" || data.mid(8, 4) != "WAVE")
        return info;
    // The RIFF size counts every byte after its own 8, so it must equal the file length minus 8.
    // For example, a 3000-byte file must store 2992; a cut-off or padded file fails here.
    if (qFromLittleEndian<quint32>(data.constData() + 4) != quint32(data.size() - 8))
        return info;
    bool haveFormat = false;
    qsizetype pos = 12;
    // Each chunk is a 4-byte id, a 4-byte little-endian size, then the body. The loop stops once
    // fewer than 8 bytes are left for another chunk header.
    while (pos + 8 <= data.size()) {
        const QByteArray id = data.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + pos + 4);
        const char* body = data.constData() + pos + 8;
        // A chunk that claims more bytes than the file holds fails the whole file, so the body is
        // never read past the end of data.
        if (pos + 8 + qsizetype(size) > data.size())
            return info;
        // Chunks other than fmt and data are skipped, and so is a fmt chunk shorter than 16 bytes.
        // A later fmt or data chunk overwrites an earlier one.
        if (id == "fmt " && size >= 16) {
            info.format = qFromLittleEndian<quint16>(body);
            info.channels = qFromLittleEndian<quint16>(body + 2);
            info.rate = qFromLittleEndian<quint32>(body + 4);
            const quint32 byteRate = qFromLittleEndian<quint32>(body + 8);
            const quint16 blockAlign = qFromLittleEndian<quint16>(body + 12);
            info.bits = qFromLittleEndian<quint16>(body + 14);
            // The format only counts if its derived fields agree. Mono 8-bit at 11025 Hz needs
            // blockAlign 1 and byteRate 11025; mono 16-bit at 22050 Hz needs 2 and 44100.
            haveFormat = blockAlign == info.channels * info.bits / 8 && byteRate == info.rate * blockAlign;
        } else if (id == "data") {
            info.samples = data.mid(pos + 8, size);
        }
        // Chunk bodies are padded to an even length. An odd size such as 7 therefore moves pos by
        // 8 + 7 + 1 = 16 bytes, landing on the next chunk header.
        pos += 8 + size + (size & 1);
    }
    info.ok = haveFormat && !info.samples.isEmpty();
    return info;
}

// A small main window with the parts the style sheet dresses.
void buildSample(QMainWindow& window) {
    // Builds a menu, a 13-icon tool bar, a roll-up, a tree with 9 row icons, a button and a status
    // bar, so applyStyle sees each widget kind the style sheet dresses. Every widget created with
    // new ends up owned by the window through layouts or setCentralWidget.
    window.resize(640, 420);
    auto* menu = window.menuBar()->addMenu(QStringLiteral("日常操作(&F)"));
    menu->addAction(QIcon(QStringLiteral(":/icons/toolbar/0.svg")), QStringLiteral("新书入库(&S)"));
    menu->addSeparator();
    menu->addAction(QIcon(QStringLiteral(":/icons/toolbar/12.svg")), QStringLiteral("退出系统(&Q)"));
    auto* toolbar = window.addToolBar(QStringLiteral("工具条1"));
    // Tool bar icons 0 to 12 are the same 13 files that pictureRendersAtItsSize checks at 16×16.
    for (int i = 0; i < 13; ++i)
        toolbar->addAction(QIcon(QStringLiteral(":/icons/toolbar/%1.svg").arg(i)), QString::number(i));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* rollup = new QToolBox;
    rollup->addItem(new QWidget, QStringLiteral("日常操作"));
    rollup->addItem(new QWidget, QStringLiteral("统计信息"));
    layout->addWidget(rollup);
    auto* group = new QGroupBox(QStringLiteral("排行榜："));
    auto* groupLayout = new QVBoxLayout(group);
    auto* list = new QTreeWidget;
    list->setHeaderLabels({QString(), QStringLiteral("书名")});
    // Row icons 0 to 8 go in the first column, whose header label is left empty.
    for (int i = 0; i < 9; ++i)
        (new QTreeWidgetItem(list, {QString::number(i)}))
            ->setIcon(0, QIcon(QStringLiteral(":/icons/rows/%1.svg").arg(i)));
    groupLayout->addWidget(list);
    groupLayout->addWidget(new QPushButton(QStringLiteral("查找")));
    layout->addWidget(group);
    window.setCentralWidget(central);
    window.statusBar()->showMessage(QStringLiteral("操作员：书店老板"));
}

} // namespace

// QTest runs the private slots in declaration order. Each slot ending in _data supplies rows to
// the slot of the same name without the suffix. cleanup runs after every test function, so no test
// inherits a style from another.
class TestResources : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void pictureRendersAtItsSize_data();
    void pictureRendersAtItsSize();
    void rowImagesAreTellable();
    void loginMaskCutsTheCorners();
    void pictureFillsOrFits();

    void soundHeader_data();
    void soundHeader();
    void loginSoundIsUnsignedAndQuietAtBothEnds();

    void applyStyle_data();
    void applyStyle();
    void stylesLookDifferent();
    void styleNames();
};

// Runs once before any test function. The ":/" paths checked below are expected to resolve after
// this call.
void TestResources::initTestCase() {
    VisualStyle::initResources();
}

void TestResources::cleanup() {
    // Style 0 is the plain look (see applyStyle_data), so every test after this starts with the
    // standard palette and an empty style sheet.
    VisualStyle::apply(0);
}

// A row with QSize() (the app icon) accepts any intrinsic size, as long as it is not empty. The
// numbered families are inclusive ranges: toolbar 0–12 (13 files), roll-up 0–9 (10) and list rows
// 0–8 (9).
void TestResources::pictureRendersAtItsSize_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("splash") << ":/images/splash.svg" << QSize(431, 323);
    QTest::newRow("cover") << ":/images/cover.svg" << QSize(560, 380);
    QTest::newRow("side") << ":/images/side.svg" << QSize(120, 90);
    QTest::newRow("login background") << ":/images/login_bg.svg" << QSize(299, 153);
    QTest::newRow("login mask") << ":/images/login_mask.svg" << QSize(299, 153);
    QTest::newRow("tray") << ":/icons/tray.svg" << QSize(16, 16);
    QTest::newRow("app icon") << ":/icons/app.svg" << QSize();
    for (int i = 0; i <= 12; ++i)
        QTest::addRow("toolbar %d", i) << QStringLiteral(":/icons/toolbar/%1.svg").arg(i) << QSize(16, 16);
    for (int i = 0; i <= 9; ++i)
        QTest::addRow("roll-up %d", i) << QStringLiteral(":/icons/rollup/%1.svg").arg(i) << QSize(32, 32);
    for (int i = 0; i <= 8; ++i)
        QTest::addRow("list row %d", i) << QStringLiteral(":/icons/rows/%1.svg").arg(i) << QSize(16, 16);
}

void TestResources::pictureRendersAtItsSize() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    // Existence is checked first, so a missing resource reports its path instead of failing later
    // as an invalid renderer.
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QSvgRenderer renderer(path);
    QVERIFY(renderer.isValid());
    // Only rows with a valid expected size compare it to the picture's intrinsic size.
    if (size.isValid())
        QCOMPARE(renderer.defaultSize(), size);
    QVERIFY(!renderer.defaultSize().isEmpty());
    // Something is actually drawn (an empty or fully clipped picture renders nothing).
    const QImage image = renderAt(path, renderer.defaultSize());
    // More than a tenth of the pixels must be painted. For the 431×323 splash that is over 139213
    // / 10 = 13921 pixels, in integer division.
    QVERIFY(opaquePixels(image) > image.width() * image.height() / 10);
    // The icon engine and the pixmap loader, as the windows use them, take it too.
    QVERIFY(!QIcon(path).pixmap(renderer.defaultSize()).isNull());
}

void TestResources::rowImagesAreTellable() {
    // At 16 px every pair of row images must differ in a visible number of pixels.
    QList<QImage> images;
    // Nine row images give 36 pairs to compare.
    for (int i = 0; i <= 8; ++i)
        images << renderAt(QStringLiteral(":/icons/rows/%1.svg").arg(i), QSize(16, 16));
    for (int a = 0; a < images.size(); ++a) {
        for (int b = a + 1; b < images.size(); ++b) {
            int differing = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const QRgb p = images[a].pixel(x, y);
                    const QRgb q = images[b].pixel(x, y);
                    // A pixel differs when the absolute differences of its four channels add up to
                    // more than 96. A red drop of 60 plus an alpha drop of 40 (100) counts; a
                    // shift of 30 in each colour channel (90) does not.
                    if (qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)) +
                            qAbs(qAlpha(p) - qAlpha(q)) >
                        96)
                        ++differing;
                }
            // At least 12 of the 256 pixels must differ. On failure the message names both row
            // numbers and the actual count.
            QVERIFY2(
                differing >= 12,
                qPrintable(QStringLiteral("rows %1 and %2 differ in %3 pixels only").arg(a).arg(b).arg(differing)));
        }
    }
}

void TestResources::loginMaskCutsTheCorners() {
    // The mask is requested at the login picture's own 299×153, so the probe points below are in
    // that picture's pixels. The far corners are therefore at x 298 and y 152.
    const QBitmap mask = VisualStyle::pictureMask(QStringLiteral(":/images/login_mask.svg"), QSize(299, 153));
    QCOMPARE(mask.size(), QSize(299, 153));
    // A region built from a bitmap covers exactly its set pixels, so contains() tells whether a
    // point is kept by the mask.
    const QRegion region(mask);
    // Inside: where the labels, fields and buttons go.
    for (const QPoint p : {QPoint(149, 76), QPoint(20, 35), QPoint(280, 35), QPoint(280, 140), QPoint(30, 125)})
        QVERIFY2(region.contains(p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    // Outside: the four corners, the wide ones well in.
    for (const QPoint p :
         {QPoint(0, 0), QPoint(298, 0), QPoint(294, 4), QPoint(0, 152), QPoint(4, 148), QPoint(298, 152)})
        QVERIFY2(!region.contains(p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
}

void TestResources::pictureFillsOrFits() {
    const QString cover = QStringLiteral(":/images/cover.svg");
    const QSize wide(900, 300);
    // The filled result must be exactly the requested 900×300, even though the 560×380 cover has
    // different proportions.
    const QImage filled = VisualStyle::picture(cover, wide, Qt::KeepAspectRatioByExpanding).toImage();
    // The size is divided by the device pixel ratio, so the check also holds where the pixmap
    // carries more device pixels than logical ones.
    QCOMPARE(filled.size() / filled.devicePixelRatio(), wide);
    // Filling leaves no empty edge anywhere.
    for (const QPoint p : {QPoint(0, 0), QPoint(filled.width() - 1, 0), QPoint(0, filled.height() - 1),
                           QPoint(filled.width() - 1, filled.height() - 1)})
        QCOMPARE(qAlpha(filled.pixel(p)), 255);
    // Fitting keeps the proportions: the sides stay empty.
    const QImage fitted =
        VisualStyle::picture(QStringLiteral(":/images/side.svg"), wide, Qt::KeepAspectRatio).toImage();
    // Keeping the 120×90 proportions inside 900×300 leaves at most 400×300 of picture. So the left
    // edge at mid-height must be transparent while the centre is painted.
    QCOMPARE(qAlpha(fitted.pixel(0, fitted.height() / 2)), 0);
    QCOMPARE(qAlpha(fitted.pixel(fitted.width() / 2, fitted.height() / 2)), 255);

    // A resource that does not exist yields a null pixmap, tested here with the default aspect
    // mode.
    QVERIFY(VisualStyle::picture(QStringLiteral(":/images/none.svg"), wide).isNull());
}

void TestResources::soundHeader_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    QTest::addColumn<double>("minSeconds");
    QTest::addColumn<double>("maxSeconds");
    // Each row gives the expected sample rate, bit depth and the allowed range of playing time in
    // seconds.
    QTest::newRow("login chime") << ":/sounds/login.wav" << 7000 << 8 << 0.3 << 0.5;
    QTest::newRow("switch click") << ":/sounds/switch.wav" << 11025 << 8 << 0.03 << 0.15;
    QTest::newRow("reminder") << ":/sounds/reminder.wav" << 22050 << 16 << 0.45 << 0.8;
}

void TestResources::soundHeader() {
    QFETCH(QString, path);
    QFETCH(int, rate);
    QFETCH(int, bits);
    QFETCH(double, minSeconds);
    QFETCH(double, maxSeconds);
    const WavInfo wav = readWav(path);
    QVERIFY2(wav.ok, qPrintable(path));
    QCOMPARE(wav.format, quint16(1)); // plain PCM
    QCOMPARE(wav.channels, quint16(1));
    QCOMPARE(int(wav.rate), rate);
    QCOMPARE(int(wav.bits), bits);
    // Seconds = data bytes / bytes per second. The login chime at 7000 Hz and 8 bits plays 7000
    // bytes a second, so 2800 bytes last 0.4 s, inside 0.3–0.5.
    const double seconds = double(wav.samples.size()) / (wav.rate * wav.bits / 8);
    QVERIFY2(seconds >= minSeconds && seconds <= maxSeconds, qPrintable(QString::number(seconds)));
}

void TestResources::loginSoundIsUnsignedAndQuietAtBothEnds() {
    // 8-bit WAV is unsigned with silence at 128; signed data would start and end near 0 or 255.
    const WavInfo wav = readWav(QStringLiteral(":/sounds/login.wav"));
    QVERIFY(wav.ok);
    // Going through quint8 turns each byte into 0..255, since QByteArray::at returns a char that
    // may be signed.
    const auto sample = [&](qsizetype i) { return int(quint8(wav.samples.at(i))); };
    QVERIFY(qAbs(sample(0) - 128) <= 2);
    QVERIFY(qAbs(sample(wav.samples.size() - 1) - 128) <= 2);
    // Finds the largest distance of any sample from the 128 midpoint. The check below accepts 31
    // to 126, so a sample of 0, 1 or 255 fails it.
    int loudest = 0;
    for (qsizetype i = 0; i < wav.samples.size(); ++i)
        loudest = qMax(loudest, qAbs(sample(i) - 128));
    QVERIFY2(loudest > 30 && loudest < 127, qPrintable(QString::number(loudest))); // audible, not clipped
}

void TestResources::applyStyle_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("coloured");
    // Style 0 and the out-of-range values 4 and -1 are all expected to give the plain look:
    // standard palette and empty style sheet.
    QTest::newRow("0 no style") << 0 << false;
    QTest::newRow("1 blue") << 1 << true;
    QTest::newRow("2 green") << 2 << true;
    QTest::newRow("3 silver") << 3 << true;
    QTest::newRow("4 out of range") << 4 << false;
    QTest::newRow("-1 negative") << -1 << false;
}

void TestResources::applyStyle() {
    QFETCH(int, style);
    QFETCH(bool, coloured);
    // Start from another look, so a style that forgets to reset would show.
    VisualStyle::apply(coloured ? 0 : 2);
    VisualStyle::apply(style);
    // The style sheet wraps the style in a proxy without a name: look underneath it.
    const QString sheet = qApp->styleSheet();
    // The sheet is cleared only long enough to read the underlying style's name, then restored at
    // 302, so the palette and sheet checks see the state apply left.
    qApp->setStyleSheet(QString());
    // Every row, coloured or not, expects the underlying style to be Fusion.
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    qApp->setStyleSheet(sheet);
    // The underlying style's standard palette is the reference. Coloured styles must change both
    // the Window and Highlight colours; plain ones must leave both as standard.
    const QPalette standard = QApplication::style()->standardPalette();
    const QPalette now = QApplication::palette();
    QCOMPARE(now.color(QPalette::Window) != standard.color(QPalette::Window), coloured);
    QCOMPARE(now.color(QPalette::Highlight) != standard.color(QPalette::Highlight), coloured);
    QCOMPARE(qApp->styleSheet().isEmpty(), !coloured);

    // Readable: text stands out from its background.
    const auto lightness = [](const QColor& c) { return c.lightness(); };
    // Lightness runs 0 to 255. The window must be over 150 lighter than its text (for example 240
    // against 30), and the highlight over 100 darker than its text (for example 50 against 255).
    // Plain rows must pass this too.
    QVERIFY(lightness(now.color(QPalette::Window)) - lightness(now.color(QPalette::WindowText)) > 150);
    QVERIFY(lightness(now.color(QPalette::Highlight)) - lightness(now.color(QPalette::HighlightedText)) < -100);

    // A real window paints under it.
    QMainWindow window;
    buildSample(window);
    window.show();
    // Exposure is awaited before grabbing, so the grab reflects a window actually painted under
    // the applied style.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.grab().isNull());
}

void TestResources::stylesLookDifferent() {
    QList<QColor> windows;
    // Collects the Highlight colour of styles 1 to 3 in turn; the three pairwise checks then
    // require all of them to differ.
    for (int style = 1; style <= 3; ++style) {
        VisualStyle::apply(style);
        windows << QApplication::palette().color(QPalette::Highlight);
    }
    QVERIFY(windows[0] != windows[1]);
    QVERIFY(windows[1] != windows[2]);
    QVERIFY(windows[0] != windows[2]);
}

void TestResources::styleNames() {
    QCOMPARE(VisualStyle::name(0), QStringLiteral("无 风 格"));
    QCOMPARE(VisualStyle::name(1), QStringLiteral("蓝色风格"));
    QCOMPARE(VisualStyle::name(2), QStringLiteral("绿色风格"));
    QCOMPARE(VisualStyle::name(3), QStringLiteral("银色风格"));
    // A number outside 0 to 3 falls back to the same name as style 0.
    QCOMPARE(VisualStyle::name(9), QStringLiteral("无 风 格"));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
