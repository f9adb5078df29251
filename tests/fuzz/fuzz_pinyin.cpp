// PinyinCode on arbitrary bytes, flags and lengths, checked against a plain reading of the
// rules (no early stop, cut at the end) and against the code's invariants.
//   fuzz_pinyin -max_total_time=600 corpus/
#include "core/pinyin.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Prints the failing case with the text in hex, so the exact bytes can be fed back in, then
// aborts, which libFuzzer treats as a crash and saves the input.
void fail(const char *what, const QByteArray &text, int flags, int maxLength)
{
    std::fprintf(stderr, "%s: flags %d, maximum %d, text %s\n", what, flags, maxLength, text.toHex().constData());
    std::abort();
}

// Only ASCII letters and digits count, whatever the locale, so no byte from 0x80 up is ever taken
// for a letter.
bool alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Upper-cases ASCII letters only, by subtracting 0x20; every other byte passes through unchanged.
std::string upper(const char *s)
{
    std::string out;
    for (; *s; ++s)
        out += char(*s >= 'a' && *s <= 'z' ? *s - 0x20 : *s);
    return out;
}

// Reads the text as pairs where a pair can start and as single bytes otherwise, and builds the
// whole code before any cut. Negative flags give an empty code, whatever the text.
QByteArray reference(const QByteArray &text, int flags, int maxLength)
{
    if (flags < 0)
        return {};
    const bool whole = flags & 1, mark = flags & 2, keep = flags & 4;
    std::string out;
    for (qsizetype i = 0; i < text.size();) {
        const unsigned char c = text[i];
        const unsigned char n = i + 1 < text.size() ? text[i + 1] : 0;
        // A byte below 0x81 stands alone, as does a lead byte whose follower is below 0x40 or
        // missing (n is 0 at the end). It is kept, with ASCII letters upper-cased, only when keep
        // is set or it is a letter or digit.
        if (c < 0x81 || n < 0x40) {
            if (keep || alnum(c))
                out += char(c >= 'a' && c <= 'z' ? c - 0x20 : c);
            ++i;
            continue;
        }
        std::string piece;
        bool reading = true;
        // For n from 0xA1 to 0xFE, entry n − 0xA1 of the number-symbol table is taken. A follower
        // of 0xFF reads as an empty piece that still counts as read, and a follower below 0xA1 is
        // unread.
        if (c == 0xA2) {
            if (n >= 0xA1)
                piece = n <= 0xFE ? NumberSymbolDigits[n - 0xA1] : "";
            else
                reading = false;
        } else if (c == 0xA3) {
            // Full-width ASCII is the follower minus 0x80, wrapped to a byte: 0xA3 0xC1 gives
            // 0x41, 'A'. The result is not upper-cased. A dropped character leaves an empty piece
            // that counts as read, so it is never marked.
            const unsigned char b = (n - 0x80) % 256;
            if (keep || alnum(b))
                piece = char(b);
        } else if (c == 0xA6) {
            // Capitals (0xA1–0xB8) and small letters (0xC1–0xD8) index the same 24-entry table, so
            // both give the same upper-cased name.
            if (n >= 0xA1 && n <= 0xB8)
                piece = upper(GreekLetterLatin[n - 0xA1]);
            else if (n >= 0xC1 && n <= 0xD8)
                piece = upper(GreekLetterLatin[n - 0xC1]);
            else
                reading = false;
        } else {
            // The table has 191 entries per lead byte, one for each follower from 0x40 to 0xFE:
            // 0x82 0x41 reads entry 191 + 1 = 192. A 0xFF on either side lies outside the table
            // and reads as unread. A 0 in the table also means no syllable, so syllables are
            // numbered from 1.
            const int k = (c <= 0xFE && n <= 0xFE) ? GbkSyllableIndex[(c - 0x81) * 191 + (n - 0x40)] : 0;
            if (k == 0)
                reading = false;
            else if (whole)
                piece = upper(PinyinSyllables[k - 1]);
            else
                piece = upper(PinyinSyllables[k - 1]).substr(0, 1);
        }
        // Only an unread pair becomes '?'; a pair that read as empty adds nothing.
        if (!reading && mark)
            piece = "?";
        out += piece;
        // Both bytes go with the pair even when it is unread, so its follower never starts a
        // character of its own.
        i += 2;
    }
    // The cut is made only at the end, so it can fall inside a syllable; a zero or negative
    // maximum gives an empty code.
    if (maxLength <= 0)
        return {};
    return QByteArray(out.data(), qsizetype(std::min<size_t>(out.size(), size_t(maxLength))));
}

} // namespace

// The first four bytes are the flags and the next two the maximum, both in the machine's byte
// order; the rest is the text. Inputs shorter than six bytes are skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    int32_t flags;
    int16_t shortMax;
    std::memcpy(&flags, data, 4);
    std::memcpy(&shortMax, data + 4, 2);
    // Mostly small maxima, where the cut falls inside the text; sometimes none at all.
    const int maxLength = shortMax == INT16_MAX ? INT_MAX : shortMax == INT16_MIN ? INT_MIN : shortMax;
    // Raw data: no terminating zero, so a read past the end shows.
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 6), qsizetype(size - 6));

    const QByteArray code = PinyinCode(text, flags, maxLength);
    if (code != reference(text, flags, maxLength))
        fail("differs from the reference", text, flags, maxLength);
    // A negative maximum counts as zero here, so the code may never be longer than the maximum.
    if (code.size() > std::max(maxLength, 0))
        fail("longer than the maximum", text, flags, maxLength);
    if (flags < 0 && !code.isEmpty())
        fail("negative flags gave a code", text, flags, maxLength);
    if (flags >= 0 && !(flags & PinyinWholeSyllable) && code.size() > text.size())
        fail("initials longer than the text", text, flags, maxLength);
    if (flags >= 0 && code.size() > 3 * text.size())
        fail("syllables longer than three per byte", text, flags, maxLength);
    // Without keep, the only characters allowed are letters, digits and '?', and '?' only when
    // unknown characters are marked.
    if (flags >= 0 && !(flags & PinyinKeepOthers)) {
        for (char ch : code) {
            if (!alnum(ch) && ch != '?')
                fail("other character not dropped", text, flags, maxLength);
            if (ch == '?' && !(flags & PinyinMarkUnknown))
                fail("unmarked character marked", text, flags, maxLength);
        }
    }
    // Only the low three bits may matter: masking off the rest must give the same code.
    if (flags >= 0 && PinyinCode(text, flags & 7, maxLength) != code)
        fail("higher bits changed the code", text, flags, maxLength);
    // The cut code must be the uncut code cut at the maximum, so cutting never changes what comes
    // before the cut.
    if (PinyinCode(text, flags, INT_MAX).left(std::max(maxLength, 0)) != code)
        fail("cut is not the start of the whole code", text, flags, maxLength);

    // The screen's call on the same bytes read as UTF-8.
    const QString name = QString::fromUtf8(text);
    // The helper gets the same bytes decoded as UTF-8 and must give at most 255 characters, each
    // an ASCII letter, a digit or '?'.
    const QString itemCode = pinyinCodeOf(name);
    if (itemCode.size() > 255)
        fail("item code longer than 255", text, flags, maxLength);
    for (QChar ch : itemCode)
        if (ch.unicode() > 0x7F || !(alnum(uchar(ch.unicode())) || ch == u'?'))
            fail("item code not letters, digits and ?", text, flags, maxLength);
    // Every character of the name is one GBK character, those GBK lacks included.
    const QByteArray gbk = toGbk(name);
    qsizetype characters = 0;
    // Counts GBK characters with the same lead/follower test the reference uses, and needs one for
    // each code point of the name. For example, "a中" must encode as one single byte and one pair:
    // two characters for two code points.
    for (qsizetype i = 0; i < gbk.size(); ++characters)
        i += (uchar(gbk[i]) >= 0x81 && i + 1 < gbk.size() && uchar(gbk[i + 1]) >= 0x40) ? 2 : 1;
    if (characters != name.toUcs4().size())
        fail("GBK text has not one character per character", text, flags, maxLength);
    return 0;
}
