/*
 * Checks Pinyin::initials, which turns a title into a search key. A Chinese character with a
 * reading becomes the upper-case initial of its reading. ASCII letters are upper-cased, and other
 * text, including characters whose reading starts with a vowel, is kept as it is.
 */
#include "common/Pinyin.h"

#include <QTest>

class PinyinTest : public QObject {
    Q_OBJECT

private slots:
    void initials_data();
    void initials();
    void twelveCharacterTitleGivesTwelveLetters();
};

void PinyinTest::initials_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");

    // The documented results.
    QTest::newRow("三国志") << u"三国志"_qs << u"SGZ"_qs;
    QTest::newRow("ASCII letters upper-cased before Chinese") << u"DOS入门"_qs << u"DOSRM"_qs;
    QTest::newRow("digits and space pass through") << u"3D 动画"_qs << u"3D DH"_qs;
    QTest::newRow("vowel-initial syllable keeps the character") << u"安徒生"_qs << u"安TS"_qs;
    QTest::newRow("full-width brackets kept") << u"（上）"_qs << u"（S）"_qs;
    // A null string gives a null key.
    QTest::newRow("empty") << QString() << QString();

    // Our own cases.
    QTest::newRow("zh ch sh give Z C S") << u"中国出山水"_qs << u"ZGCSS"_qs;
    QTest::newRow("y counts as an initial") << u"一"_qs << u"Y"_qs;
    QTest::newRow("w counts as an initial") << u"王"_qs << u"W"_qs;
    // Each of these readings starts with a vowel, so every character stays itself.
    QTest::newRow("more vowel starts kept: 爱 二 欧 阿 额") << u"爱二欧阿额"_qs << u"爱二欧阿额"_qs;
    // For a character with several readings, the first one decides.
    QTest::newRow("polyphonic 重 takes its first reading zhong") << u"重"_qs << u"Z"_qs;
    QTest::newRow("polyphonic 行 takes xing, not hang") << u"银行"_qs << u"YX"_qs;
    QTest::newRow("polyphonic 长 takes zhang, 乐 le, 还 hai") << u"长乐还"_qs << u"ZLH"_qs;
    QTest::newRow("syllabic nasal 嗯 gives N") << u"嗯"_qs << u"N"_qs;
    QTest::newRow("ling zero 〇 gives L") << u"〇"_qs << u"L"_qs;
    QTest::newRow("mixed ASCII punctuation and Chinese") << u"c++编程(第2版)"_qs << u"C++BC(D2B)"_qs;
    QTest::newRow("lower-case ASCII between characters") << u"哈利pot特"_qs << u"HLPOTT"_qs;
    QTest::newRow("full-width punctuation kept") << u"《三国》，。！"_qs << u"《SG》，。！"_qs;
    // Only ASCII letters are upper-cased; full-width ones are left alone.
    QTest::newRow("full-width letters stay themselves, not upper-cased") << u"ＡＢｃ１"_qs << u"ＡＢｃ１"_qs;
    QTest::newRow("Greek and kana (GBK symbols without reading) kept") << u"αβあア"_qs << u"αβあア"_qs;
    QTest::newRow("outside GBK: extension-B Han with a reading gives its initial") << u"𠀀"_qs << u"H"_qs;
    QTest::newRow("outside GBK: Hangul kept") << u"한"_qs << u"한"_qs;
    // The two UTF-16 units of the emoji stay together and are not split or replaced.
    QTest::newRow("outside GBK: emoji (surrogate pair) kept whole") << u"书😀本"_qs << u"S😀B"_qs;
    QTest::newRow("control characters pass through") << u"三\t国\n"_qs << u"S\tG\n"_qs;
}

void PinyinTest::initials() {
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(Pinyin::initials(text), key);
}

// The key is not cut to what a user may type into the pinyin box.
void PinyinTest::twelveCharacterTitleGivesTwelveLetters() {
    const QString title = u"中华人民共和国万岁万万岁"_qs;
    // All twelve characters lie in the basic plane, so the UTF-16 size equals the character count.
    QCOMPARE(title.size(), 12);
    QCOMPARE(Pinyin::initials(title), u"ZHRMGHGWSWWS"_qs);
}

// Pinyin needs no application object, so none is created.
QTEST_APPLESS_MAIN(PinyinTest)
#include "tst_pinyin.moc"
