#include "operators/czyglcode.h"

Tczygl_frm::Tczygl_frm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("czygl_frm"));
    setWindowTitle(QStringLiteral("操作员管理"));
    resize(480, 320);
}
