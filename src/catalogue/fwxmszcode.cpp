#include "catalogue/fwxmszcode.h"

TfwxmszFrm::TfwxmszFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fwxmszFrm"));
    setWindowTitle(QStringLiteral("服务项目设置"));
    resize(480, 320);
}
