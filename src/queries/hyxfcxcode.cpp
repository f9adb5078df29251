#include "queries/hyxfcxcode.h"

ThyxfcxFrm::ThyxfcxFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("hyxfcxFrm"));
    setWindowTitle(QStringLiteral("会员消费查询"));
    resize(480, 320);
}
