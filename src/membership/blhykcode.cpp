/*
 * An otherwise empty dialog with only its object name, title and starting size set.
 */
#include "membership/blhykcode.h"

TblhykFrm::TblhykFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("blhykFrm"));
    setWindowTitle(QStringLiteral("办理会员卡"));
    resize(480, 320);
}
