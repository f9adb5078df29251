/*
 * An otherwise empty dialog with only its object name, title and starting size set.
 */
#include "membership/hyczcode.h"

ThyczFrm::ThyczFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("hyczFrm"));
    setWindowTitle(QStringLiteral("会员充值"));
    resize(480, 320);
}
