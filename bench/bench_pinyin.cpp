// PinyinCode over a few MB of GBK text shaped like the service catalogue (item names of hanzi,
// ASCII letters, digits, brackets, numbered symbols), against the floor: one pass that only
// looks up each double-byte character's syllable number. Rounds are interleaved; the best
// round of each counts.
#include "core/pinyin.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {
constexpr qsizetype kTextBytes = 4 << 20;
constexpr int kRounds = 15;

using Clock_ = std::chrono::steady_clock;

QByteArray gbkOf(const char *utf8) { return toGbk(QString::fromUtf8(utf8)); }

// Item names joined by blanks: whole names from the catalogue, and made-up ones of random
// GB2312 hanzi with the odd bracket, letter, digit or numbered symbol.
QByteArray catalogueText(std::vector<qsizetype> &nameEnds)
{
    const QByteArray names[] = { gbkOf("洗车"), gbkOf("精洗(大车)"), gbkOf("SUV打蜡"), gbkOf("内饰清洗 2次"),
        gbkOf("①号位"), gbkOf("全车抛光镀晶"), gbkOf("发动机舱清洗"), gbkOf("ＶＩＰ精致洗车"), gbkOf("轮毂翻新(4只)") };
    const QByteArray extras[] = { "(", ")", "A", "B", "7", "12", gbkOf("①"), gbkOf("ａ"), " " };
    std::mt19937 rng(20240601);
    QByteArray text;
    text.reserve(kTextBytes + 64);
    while (text.size() < kTextBytes) {
        if (rng() % 4 == 0) {
            text += names[rng() % std::size(names)];
        } else {
            const int length = 2 + int(rng() % 8);
            for (int i = 0; i < length; ++i) {
                if (rng() % 6 == 0) {
                    text += extras[rng() % std::size(extras)];
                } else {
                    unsigned lead = 0xB0 + rng() % (0xF7 - 0xB0 + 1);
                    unsigned trail = 0xA1 + rng() % (0xFE - 0xA1 + 1);
                    if (lead == 0xD7 && trail >= 0xFA)
                        trail -= 0x10;
                    text += char(lead);
                    text += char(trail);
                }
            }
        }
        nameEnds.push_back(text.size());
        text += ' ';
    }
    return text;
}

// The floor: the same walk over single- and double-byte characters, only the lookup.
quint64 lookupPass(const QByteArray &text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.constData());
    const qsizetype size = text.size();
    quint64 sum = 0;
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = p[i];
        const unsigned char n = i + 1 < size ? p[i + 1] : 0;
        if (c >= 0x81 && n >= 0x40) {
            sum += (c != 0xFF && n != 0xFF) ? GbkSyllableIndex[gbkSyllableSlot(c, n)] : 0;
            i += 2;
        } else {
            sum += c;
            ++i;
        }
    }
    return sum;
}

double seconds(const std::function<quint64()> &run, quint64 &sink)
{
    const auto start = Clock_::now();
    sink += run();
    return std::chrono::duration<double>(Clock_::now() - start).count();
}
} // namespace

int main()
{
    std::vector<qsizetype> nameEnds;
    const QByteArray text = catalogueText(nameEnds);
    std::vector<QByteArray> names;
    names.reserve(nameEnds.size());
    for (qsizetype start = 0; qsizetype end : nameEnds) {
        names.push_back(text.mid(start, end - start));
        start = end + 1;
    }

    struct Case {
        const char *name;
        std::function<quint64()> run;
        double best = 1e9;
    };
    std::vector<Case> cases = {
        { "floor: lookup pass", [&] { return lookupPass(text); } },
        { "PinyinCode flags 2, whole text", [&] { return quint64(PinyinCode(text, 2, INT_MAX).size()); } },
        { "PinyinCode flags 3, whole text", [&] { return quint64(PinyinCode(text, 3, INT_MAX).size()); } },
        { "PinyinCode flags 6, whole text", [&] { return quint64(PinyinCode(text, 6, INT_MAX).size()); } },
        { "PinyinCode flags 2, per name (255)",
            [&] {
                quint64 n = 0;
                for (const QByteArray &name : names)
                    n += PinyinCode(name, 2, 255).size();
                return n;
            } },
    };

    quint64 sink = 0;
    for (int round = 0; round < kRounds; ++round)
        for (Case &c : cases)
            c.best = std::min(c.best, seconds(c.run, sink));

    const double mb = double(text.size()) / (1 << 20);
    std::printf("%.1f MB of GBK text, %zu item names, best of %d rounds\n\n", mb, names.size(), kRounds);
    std::printf("%-38s %10s %10s %12s\n", "case", "ms", "MB/s", "x floor");
    for (const Case &c : cases)
        std::printf("%-38s %10.2f %10.0f %12.2f\n", c.name, c.best * 1e3, mb / c.best, c.best / cases[0].best);
    std::printf("\n(checksum %llu)\n", static_cast<unsigned long long>(sink));
    return 0;
}
