#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

// An amount of money as a whole count of ten-thousandths. Amounts never pass through
// float or double, so what the operator types is what is stored.
class Money {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 raw) { return Money(raw); }
    static constexpr Money fromUnits(qint64 units) { return Money(units * Scale); }

    // Operator text: optional sign, digits, optional point with decimals. Blanks around
    // the text are ignored; more than four decimals round halves away from zero.
    static std::optional<Money> parse(const QString &text);

    // NULL (an empty column) gives nothing.
    static std::optional<Money> fromDb(const QVariant &value);
    static Money fromDbOrZero(const QVariant &value) { return fromDb(value).value_or(Money()); }
    QVariant toDb() const { return QVariant(raw_); }

    constexpr qint64 raw() const { return raw_; }

    // The display patterns "0" and "0.00"; halves round away from zero.
    QString format0() const;
    QString format00() const;
    // The same text as format0() (0 decimals) or format00() (2) in ASCII, written to `out`, which
    // holds 32 characters; its length.
    int formatTo(char *out, int decimals) const;
    // Shortest exact text, as an edit box shows it: 12345.67, 100, -0.5.
    QString toPlainString() const;

    // Product of two amounts (price times discount, amount times points rate),
    // rounded to ten-thousandths with halves away from zero; nothing when it would not fit.
    std::optional<Money> times(Money factor) const;

    // The sum, or nothing when it would not fit.
    static std::optional<Money> checkedAdd(Money a, Money b)
    {
        qint64 sum = 0;
        if (__builtin_add_overflow(a.raw_, b.raw_, &sum))
            return std::nullopt;
        return Money(sum);
    }

    friend constexpr Money operator+(Money a, Money b) { return Money(a.raw_ + b.raw_); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.raw_ - b.raw_); }
    friend constexpr Money operator-(Money a) { return Money(-a.raw_); }
    Money &operator+=(Money b)
    {
        raw_ += b.raw_;
        return *this;
    }
    Money &operator-=(Money b)
    {
        raw_ -= b.raw_;
        return *this;
    }
    friend constexpr auto operator<=>(Money a, Money b) = default;

private:
    constexpr explicit Money(qint64 raw)
        : raw_(raw)
    {
    }
    QString formatDecimals(int decimals) const;
    qint64 raw_ = 0;
};
