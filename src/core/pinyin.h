#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Service items are found at the desk by the initials of their name's pinyin (洗车 -> XC).
// Text is GBK bytes throughout: a byte below 0x81 is ASCII, a lead byte from 0x81 with a
// trail byte from 0x40 is one double-byte character.

// Flags of PinyinCode; higher bits are ignored.
enum PinyinFlag : int {
    PinyinWholeSyllable = 1, // each hanzi gives its whole syllable, not its initial
    PinyinMarkUnknown = 2, // a double-byte character without a reading gives "?"
    PinyinKeepOthers = 4, // characters other than ASCII letters and digits stay
};

// The code of gbkText, at most maxLength characters. Negative flags give an empty code.
QByteArray PinyinCode(const QByteArray &gbkText, int flags, int maxLength);

// Unicode text in GBK, through glibc iconv. A character GBK has no code for becomes
// UnknownGbkCharacter, so it counts as a double-byte character without a reading.
QByteArray toGbk(const QString &text);
inline constexpr char UnknownGbkCharacter[] = "\xA1\xA1";

// What the service-item screen stores in pyjm for an item name.
QString pinyinCodeOf(const QString &name);

// Toneless syllables, numbered from 1; entry 394 is empty.
inline constexpr int PinyinSyllableCount = 405;
inline constexpr int PinyinSyllableSize = 7; // six letters and the terminating zero
extern const char PinyinSyllables[PinyinSyllableCount][PinyinSyllableSize];

// The syllable number (0: no reading) of GBK code lead L, trail T at
// (L - 0x81) * 191 + (T - 0x40).
inline constexpr int GbkTrailCount = 0xFE - 0x40 + 1;
inline constexpr int GbkSyllableIndexSize = (0xFE - 0x81 + 1) * GbkTrailCount;
extern const quint16 GbkSyllableIndex[GbkSyllableIndexSize];
inline int gbkSyllableSlot(unsigned char lead, unsigned char trail)
{
    return (lead - 0x81) * GbkTrailCount + trail - 0x40;
}

// The digits of the numbered symbols of row 0xA2, at [trail - 0xA1].
extern const char NumberSymbolDigits[0xFE - 0xA1 + 1][3];

// Latin for the Greek letters alpha to omega (row 0xA6), lower case.
extern const char GreekLetterLatin[24][3];
