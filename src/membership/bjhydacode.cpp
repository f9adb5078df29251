/*
 * An otherwise empty dialog with only its object name, title and starting size set.
 */
#include "membership/bjhydacode.h"

TbjhydaFrm::TbjhydaFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("bjhydaFrm"));
    setWindowTitle(QStringLiteral("编辑会员档案"));
    resize(480, 320);
}
