#include "catalogue/xtcscode.h"

TxtcsFrm::TxtcsFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("xtcsFrm"));
    setWindowTitle(QStringLiteral("系统参数"));
    resize(480, 320);
}
