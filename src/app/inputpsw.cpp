#include "app/inputpsw.h"

TinputFrm::TinputFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("inputFrm"));
    setWindowTitle(QStringLiteral("请输入密码"));
    resize(480, 320);
}
