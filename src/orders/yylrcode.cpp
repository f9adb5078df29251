#include "orders/yylrcode.h"

TyylrFrm::TyylrFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("yylrFrm"));
    setWindowTitle(QStringLiteral("营业录入"));
    resize(480, 320);
}
