#include "data/text.h"

namespace {
bool isBlankOrControl(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f; }
} // namespace

QString trimText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}
