#include "orders/jzcode.h"

TjzFrm::TjzFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("jzFrm"));
    setWindowTitle(QStringLiteral("结帐"));
    resize(480, 320);
}
