#include "orders/yyxxlrcode.h"

TyyxxlrFrm::TyyxxlrFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("yyxxlrFrm"));
    setWindowTitle(QStringLiteral("营业信息录入"));
    resize(480, 320);
}
