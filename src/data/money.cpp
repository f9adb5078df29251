/*
 * Parses operator text into Money, reads it from database values, formats it and multiplies
 * amounts, all in whole ten-thousandths held in 64-bit integers, with 128-bit ones for products.
 * Every rounding sends halves away from zero: formatTo goes through divRound, while parse and
 * times round on their own.
 */
#include "data/money.h"

#include <limits>

namespace {

// Divides with halves rounded away from zero.
qint64 divRound(qint64 value, qint64 divisor)
{
    // Division truncates toward zero, so the remainder takes the sign of value; doubling its
    // magnitude finds a half, e.g. -15/10 gives q=-1, r=-5, and 10>=10 makes it -2.
    const qint64 q = value / divisor;
    const qint64 r = value % divisor;
    if (2 * (r < 0 ? -r : r) >= divisor)
        return value < 0 ? q - 1 : q + 1;
    return q;
}

} // namespace

std::optional<Money> Money::parse(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (s[0] == u'+' || s[0] == u'-') {
        negative = s[0] == u'-';
        ++i;
    }
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 100;
    qint64 whole = 0;
    int wholeDigits = 0;
    // The check on unicode() keeps out non-ASCII digits that isDigit() accepts.
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i, ++wholeDigits) {
        whole = whole * 10 + (s[i].unicode() - '0');
        // Keeping whole at most max/1,000,000 means whole*Scale plus the fraction below cannot
        // overflow.
        if (whole > limit / Scale)
            return std::nullopt;
    }
    qint64 fraction = 0; // in units of 10^-5, one digit beyond the scale for rounding
    int fractionDigits = 0;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i, ++fractionDigits) {
            const int d = s[i].unicode() - '0';
            // Digits past the fifth are read and dropped; only the fifth decides the rounding.
            if (fractionDigits < 5)
                fraction = fraction * 10 + d;
        }
    }
    // Trailing characters, and text with no digits at all such as "-" or ".", are refused; "5."
    // and ".5" pass.
    if (i != s.size() || wholeDigits + fractionDigits == 0)
        return std::nullopt;
    // "1.5" pads to 50000, so the fraction always has five digits.
    for (int k = fractionDigits; k < 5; ++k)
        fraction *= 10;
    qint64 ten = whole * Scale + fraction / 10;
    const int last = int(fraction % 10);
    // "1.23456" gives 10000 + 2345 = 12345, and the fifth digit 6 makes it 12346.
    if (last >= 5) // the fifth decimal decides: halves go away from zero
        ++ten;
    // The sign is applied after rounding, so -1.23455 becomes -12346, away from zero.
    return Money(negative ? -ten : ten);
}

std::optional<Money> Money::fromDb(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 raw = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return Money(raw);
}

int Money::formatTo(char *out, int decimals) const
{
    // For 2 decimals unit is 100: raw 12345 divides to 123 (remainder 45, 90<100), written "1.23".
    qint64 unit = 1;
    for (int k = decimals; k < 4; ++k)
        unit *= 10;
    const qint64 scaled = divRound(raw_, unit); // value in 10^-decimals
    const bool negative = scaled < 0;
    // Negating as unsigned also handles the smallest qint64.
    quint64 mag = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
    // Digits from the end, the decimals first.
    char digits[32];
    int n = 0;
    for (int k = 0; k < decimals; ++k, mag /= 10)
        digits[n++] = char('0' + mag % 10);
    if (decimals > 0)
        digits[n++] = '.';
    // At least one whole digit is written, so raw 5000 with 2 decimals gives "0.50".
    do {
        digits[n++] = char('0' + mag % 10);
        mag /= 10;
    } while (mag > 0);
    int length = 0;
    if (negative)
        out[length++] = '-';
    while (n > 0)
        out[length++] = digits[--n];
    return length;
}

QString Money::formatDecimals(int decimals) const
{
    char text[32];
    return QString::fromLatin1(text, formatTo(text, decimals));
}

QString Money::format0() const { return formatDecimals(0); }
QString Money::format00() const { return formatDecimals(2); }

QString Money::toPlainString() const
{
    // Written from the end in one buffer: the trail writes four amounts at every swipe.
    const bool negative = raw_ < 0;
    const quint64 mag = negative ? quint64(0) - quint64(raw_) : quint64(raw_);
    quint64 fraction = mag % Scale;
    quint64 whole = mag / Scale;
    int decimals = 4;
    // Trailing zeros go: raw 5000 leaves fraction 5 with one decimal, "0.5"; raw 10000 leaves no
    // point at all.
    while (decimals > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    char16_t text[32];
    int at = 32;
    for (int k = 0; k < decimals; ++k, fraction /= 10)
        text[--at] = char16_t(u'0' + fraction % 10);
    if (decimals > 0)
        text[--at] = u'.';
    do {
        text[--at] = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (negative)
        text[--at] = u'-';
    return QString(reinterpret_cast<const QChar *>(text + at), 32 - at);
}

std::optional<Money> Money::times(Money factor) const
{
    // 15000 (1.5) times 8500 (0.85) is 127,500,000, and dividing by Scale gives 12750 (1.275).
    const __int128 product = __int128(raw_) * factor.raw_;
    const __int128 q = product / Scale;
    const __int128 r = product % Scale;
    __int128 result = q;
    if (2 * (r < 0 ? -r : r) >= Scale)
        result += product < 0 ? -1 : 1;
    if (result > std::numeric_limits<qint64>::max() || result < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return Money(qint64(result));
}
