#include "core/pinyin.h"

#include "data/text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>

// clang-format off
const char NumberSymbolDigits[0xFE - 0xA1 + 1][3] = {
    // 0xA1-0xAA small Roman numerals
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    // 0xAB-0xB0
    "", "", "", "", "", "",
    // 0xB1-0xC4 with a full stop
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    // 0xC5-0xD8 parenthesised
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    // 0xD9-0xE2 circled
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    // 0xE3-0xE4
    "", "",
    // 0xE5-0xEE parenthesised ideographs
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    // 0xEF-0xF0
    "", "",
    // 0xF1-0xFC Roman numerals
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
    // 0xFD-0xFE
    "", ""};

const char GreekLetterLatin[24][3] = {
    "a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m",
    "n", "x", "o", "p", "r", "s", "t", "u", "ph", "kh", "ps", "o"};
// clang-format on

namespace {

constexpr bool isAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr std::array<unsigned char, 256> makeAlnum()
{
    std::array<unsigned char, 256> t {};
    for (int c = 0; c < 256; ++c)
        t[c] = isAsciiAlnum(c);
    return t;
}

constexpr std::array<char, 256> makeUpper()
{
    std::array<char, 256> t {};
    for (int c = 0; c < 256; ++c)
        t[c] = char(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    return t;
}

// Looked up, not compared: the single-byte path runs for every ASCII character.
constexpr auto kAlnum = makeAlnum();
constexpr auto kUpper = makeUpper();

// Syllables and Latin are stored in lower case; the code wants capitals.
char *appendUpper(char *p, const char *s)
{
    for (; *s; ++s)
        *p++ = char(*s - 0x20);
    return p;
}

// The syllables in capitals, padded so that one fixed-size copy takes any of them.
struct UpperSyllable {
    char text[8];
    int length;
};

const std::array<UpperSyllable, PinyinSyllableCount + 1> &upperSyllables()
{
    static const auto table = [] {
        std::array<UpperSyllable, PinyinSyllableCount + 1> t {};
        for (int k = 1; k <= PinyinSyllableCount; ++k)
            t[k].length = int(appendUpper(t[k].text, PinyinSyllables[k - 1]) - t[k].text);
        return t;
    }();
    return table;
}

// Rows 0xA2 (numbered symbols), 0xA3 (full-width ASCII) and 0xA6 (Greek).
char *appendSymbol(char *p, unsigned char c, unsigned char n, bool mark, bool keep)
{
    if (c == 0xA2) {
        if (n >= 0xA1) {
            // 0xFF has no symbol behind it, so no digits either.
            const char *digits = n <= 0xFE ? NumberSymbolDigits[n - 0xA1] : "";
            while (*digits)
                *p++ = *digits++;
        } else if (mark) {
            *p++ = '?';
        }
    } else if (c == 0xA3) {
        // Full-width forms sit 0x80 above ASCII; their case is kept.
        const unsigned char b = (n - 0x80) & 0xFF;
        if (keep || kAlnum[b])
            *p++ = char(b);
    } else if (n >= 0xA1 && n <= 0xB8) {
        p = appendUpper(p, GreekLetterLatin[n - 0xA1]);
    } else if (n >= 0xC1 && n <= 0xD8) {
        p = appendUpper(p, GreekLetterLatin[n - 0xC1]);
    } else if (mark) {
        *p++ = '?';
    }
    return p;
}

// One converter per thread, opened on first use; iconv_t is not safe to share.
class GbkEncoder {
public:
    GbkEncoder()
        : cd_(iconv_open("GBK", "UTF-8"))
    {
    }
    ~GbkEncoder()
    {
        if (ok())
            iconv_close(cd_);
    }
    GbkEncoder(const GbkEncoder &) = delete;
    GbkEncoder &operator=(const GbkEncoder &) = delete;
    bool ok() const { return cd_ != iconv_t(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Bytes in the UTF-8 sequence led by b (at least one, so a stray byte is skipped alone).
int utf8SequenceLength(unsigned char b)
{
    if (b >= 0xF0)
        return 4;
    if (b >= 0xE0)
        return 3;
    if (b >= 0xC0)
        return 2;
    return 1;
}

} // namespace

QByteArray PinyinCode(const QByteArray &gbkText, int flags, int maxLength)
{
    if (flags < 0 || maxLength <= 0 || gbkText.isEmpty())
        return {};
    const bool whole = flags & PinyinWholeSyllable;
    const bool mark = flags & PinyinMarkUnknown;
    const bool keep = flags & PinyinKeepOthers;
    const auto *in = reinterpret_cast<const unsigned char *>(gbkText.constData());
    const qsizetype size = gbkText.size();

    // A character gives at most one byte of code per byte of text, a whole syllable at most
    // three (six letters from two bytes). The walk stops once the limit is reached, and the
    // slack takes the last piece, copied at its padded size, before the cut.
    const qsizetype limit = std::min<qsizetype>(maxLength, whole ? 3 * size : size);
    constexpr qsizetype slack = sizeof(UpperSyllable::text);
    QByteArray out(limit + slack, Qt::Uninitialized);
    char *const begin = out.data();
    char *const end = begin + limit;
    char *p = begin;
    const UpperSyllable *syllables = upperSyllables().data();

    qsizetype i = 0;
    while (i < size && p < end) {
        const unsigned char c = in[i];
        const unsigned char n = i + 1 < size ? in[i + 1] : 0;
        if (c < 0x81 || n < 0x40) {
            // Written always, kept only when it counts: no branch on the character.
            *p = kUpper[c];
            p += keep | kAlnum[c];
            ++i;
            continue;
        }
        i += 2;
        if (c >= 0xA2 && c <= 0xA6 && c != 0xA4 && c != 0xA5) [[unlikely]] {
            p = appendSymbol(p, c, n, mark, keep);
            continue;
        }
        const unsigned k = (c == 0xFF || n == 0xFF) ? 0 : GbkSyllableIndex[gbkSyllableSlot(c, n)];
        if (k == 0) {
            if (mark)
                *p++ = '?';
        } else if (whole) {
            std::memcpy(p, syllables[k].text, sizeof syllables[k].text);
            p += syllables[k].length;
        } else {
            *p = syllables[k].text[0];
            p += syllables[k].length != 0;
        }
    }
    out.truncate(std::min<qsizetype>(p - begin, limit));
    return out;
}

QByteArray toGbk(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return {};
    // Every character takes at least as many bytes in UTF-8 as in GBK, the marker included,
    // except a stray byte; twice the length covers that too.
    QByteArray out(2 * utf8.size(), Qt::Uninitialized);
    char *src = utf8.data();
    size_t srcLeft = size_t(utf8.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());

    thread_local GbkEncoder encoder;
    if (!encoder.ok()) {
        // Without the converter only ASCII is known; everything else has no reading.
        for (qsizetype i = 0; i < utf8.size(); i += utf8SequenceLength(utf8[i])) {
            if (uchar(utf8[i]) < 0x80) {
                *dst++ = utf8[i];
            } else {
                *dst++ = UnknownGbkCharacter[0];
                *dst++ = UnknownGbkCharacter[1];
            }
        }
        out.truncate(dst - out.data());
        return out;
    }

    iconv(encoder.get(), nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
        if (iconv(encoder.get(), &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break; // cannot happen: the output has room for everything
        // No GBK code for this character.
        *dst++ = UnknownGbkCharacter[0];
        *dst++ = UnknownGbkCharacter[1];
        dstLeft -= 2;
        const size_t skip = std::min<size_t>(utf8SequenceLength(uchar(*src)), srcLeft);
        src += skip;
        srcLeft -= skip;
    }
    iconv(encoder.get(), nullptr, nullptr, &dst, &dstLeft);
    out.truncate(dst - out.data());
    return out;
}

QString pinyinCodeOf(const QString &name)
{
    return QString::fromLatin1(PinyinCode(toGbk(trimText(name)), PinyinMarkUnknown, 255));
}
