#include "membership/hyklxcode.h"

ThyklxFrm::ThyklxFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("hyklxFrm"));
    setWindowTitle(QStringLiteral("会员卡类型"));
    resize(480, 320);
}
