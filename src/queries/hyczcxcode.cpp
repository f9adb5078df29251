#include "queries/hyczcxcode.h"

ThyczcxFrm::ThyczcxFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("hyczcxFrm"));
    setWindowTitle(QStringLiteral("会员充值查询"));
    resize(480, 320);
}
