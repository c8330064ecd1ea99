// Book labels and member cards written to PDF, turned into pictures and read
// back with an independent decoder: every number exactly once, on its page,
// inside the cell it was meant for (a label sheet's grid worked out here from
// the sheet's measures, not by the program), none cut by the edge.
#include "LabelScans.h"

#include "common/LabelPlan.h"
#include "common/ui/LabelPainter.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

struct Expected {
    int page = 0;
    QRectF cellMm;
};

// The cell of label i as the sheet's measures put it.
Expected expectedCell(int i, int start, int rows, int columns, double leftMm, double topMm, double stepXMm,
                      double stepYMm, QSizeF cellMm) {
    const int position = start - 1 + i;
    const int perPage = rows * columns;
    const int onPage = position % perPage;
    return {position / perPage,
            QRectF(QPointF(leftMm + (onPage % columns) * stepXMm, topMm + (onPage / columns) * stepYMm), cellMm)};
}

QList<Labels::Content> books(int count) {
    static const QStringList titles{
        QStringLiteral("射雕英雄传之华山论剑全集珍藏版第一卷上册"), QStringLiteral("鹿鼎记"),
        QStringLiteral("The Lord of the Rings: The Fellowship of the Ring"), QStringLiteral("天龙八部（新修版）")};
    QList<Labels::Content> out;
    for (int i = 0; i < count; ++i) {
        // Numbers of every length a shop uses: short bases, ten-digit bases, long copy numbers.
        const QString number = i % 3 == 0   ? QStringLiteral("000123-%1").arg(i + 1)
                               : i % 3 == 1 ? QStringLiteral("9876543210-%1").arg(i + 100)
                                            : QStringLiteral("7-%1").arg(i);
        out.append({number, titles.at(i % titles.size()), {}});
    }
    return out;
}

QList<Labels::Content> members(int count) {
    static const QStringList names{QStringLiteral("张三"), QStringLiteral("欧阳娜娜"), QStringLiteral("李")};
    static const QStringList types{QStringLiteral("初级会员"), QStringLiteral("VIP会员"), QStringLiteral("高级会员")};
    QList<Labels::Content> out;
    for (int i = 0; i < count; ++i) {
        const QString number = i % 2 ? QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0'))
                                     : QStringLiteral("M20260%1").arg(i, 4, 10, QLatin1Char('0'));
        out.append({number, names.at(i % names.size()), types.at(i % types.size())});
    }
    return out;
}

} // namespace

class LabelSheetsTest : public QObject {
    Q_OBJECT

private slots:
    void scannedInPlace_data();
    void scannedInPlace();
};

void LabelSheetsTest::scannedInPlace_data() {
    QTest::addColumn<bool>("cards");
    QTest::addColumn<QString>("paper"); // a preset, "roll", "cards A4" or "cards single"
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("pages");

    QTest::newRow("3×8 sheet, full") << false << "3×8" << 24 << 1 << 1;
    QTest::newRow("3×10 half-used sheet, from 14, onto a second") << false << "3×10" << 25 << 14 << 2;
    QTest::newRow("4×10 sheet, a full one and one more") << false << "4×10" << 41 << 1 << 2;
    QTest::newRow("4×10 sheet, only the last label free") << false << "4×10" << 1 << 40 << 1;
    QTest::newRow("roll label printer 50×30 mm") << false << "roll" << 3 << 1 << 3;
    QTest::newRow("member cards on A4, ten a sheet") << true << "cards A4" << 12 << 1 << 2;
    QTest::newRow("member cards one a page") << true << "cards single" << 3 << 1 << 3;
}

void LabelSheetsTest::scannedInPlace() {
    QFETCH(bool, cards);
    QFETCH(QString, paper);
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(int, pages);

    Labels::Job job;
    job.kind = cards ? Labels::Kind::MemberCard : Labels::Kind::BookLabel;
    job.shopName = QStringLiteral("墨禾书店");
    job.items = cards ? members(count) : books(count);
    job.startPosition = start;

    // The sheets' measures as their makers give them (mm): rows, columns,
    // left and top edge of the first cell, the step to the next cell, the cell.
    int rows = 1, columns = 1;
    double left = 0, top = 0, stepX = 0, stepY = 0;
    QSizeF cell;
    if (paper == QStringLiteral("3×8")) {
        job.settings = Labels::withPreset(job.settings, Labels::presets().at(0));
        rows = 8, columns = 3, top = 4.5, stepX = 70, stepY = 36, cell = {70, 36};
    } else if (paper == QStringLiteral("3×10")) {
        job.settings = Labels::withPreset(job.settings, Labels::presets().at(1));
        rows = 10, columns = 3, top = 8.5, stepX = 70, stepY = 28, cell = {70, 28};
    } else if (paper == QStringLiteral("4×10")) {
        job.settings = Labels::withPreset(job.settings, Labels::presets().at(2));
        rows = 10, columns = 4, top = 8.5, stepX = 52.5, stepY = 28, cell = {52.5, 28};
    } else if (paper == QStringLiteral("roll")) {
        job.settings.medium = Labels::Medium::Roll;
        job.settings.rollWidthMm = 50;
        job.settings.rollHeightMm = 30;
        cell = {50, 30};
    } else if (paper == QStringLiteral("cards A4")) {
        job.settings.cards = Labels::CardPaper::Sheet;
        rows = 5, columns = 2, left = 17.4, top = 7.5, stepX = 89.6, stepY = 57, cell = {85.6, 54};
    } else {
        job.settings.cards = Labels::CardPaper::OnePerPage;
        cell = {85.6, 54};
    }

    const Outcome<Labels::Plan> plan = Labels::plan(job);
    QVERIFY(plan);
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("LABELS_KEEP"));
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    QVERIFY(LabelPainter::writePdf(*plan, pdf, QStringLiteral("标签")));
    QCOMPARE(LabelScans::pageCount(pdf), pages);

    // Every page read whole: exactly the numbers meant for it, nothing else.
    const QStringList pictures = LabelScans::renderPages(pdf);
    QCOMPARE(pictures.size(), pages);
    QList<QStringList> meant(pages);
    QStringList cells;
    for (int i = 0; i < count; ++i) {
        const Expected at = expectedCell(i, start, rows, columns, left, top, stepX, stepY, cell);
        meant[at.page].append(job.items.at(i).number);
        // Each label's own cell cut out of its page: its number alone, whole.
        cells.append(LabelScans::cutOut(pictures.at(at.page), at.cellMm, QStringLiteral("cell-%1.png").arg(i)));
    }
    const QMap<QString, QStringList> wholePages = LabelScans::decode(pictures);
    for (int page = 0; page < pages; ++page) {
        QStringList read = wholePages.value(pictures.at(page));
        read.sort();
        meant[page].sort();
        QCOMPARE(read, meant[page]);
    }
    const QMap<QString, QStringList> inCells = LabelScans::decode(cells);
    for (int i = 0; i < count; ++i)
        QCOMPARE(inCells.value(cells.at(i)), QStringList{job.items.at(i).number});
}

QTEST_MAIN(LabelSheetsTest)
#include "tst_labelsheets.moc"
