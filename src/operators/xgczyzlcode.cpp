#include "operators/xgczyzlcode.h"

Txgmm_frm::Txgmm_frm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("xgmm_frm"));
    setWindowTitle(QStringLiteral("修改密码"));
    resize(480, 320);
}
