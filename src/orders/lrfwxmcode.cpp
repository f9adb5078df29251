#include "orders/lrfwxmcode.h"

TlrfwxmFrm::TlrfwxmFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("lrfwxmFrm"));
    setWindowTitle(QStringLiteral("录入服务项目"));
    resize(480, 320);
}
