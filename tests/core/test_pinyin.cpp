/*
 * Checks PinyinCode, which turns GBK bytes into an upper-case lookup code under a flags bitmask
 * and a length cap, along with toGbk, pinyinCodeOf and the two syllable tables. The rows in
 * code_data cover hanzi, ASCII, full-width forms, numbered symbols, undecodable bytes and the
 * limits, and cutIsPrefixOfWholeCode ties every capped result to the uncapped one. The table tests
 * check the shape of PinyinSyllables and GbkSyllableIndex, and gb2312Coverage uses the system
 * iconv to enumerate every assigned GB2312 hanzi independently of the code under test.
 */
#include "core/pinyin.h"
#include "support/testmain.h"

#include <QTest>

#include <climits>
#include <iconv.h>
#include <set>

namespace {

// Goes through toGbk, the function under test, so rows built with it also depend on its
// conversion.
QByteArray gbk(const char *utf8) { return toGbk(QString::fromUtf8(utf8)); }

// The character behind one GBK code, or an empty string where GBK assigns none.
QString fromGbk(const QByteArray &code)
{
    // Opened once and kept for the run; a system without a GBK converter stops the test outright.
    static const iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == iconv_t(-1))
        qFatal("iconv has no GBK");
    QByteArray in = code;
    char out[16];
    char *src = in.data();
    char *dst = out;
    size_t srcLeft = size_t(in.size());
    size_t dstLeft = sizeof out;
    // Resets the converter's shift state so one failed code cannot affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A conversion error or leftover input means GBK has no character for the code, shown as an
    // empty string.
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || srcLeft != 0)
        return {};
    return QString::fromUtf8(out, dst - out);
}

QByteArray doubleByte(unsigned char lead, unsigned char trail) { return QByteArray(1, char(lead)) + char(trail); }

} // namespace

class PinyinTest : public QObject {
    Q_OBJECT
private slots:
    void code_data()
    {
        // By the rows, flag 1 gives whole syllables, 2 marks characters without a reading with
        // '?', and 4 keeps brackets, blanks and ASCII punctuation; 255 is enough that no row here
        // gets cut.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("initials") << gbk("洗车") << 2 << 255 << QByteArray("XC");
        QTest::newRow("brackets dropped") << gbk("精洗(大车)") << 2 << 255 << QByteArray("JXDC");
        QTest::newRow("ASCII letters kept") << gbk("SUV打蜡") << 2 << 255 << QByteArray("SUVDL");
        QTest::newRow("blank dropped") << gbk("内饰清洗 2次") << 2 << 255 << QByteArray("NSQX2C");
        QTest::newRow("circled number") << gbk("①号位") << 2 << 255 << QByteArray("1HW");
        QTest::newRow("whole syllables") << gbk("洗车") << 3 << 255 << QByteArray("XICHE");
        QTest::newRow("whole syllables, chosen reading") << gbk("长城") << 3 << 255 << QByteArray("ZHANGCHENG");
        QTest::newRow("brackets kept") << gbk("精洗(大车)") << 6 << 255 << QByteArray("JX(DC)");
        QTest::newRow("blank kept") << gbk("内饰清洗 2次") << 6 << 255 << QByteArray("NSQX 2C");
        QTest::newRow("no reading marked") << gbk("给车") << 2 << 255 << QByteArray("?C");
        QTest::newRow("no reading dropped") << gbk("给车") << 0 << 255 << QByteArray("C");
        QTest::newRow("no reading, whole syllables") << gbk("给车") << 1 << 255 << QByteArray("CHE");
        QTest::newRow("no reading, whole syllables marked") << gbk("给车") << 3 << 255 << QByteArray("?CHE");
        QTest::newRow("full-width keeps case") << gbk("ａｂＣ１") << 2 << 255 << QByteArray("abC1");
        QTest::newRow("full-width bracket dropped") << gbk("（车）") << 2 << 255 << QByteArray("C");
        QTest::newRow("full-width bracket kept") << gbk("（车）") << 4 << 255 << QByteArray("(C)");
        // Rows given as raw bytes test codes that gbk() would not produce from readable text.
        QTest::newRow("full-width above 0x7E wraps") << QByteArray("\xA3\x41") << 6 << 255 << QByteArray("\xC1");
        QTest::newRow("full-width wraps to a dropped byte") << QByteArray("\xA3\x41") << 2 << 255 << QByteArray();
        QTest::newRow("Greek alpha") << gbk("α车") << 2 << 255 << QByteArray("AC");
        QTest::newRow("Greek capital theta") << gbk("Θ") << 0 << 255 << QByteArray("TH");
        QTest::newRow("Greek omega both cases") << gbk("ωΩ") << 0 << 255 << QByteArray("OO");
        QTest::newRow("Greek row beyond the letters") << QByteArray("\xA6\xB9\xA6\xD9") << 2 << 255 << QByteArray("??");
        QTest::newRow("small Roman ten") << gbk("ⅹ") << 2 << 255 << QByteArray("10");
        QTest::newRow("numbers with a full stop") << gbk("⒈⒛") << 2 << 255 << QByteArray("120");
        QTest::newRow("parenthesised numbers") << gbk("⑴⒇") << 2 << 255 << QByteArray("120");
        QTest::newRow("circled ten") << gbk("⑩") << 2 << 255 << QByteArray("10");
        QTest::newRow("parenthesised ideographs") << gbk("㈠㈩") << 2 << 255 << QByteArray("110");
        QTest::newRow("Roman twelve") << gbk("Ⅻ") << 2 << 255 << QByteArray("12");
        QTest::newRow("numbered row gap gives nothing")
            << QByteArray("\xA2\xAB\xA2\xE3\xA2\xFE") << 2 << 255 << QByteArray();
        QTest::newRow("numbered row low trail marked") << QByteArray("\xA2\x50") << 2 << 255 << QByteArray("?");
        QTest::newRow("numbered row low trail dropped") << QByteArray("\xA2\x50") << 0 << 255 << QByteArray();
        QTest::newRow("punctuation row marked") << gbk("洗、车") << 2 << 255 << QByteArray("X?C");
        QTest::newRow("punctuation row not kept") << gbk("洗、车") << 4 << 255 << QByteArray("XC");
        QTest::newRow("kana rows marked") << gbk("あア") << 2 << 255 << QByteArray("??");
        QTest::newRow("box-drawing row marked") << gbk("─") << 2 << 255 << QByteArray("?");
        QTest::newRow("extension hanzi") << gbk("丂") << 2 << 255 << QByteArray("K");
        QTest::newRow("lower case made upper") << QByteArray("suv-9") << 0 << 255 << QByteArray("SUV9");
        QTest::newRow("lower case made upper, others kept") << QByteArray("suv-9") << 4 << 255 << QByteArray("SUV-9");
        // A lead byte at the end of the text, with no trail byte, is dropped unless flag 4 keeps
        // it.
        QTest::newRow("lone lead byte dropped") << QByteArray("A\xB0") << 2 << 255 << QByteArray("A");
        QTest::newRow("lone lead byte kept") << QByteArray("A\xB0") << 4 << 255 << QByteArray("A\xB0");
        QTest::newRow("lead byte before a low byte") << QByteArray("\xB0\x31") << 2 << 255 << QByteArray("1");
        QTest::newRow("lead byte before a low byte, kept")
            << QByteArray("\xB0\x31") << 4 << 255 << QByteArray("\xB0\x31");
        QTest::newRow("byte 0x80 is single") << QByteArray("\x80\x41") << 6 << 255 << QByteArray("\x80\x41");
        QTest::newRow("lead byte 0xFF") << QByteArray("\xFF\xA1") << 2 << 255 << QByteArray("?");
        QTest::newRow("trail byte 0xFF") << QByteArray("\xB0\xFF") << 2 << 255 << QByteArray("?");
        QTest::newRow("trail byte 0x7F") << QByteArray("\xB0\x7F") << 2 << 255 << QByteArray("?");
        // The cap counts output bytes: with whole syllables and a cap of 3, 庄 gives ZHU.
        QTest::newRow("cut") << gbk("洗车打蜡") << 2 << 2 << QByteArray("XC");
        QTest::newRow("cut inside a syllable") << gbk("庄") << 1 << 3 << QByteArray("ZHU");
        QTest::newRow("cut inside digits") << gbk("⑩") << 2 << 1 << QByteArray("1");
        // A cap of zero or below, empty text and negative flags all give an empty code.
        QTest::newRow("maximum zero") << gbk("洗车") << 2 << 0 << QByteArray();
        QTest::newRow("maximum negative") << gbk("洗车") << 2 << -1 << QByteArray();
        QTest::newRow("empty text") << QByteArray() << 2 << 255 << QByteArray();
        QTest::newRow("negative flags") << gbk("洗车") << -1 << 255 << QByteArray();
        QTest::newRow("most negative flags") << gbk("洗车") << INT_MIN << 255 << QByteArray();
        // Bits above the low three are ignored, so 1024|8|2 acts as 2.
        QTest::newRow("higher bits ignored") << gbk("给车") << (1024 | 8 | 2) << 255 << QByteArray("?C");
        QTest::newRow("highest bit below the sign") << gbk("洗车") << (INT_MAX & ~7) << 255 << QByteArray("XC");
    }
    void code()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, flags);
        QFETCH(int, maxLength);
        QFETCH(QByteArray, expected);
        QCOMPARE(PinyinCode(text, flags, maxLength), expected);
    }

    // The walk stops early at the maximum; what it returns must be the start of the whole code.
    void cutIsPrefixOfWholeCode()
    {
        // Mixes every kind of input, ending in bytes that need marking or dropping, so the prefix
        // check covers each path.
        const QByteArray text = gbk("ＳＵＶ精洗(大车)①号位 α给Θ⑩x") + QByteArray("\xA2\x50\xB0");
        // For each of the eight low flag values, every cap from 0 to two past the whole length
        // must give whole.left(max).
        for (int flags = 0; flags < 8; ++flags) {
            const QByteArray whole = PinyinCode(text, flags, INT_MAX);
            // A non-empty whole code keeps the cap loop from passing trivially.
            QVERIFY(!whole.isEmpty());
            for (int max = 0; max <= whole.size() + 2; ++max)
                QCOMPARE(PinyinCode(text, flags, max), whole.left(max));
        }
    }

    // Each row first checks the GBK bytes against toGbk, then the full syllable with flags 3 and
    // its first letter with flags 2; 行, 长, 重 and 乐 show which single reading is chosen, and the
    // '?' rows are the three hanzi without one.
    void tellingRows_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QByteArray>("gbkCode");
        QTest::addColumn<QByteArray>("syllable");
        QTest::newRow("啊") << "啊" << QByteArray("\xB0\xA1") << QByteArray("A");
        QTest::newRow("中") << "中" << QByteArray("\xD6\xD0") << QByteArray("ZHONG");
        QTest::newRow("洗") << "洗" << QByteArray("\xCF\xB4") << QByteArray("XI");
        QTest::newRow("车") << "车" << QByteArray("\xB3\xB5") << QByteArray("CHE");
        QTest::newRow("庄") << "庄" << QByteArray("\xD7\xAF") << QByteArray("ZHUANG");
        QTest::newRow("行") << "行" << QByteArray("\xD0\xD0") << QByteArray("HANG");
        QTest::newRow("长") << "长" << QByteArray("\xB3\xA4") << QByteArray("ZHANG");
        QTest::newRow("重") << "重" << QByteArray("\xD6\xD8") << QByteArray("ZHONG");
        QTest::newRow("乐") << "乐" << QByteArray("\xC0\xD6") << QByteArray("LE");
        QTest::newRow("佛") << "佛" << QByteArray("\xB7\xF0") << QByteArray("?");
        QTest::newRow("给") << "给" << QByteArray("\xB8\xF8") << QByteArray("?");
        QTest::newRow("髟") << "髟" << QByteArray("\xF7\xD4") << QByteArray("?");
    }
    void tellingRows()
    {
        QFETCH(QString, character);
        QFETCH(QByteArray, gbkCode);
        QFETCH(QByteArray, syllable);
        QCOMPARE(toGbk(character), gbkCode);
        QCOMPARE(PinyinCode(gbkCode, 3, 255), syllable);
        QCOMPARE(PinyinCode(gbkCode, 2, 255), syllable.left(1));
    }

    void syllableList()
    {
        // Syllable number k sits at index k - 1, so the list runs from 1 to 405.
        QCOMPARE(sizeof PinyinSyllables / sizeof PinyinSyllables[0], size_t(405));
        const char *start[] = { "a", "ai", "an", "ang", "ao", "ba", "bai" };
        for (int i = 0; i < 7; ++i)
            QCOMPARE(PinyinSyllables[i], start[i]);
        QCOMPARE(PinyinSyllables[393 - 1], "zuo");
        // Number 394 is the only empty entry and is skipped in the checks below.
        QCOMPARE(PinyinSyllables[394 - 1], "");
        const char *late[] = { "ei", "m", "n", "dia", "cen", "nou", "jv", "qv", "xv", "lv", "nv" };
        for (int i = 0; i < 11; ++i)
            QCOMPARE(PinyinSyllables[395 - 1 + i], late[i]);
        std::set<QByteArray> seen;
        for (int k = 1; k <= 405; ++k) {
            const QByteArray s(PinyinSyllables[k - 1]);
            if (k == 394)
                continue;
            // Every other entry is 1 to 6 lower-case letters and appears only once.
            QVERIFY2(!s.isEmpty() && s.size() <= 6, s);
            for (char c : s)
                QVERIFY2(c >= 'a' && c <= 'z', s);
            QVERIFY2(seen.insert(s).second, s);
        }
    }

    void indexShape()
    {
        // 126 lead bytes (0x81..0xFE) times 191 trail bytes (0x40..0xFE) gives 24066 slots, the
        // first at 0 and the last at 24065.
        QCOMPARE(sizeof GbkSyllableIndex / sizeof GbkSyllableIndex[0], size_t(24066));
        QCOMPARE(gbkSyllableSlot(0x81, 0x40), 0);
        QCOMPARE(gbkSyllableSlot(0xFE, 0xFE), 24065);
        for (int i = 0; i < GbkSyllableIndexSize; ++i)
            QVERIFY2(GbkSyllableIndex[i] <= 405 && GbkSyllableIndex[i] != 394, qPrintable(QString::number(i)));
        // Lead rows 0xA1..0xA9 map to 0, which names no syllable since syllables are numbered from
        // 1.
        for (int lead = 0xA1; lead <= 0xA9; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail)
                QCOMPARE(GbkSyllableIndex[gbkSyllableSlot(lead, trail)], quint16(0));
    }

    // Every GB2312 hanzi has an initial but the three that the desk leaves without one.
    void gb2312Coverage()
    {
        int assigned = 0;
        QString withoutReading;
        // Walks lead 0xB0..0xF7 and trail 0xA1..0xFE; iconv says which codes are assigned.
        for (int lead = 0xB0; lead <= 0xF7; ++lead) {
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                const QString ch = fromGbk(doubleByte(lead, trail));
                if (ch.isEmpty())
                    continue;
                ++assigned;
                QCOMPARE(ch.size(), 1);
                // Each assigned code is one character in the CJK range 0x4E00..0x9FFF.
                QVERIFY(ch[0].unicode() >= 0x4E00 && ch[0].unicode() <= 0x9FFF);
                // Flags 0 gives a hanzi without a reading an empty code instead of '?', which is
                // how they are collected.
                const QByteArray initial = PinyinCode(doubleByte(lead, trail), 0, 255);
                if (initial.isEmpty())
                    withoutReading += ch;
                else
                    QVERIFY2(initial.size() == 1 && initial[0] >= 'A' && initial[0] <= 'Z', qPrintable(ch));
            }
        }
        // 6763 assigned hanzi, of which exactly three have no initial.
        QCOMPARE(assigned, 6763);
        QCOMPARE(withoutReading, QString::fromUtf8("佛给髟"));
    }

    void toGbkMarksCharactersGbkLacks()
    {
        QCOMPARE(toGbk(QString()), QByteArray());
        QCOMPARE(toGbk("SUV 9"), QByteArray("SUV 9"));
        // Both a character outside the Basic Multilingual Plane and one with no GBK code become
        // UnknownGbkCharacter.
        QCOMPARE(toGbk(QString::fromUtf8("洗😀车𠀀")),
            QByteArray("\xCF\xB4") + UnknownGbkCharacter + QByteArray("\xB3\xB5") + UnknownGbkCharacter);
        // The unknown marker is written as '?' under flag 2 and dropped under flag 4.
        QCOMPARE(PinyinCode(UnknownGbkCharacter, 2, 255), QByteArray("?"));
        QCOMPARE(PinyinCode(UnknownGbkCharacter, 4, 255), QByteArray());
    }

    void itemNameCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        // pinyinCodeOf trims surrounding blanks, uses initials, marks characters without a reading
        // or without a GBK code with '?', and caps the result at 255.
        QTest::newRow("plain") << "洗车"
                               << "XC";
        QTest::newRow("blanks around") << "  精洗(大车)\t "
                                       << "JXDC";
        QTest::newRow("character without GBK code") << "洗😀车"
                                                    << "X?C";
        QTest::newRow("no reading") << "给车"
                                    << "?C";
        QTest::newRow("full-width") << "ａｂＣ１"
                                    << "abC1";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks only") << "   "
                                     << "";
        // 300 copies of 车 give only 255 letters.
        QTest::newRow("cut at 255") << QString(300, QChar(u'车')) << QString(255, QChar(u'C'));
    }
    void itemNameCode()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(pinyinCodeOf(name), code);
    }
};

CARWASH_TEST(PinyinTest)
#include "test_pinyin.moc"
