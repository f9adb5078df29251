#include "operators/qxszcode.h"

TqxszFrm::TqxszFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("qxszFrm"));
    setWindowTitle(QStringLiteral("权限设置"));
    resize(480, 320);
}
