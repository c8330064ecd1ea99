// Label sheets and member cards worked out in millimetres: the grid of each
// common sheet, a half-used sheet, roll labels, the cards, the settings in
// [标签], titles cut to fit, and the bars libzint gives for a number.
#include "common/Barcode.h"
#include "common/Config.h"
#include "common/ConfigKeys.h"
#include "common/LabelPlan.h"

#include <QTemporaryDir>
#include <QTest>

// Registers the settings struct with Qt's meta-type system; without it QTest::addColumn and QFETCH
// cannot carry Labels::SheetSettings through the data tables.
Q_DECLARE_METATYPE(Labels::SheetSettings)

namespace {

// Lays a preset over default settings. The rows below use index 0 as the 3×8 sheet, 1 as 3×10 (its
// name is checked in settingsReadBackAsSaved) and 2 as 4×10.
Labels::SheetSettings preset(int index) {
    return Labels::withPreset({}, Labels::presets().at(index));
}

// Builds a book-label job of count items numbered 000123-1, 000123-2 and so on, all with the same
// title. start is the 1-based label on the sheet where printing begins.
Labels::Job bookJob(int count, int start, const Labels::SheetSettings& settings) {
    Labels::Job job;
    job.shopName = QStringLiteral("墨禾书店");
    job.settings = settings;
    job.startPosition = start;
    for (int i = 1; i <= count; ++i)
        job.items.append({QStringLiteral("000123-%1").arg(i), QStringLiteral("鹿鼎记"), {}});
    return job;
}

// Code 128's start and stop patterns (1 a bar module, 0 a space module).
const QStringList kStarts{QStringLiteral("11010000100"), QStringLiteral("11010010000"), QStringLiteral("11010011100")};
const QString kStop = QStringLiteral("1100011101011");

// Expands the bars into one character per module: every position starts as a space '0' and each
// bar's run from start to start + width − 1 becomes '1'. The result can then be compared with the
// literal start and stop patterns.
QString modulesOf(const BarPattern& p) {
    QString out(p.modules, QLatin1Char('0'));
    for (const BarPattern::Bar& bar : p.bars)
        for (int m = bar.start; m < bar.start + bar.width; ++m)
            out[m] = QLatin1Char('1');
    return out;
}

} // namespace

class LabelsTest : public QObject {
    Q_OBJECT

private slots:
    void sheetCells_data();
    void sheetCells();
    void cardCells_data();
    void cardCells();
    void labelsTooSmallAreRefused_data();
    void labelsTooSmallAreRefused();
    void halfUsedSheetStartsAtItsFirstFreeLabel_data();
    void halfUsedSheetStartsAtItsFirstFreeLabel();
    void settingsReadBackAsSaved();
    void settingsDefaultsAndNonsense_data();
    void settingsDefaultsAndNonsense();
    void titleCutToFit_data();
    void titleCutToFit();
    void everyLineFitsItsLabel_data();
    void everyLineFitsItsLabel();
    void numbersTheBarsCannotHoldAreNamed_data();
    void numbersTheBarsCannotHoldAreNamed();
    void barsAreCode128_data();
    void barsAreCode128();
};

void LabelsTest::sheetCells_data() {
    QTest::addColumn<Labels::SheetSettings>("settings");
    QTest::addColumn<int>("position"); // from 0, across pages
    QTest::addColumn<int>("page");
    QTest::addColumn<QRectF>("cell"); // mm

    // On 3×8, 297 mm split into eight rows is 36 mm each with (297 − 288) / 2 = 4.5 mm above.
    // Position 4 is row 1, column 1, giving (70, 40.5); position 23 is row 7, column 2, giving y =
    // 4.5 + 7 × 36 = 256.5.
    QTest::newRow("3×8 first") << preset(0) << 0 << 0 << QRectF(0, 4.5, 70, 36);
    QTest::newRow("3×8 second row, middle") << preset(0) << 4 << 0 << QRectF(70, 40.5, 70, 36);
    QTest::newRow("3×8 last") << preset(0) << 23 << 0 << QRectF(140, 256.5, 70, 36);
    // Each sheet holds 24 labels, so position 24 wraps to page 1 at the first cell.
    QTest::newRow("3×8 next sheet") << preset(0) << 24 << 1 << QRectF(0, 4.5, 70, 36);
    // 3×10 rows are 28 mm with (297 − 280) / 2 = 8.5 mm on top; position 29 is row 9, column 2, so
    // y = 8.5 + 9 × 28 = 260.5.
    QTest::newRow("3×10 last") << preset(1) << 29 << 0 << QRectF(140, 260.5, 70, 28);
    QTest::newRow("4×10 fourth column") << preset(2) << 3 << 0 << QRectF(157.5, 8.5, 52.5, 28);
    // 4×10 holds 40 labels a sheet, so 85 = 2 × 40 + 5 lands on page 2, row 1, column 1, at (52.5,
    // 36.5).
    QTest::newRow("4×10 third sheet, row 2") << preset(2) << 85 << 2 << QRectF(52.5, 36.5, 52.5, 28);
    Labels::SheetSettings gaps;
    gaps.rows = 7, gaps.columns = 2, gaps.marginTopMm = 10, gaps.marginLeftMm = 5, gaps.rowGapMm = 3,
    gaps.columnGapMm = 4;
    // (210 − 10 − 4) / 2 = 98 wide, (297 − 20 − 18) / 7 = 37 high.
    QTest::newRow("own grid with gaps, row 3 column 2") << gaps << 5 << 0 << QRectF(107, 90, 98, 37);
    Labels::SheetSettings roll;
    roll.medium = Labels::Medium::Roll;
    roll.rollWidthMm = 40, roll.rollHeightMm = 25;
    // A roll puts one label on each page at the origin, so the position doubles as the page
    // number.
    QTest::newRow("roll label, a page each") << roll << 2 << 2 << QRectF(0, 0, 40, 25);
}

void LabelsTest::sheetCells() {
    QFETCH(Labels::SheetSettings, settings);
    QFETCH(int, position);
    QFETCH(int, page);
    QFETCH(QRectF, cell);
    const Labels::GridOrNotice grid = Labels::labelGrid(settings);
    // Fails here if these settings were refused as too small, before place() is reached.
    QVERIFY(grid.grid);
    const Labels::Placement at = grid.grid->place(position);
    QCOMPARE(at.page, page);
    QCOMPARE(at.cellMm, cell);
}

void LabelsTest::cardCells_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("page");
    QTest::addColumn<QRectF>("cell");
    // Two columns of five on A4: (210 − 2 × 85.6 − 4) / 2 = 17.4 left, (297 − 270 − 12) / 2 = 7.5 top.
    QTest::newRow("A4 first card") << 0 << 0 << 0 << QRectF(17.4, 7.5, 85.6, 54);
    // The tenth card is row 4, column 1. With rows 54 mm apart plus a 3 mm gap, y = 7.5 + 4 × 57 =
    // 235.5; with a 4 mm column gap, x = 17.4 + 85.6 + 4 = 107.
    QTest::newRow("A4 tenth card") << 0 << 9 << 0 << QRectF(107, 235.5, 85.6, 54);
    QTest::newRow("A4 eleventh card") << 0 << 10 << 1 << QRectF(17.4, 7.5, 85.6, 54);
    // The card printer is given one card a page, so card 2 lands alone on page 2.
    QTest::newRow("card printer, third card") << 1 << 2 << 2 << QRectF(0, 0, 85.6, 54);
}

void LabelsTest::cardCells() {
    QFETCH(int, paper);
    QFETCH(int, position);
    QFETCH(int, page);
    QFETCH(QRectF, cell);
    // 0 in the paper column selects an A4 sheet of cards and 1 selects one card a page.
    const Labels::Grid grid = Labels::cardGrid(paper ? Labels::CardPaper::OnePerPage : Labels::CardPaper::Sheet);
    const Labels::Placement at = grid.place(position);
    QCOMPARE(at.page, page);
    // The positions come from sums such as 17.4 + 85.6 + 4 that are not exact in floating point,
    // so they are compared within 1e-9. The size is compared exactly.
    QVERIFY2(qAbs(at.cellMm.x() - cell.x()) < 1e-9 && qAbs(at.cellMm.y() - cell.y()) < 1e-9,
             qPrintable(QStringLiteral("%1,%2").arg(at.cellMm.x()).arg(at.cellMm.y())));
    QCOMPARE(at.cellMm.size(), cell.size());
}

void LabelsTest::labelsTooSmallAreRefused_data() {
    QTest::addColumn<Labels::SheetSettings>("settings");
    Labels::SheetSettings rows = preset(2);
    rows.rows = 20; // 14 mm high
    QTest::newRow("20 rows") << rows;
    Labels::SheetSettings columns = preset(0);
    columns.columns = 9; // 23.3 mm wide
    QTest::newRow("9 columns") << columns;
    Labels::SheetSettings margins = preset(0);
    margins.marginLeftMm = 100; // nothing left between the margins
    QTest::newRow("margins over the page") << margins;
    Labels::SheetSettings roll;
    roll.medium = Labels::Medium::Roll;
    roll.rollWidthMm = 30, roll.rollHeightMm = 12;
    // A 30×12 roll label is refused, while a 40×20 roll label passes in everyLineFitsItsLabel.
    QTest::newRow("roll 30×12") << roll;
}

void LabelsTest::labelsTooSmallAreRefused() {
    QFETCH(Labels::SheetSettings, settings);
    // The refusal shows up twice: the grid is empty, and planning a job fails with a warning whose
    // text starts with "label too small".
    QVERIFY(!Labels::labelGrid(settings).grid);
    const Outcome<Labels::Plan> plan = Labels::plan(bookJob(3, 1, settings));
    QVERIFY(!plan);
    QVERIFY(plan.notice());
    QCOMPARE(plan.notice()->kind, NoticeKind::Warning);
    QVERIFY(plan.notice()->text.startsWith(QStringLiteral("标签太小")));
}

void LabelsTest::halfUsedSheetStartsAtItsFirstFreeLabel_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QRectF>("firstCell");
    QTest::addColumn<QRectF>("lastCell");
    // 3×8: 70 × 36 mm from 4.5 mm down.
    QTest::newRow("from 1") << 1 << 3 << QList<int>{0, 0, 0} << QRectF(0, 4.5, 70, 36) << QRectF(140, 4.5, 70, 36);
    QTest::newRow("from 8, two rows used")
        << 8 << 2 << QList<int>{0, 0} << QRectF(70, 76.5, 70, 36) << QRectF(140, 76.5, 70, 36);
    QTest::newRow("from 23 onto a new sheet")
        << 23 << 4 << QList<int>{0, 0, 1, 1} << QRectF(70, 256.5, 70, 36) << QRectF(70, 4.5, 70, 36);
    QTest::newRow("0 means the first") << 0 << 1 << QList<int>{0} << QRectF(0, 4.5, 70, 36) << QRectF(0, 4.5, 70, 36);
    // Start values are clamped into 1..24. 99 becomes the last cell of the first sheet, not a cell
    // on a later sheet.
    QTest::newRow("beyond the sheet means its last")
        << 99 << 2 << QList<int>{0, 1} << QRectF(140, 256.5, 70, 36) << QRectF(0, 4.5, 70, 36);
}

void LabelsTest::halfUsedSheetStartsAtItsFirstFreeLabel() {
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QList<int>, pages);
    QFETCH(QRectF, firstCell);
    QFETCH(QRectF, lastCell);
    const Outcome<Labels::Plan> plan = Labels::plan(bookJob(count, start, preset(0)));
    QVERIFY(plan);
    QList<int> got;
    for (const Labels::Planned& p : plan->labels)
        got.append(p.page);
    QCOMPARE(got, pages);
    // The page count is one more than the highest page index in use.
    QCOMPARE(plan->pages, pages.last() + 1);
    QCOMPARE(plan->labels.first().cellMm, firstCell);
    QCOMPARE(plan->labels.last().cellMm, lastCell);
    // The item number is the last text line of a label.
    QCOMPARE(plan->labels.first().lines.last().text, QStringLiteral("000123-1"));
}

void LabelsTest::settingsReadBackAsSaved() {
    QTemporaryDir dir;
    Config config(dir.filePath(QStringLiteral("配置.ini")));
    Labels::SheetSettings s;
    s.medium = Labels::Medium::Roll;
    s.rows = 12, s.columns = 5, s.marginTopMm = 10.5, s.marginLeftMm = 7.25, s.rowGapMm = 2, s.columnGapMm = 2.5;
    s.rollWidthMm = 60, s.rollHeightMm = 40, s.cards = Labels::CardPaper::OnePerPage;
    // entries() turns the settings into key/value pairs for the [标签] section. write() reports
    // whether saving worked.
    QVERIFY(config.write(Labels::entries(s)));
    QCOMPARE(Labels::readSettings(config), s);
    // The paper type, the margins and the card layout are stored as readable text, not as enum
    // numbers.
    QCOMPARE(config.read(QStringLiteral("标签"), QStringLiteral("纸张")), QStringLiteral("卷筒"));
    QCOMPARE(config.read(QStringLiteral("标签"), QStringLiteral("上下边距")), QStringLiteral("10.5"));
    QCOMPARE(config.read(QStringLiteral("标签"), QStringLiteral("会员卡")), QStringLiteral("单张"));
    // Settings that match no preset give no preset name.
    QCOMPARE(Labels::presetOf(s), std::nullopt);
    QCOMPARE(Labels::presetOf(preset(1))->name, QStringLiteral("3×10"));
}

void LabelsTest::settingsDefaultsAndNonsense_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // An empty key means nothing is written, so the settings are read from a file that does not
    // exist yet.
    QTest::newRow("no file") << QString() << QString();
    QTest::newRow("rows not a number") << "行数"
                                       << "abc";
    QTest::newRow("no rows") << "行数"
                             << "0";
    QTest::newRow("a hundred columns") << "列数"
                                       << "100";
    QTest::newRow("negative margin") << "上下边距"
                                     << "-3";
    QTest::newRow("unknown paper") << "纸张"
                                   << "A3";
}

void LabelsTest::settingsDefaultsAndNonsense() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    Config config(dir.filePath(QStringLiteral("配置.ini")));
    if (!key.isEmpty())
        QVERIFY(config.write(QStringLiteral("标签"), key, value));
    const Labels::SheetSettings s = Labels::readSettings(config);
    // The 3×8 sheet, whatever stands in the key.
    QCOMPARE(s.medium, Labels::Medium::Sheet);
    QCOMPARE(s.rows, 8);
    QCOMPARE(s.columns, 3);
    QCOMPARE(s.marginTopMm, 4.5);
    QCOMPARE(s.marginLeftMm, 0.0);
    QCOMPARE(s.cards, Labels::CardPaper::Sheet);
    // Without a saved shop name, the reader falls back to the same name bookJob uses.
    QCOMPARE(Labels::shopName(config), QStringLiteral("墨禾书店"));
}

void LabelsTest::titleCutToFit_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("shown");
    QTest::newRow("fits exactly") << "鹿鼎记" << 6 << "鹿鼎记";
    // A full-width character counts 2 units and the ellipsis also counts 2. Two characters plus
    // "…" is 6, so "射雕英…" at 8 units would not fit.
    QTest::newRow("Chinese cut") << "射雕英雄传" << 6 << "射雕…";
    QTest::newRow("Latin cut") << "ABCDEFG" << 5 << "ABC…";
    // The half-width digit counts 1, so "天龙8…" would need 7 units against a room of 6, and the cut
    // falls before the digit.
    QTest::newRow("digit between") << "天龙8部" << 6 << "天龙…";
    QTest::newRow("odd room") << "天龙八部" << 7 << "天龙…";
    QTest::newRow("line break stays on one line") << "上册\n下册" << 20 << "上册 下册";
    // With 1 unit there is not even room for the ellipsis, so nothing is shown.
    QTest::newRow("no room") << "天龙八部" << 1 << "";
    // A character outside the basic plane is one surrogate pair but counts as 2 units, not one per
    // UTF-16 unit. "𠀀…" is 4 units; a second 𠀀 would make it 6.
    QTest::newRow("outside the basic plane counts full") << "𠀀𠀀𠀀" << 5 << "𠀀…";
}

void LabelsTest::titleCutToFit() {
    QFETCH(QString, title);
    QFETCH(int, units);
    QFETCH(QString, shown);
    QCOMPARE(Labels::fitText(title, units), shown);
    // Besides the exact text, the cut result must never measure more than the room given.
    QVERIFY(Labels::textUnits(Labels::fitText(title, units)) <= units);
}

void LabelsTest::everyLineFitsItsLabel_data() {
    QTest::addColumn<Labels::SheetSettings>("settings");
    QTest::addColumn<bool>("cards");
    QTest::newRow("3×8") << preset(0) << false;
    QTest::newRow("4×10") << preset(2) << false;
    Labels::SheetSettings roll;
    roll.medium = Labels::Medium::Roll;
    roll.rollWidthMm = 40, roll.rollHeightMm = 20;
    QTest::newRow("small roll label") << roll << false;
    QTest::newRow("member card") << Labels::SheetSettings{} << true;
}

void LabelsTest::everyLineFitsItsLabel() {
    QFETCH(Labels::SheetSettings, settings);
    QFETCH(bool, cards);
    Labels::Job job;
    job.kind = cards ? Labels::Kind::MemberCard : Labels::Kind::BookLabel;
    // The shop name and the title are long enough that they must be shortened to fit even the
    // largest cell.
    job.shopName = QStringLiteral("墨禾书店（城南二号店）欢迎光临");
    job.settings = settings;
    job.items.append({QStringLiteral("0000000001-12345"),
                      QStringLiteral("射雕英雄传之华山论剑全集珍藏版第一卷上册射雕英雄传之华山论剑"),
                      QStringLiteral("VIP会员")});
    const Outcome<Labels::Plan> plan = Labels::plan(job);
    QVERIFY(plan);
    const Labels::Planned& p = plan->labels.first();
    QVERIFY(p.cellMm.contains(p.barsMm));
    // Quiet zones of ten modules on both sides, inside the cell.
    QVERIFY(p.barsMm.left() - 10 * p.moduleMm >= p.cellMm.left());
    QVERIFY(p.barsMm.right() + 10 * p.moduleMm <= p.cellMm.right());
    QVERIFY(p.moduleMm >= Labels::kMinModuleMm);
    // The bar width divided by the module width must give back the pattern's module count, so the
    // bars are drawn at one uniform module size.
    QCOMPARE(qRound(p.barsMm.width() / p.moduleMm), p.pattern.modules);
    for (const Labels::Line& line : p.lines) {
        QVERIFY(p.cellMm.contains(line.rectMm));
        QVERIFY(!line.rectMm.intersects(p.barsMm));
        // A full-width letter is an em wide, any other half of one.
        QVERIFY2(Labels::textUnits(line.text) * line.emMm / 2 <= line.rectMm.width() + 1e-9, qPrintable(line.text));
    }
    // The second line must show the cut with a trailing ellipsis.
    QVERIFY(p.lines.at(1).text.endsWith(QChar(0x2026)));
    QCOMPARE(p.lines.last().text, QStringLiteral("0000000001-12345")); // the number is never cut
}

void LabelsTest::numbersTheBarsCannotHoldAreNamed_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("Chinese") << "会员01"
                             << "编号 ［会员01］ 不能做成条码（只能是字母、数字和“-”等符号），没有打印！";
    QTest::newRow("empty") << ""
                           << "编号 ［］ 不能做成条码（只能是字母、数字和“-”等符号），没有打印！";
}

void LabelsTest::numbersTheBarsCannotHoldAreNamed() {
    QFETCH(QString, number);
    QFETCH(QString, text);
    Labels::Job job = bookJob(2, 1, preset(0));
    // Only the second of two items gets the bad number, so a single bad item refuses the whole
    // job.
    job.items[1].number = number;
    const Outcome<Labels::Plan> plan = Labels::plan(job);
    QVERIFY(!plan);
    QCOMPARE(plan.notice()->text, text);
    QVERIFY(!Labels::plan(bookJob(0, 1, preset(0))));
    // A job with no items fails with its own nothingToLabel notice rather than producing an empty
    // plan.
    QCOMPARE(*Labels::plan(bookJob(0, 1, preset(0))).notice(), Labels::nothingToLabel());
}

void LabelsTest::barsAreCode128_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("symbols"); // data characters and the check character
    // "000123" packs into three pairs in code set C, a switch to B follows, "-" and "1" take one
    // each, and the check character makes 7.
    QTest::newRow("book, code set C and B") << "000123-1" << 7;
    QTest::newRow("member letters") << "A001" << 5;
    QTest::newRow("long book number") << "9876543210-15" << 10;
}

void LabelsTest::barsAreCode128() {
    QFETCH(QString, number);
    QFETCH(int, symbols);
    const std::optional<BarPattern> p = Barcode::code128(number);
    QVERIFY(p);
    const QString modules = modulesOf(*p);
    // Start, data and check characters of 11 modules each, then the 13-module stop.
    QVERIFY2((p->modules - 13) % 11 == 0, qPrintable(modules));
    QVERIFY(kStarts.contains(modules.left(11)));
    QCOMPARE(modules.right(13), kStop);
    // The module count, minus the stop and divided by 11, gives start + data + check. Subtracting
    // the start leaves at most the expected count, so any encoding at least as short as the tabled
    // one passes.
    QVERIFY2((p->modules - 13) / 11 - 1 <= symbols, qPrintable(QString::number(p->modules)));
    for (const BarPattern::Bar& bar : p->bars)
        QVERIFY(bar.width >= 1 && bar.width <= 4);
    // A Chinese character has no Code 128 encoding, so no pattern is returned.
    QVERIFY(!Barcode::code128(QStringLiteral("书")));
}

// Runs the test slots without creating an application object.
QTEST_APPLESS_MAIN(LabelsTest)
#include "tst_labels.moc"
