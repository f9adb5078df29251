#include "catalogue/cxzlcode.h"

TcxzlFrm::TcxzlFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("cxzlFrm"));
    setWindowTitle(QStringLiteral("车型资料"));
    resize(480, 320);
}
