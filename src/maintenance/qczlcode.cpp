#include "maintenance/qczlcode.h"

TqczlFrm::TqczlFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("qczlFrm"));
    setWindowTitle(QStringLiteral("清除资料"));
    resize(480, 320);
}
