#include "operators/zjyhcode.h"

Tzjyh_frm::Tzjyh_frm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("zjyh_frm"));
    setWindowTitle(QStringLiteral("增加用户"));
    resize(480, 320);
}
