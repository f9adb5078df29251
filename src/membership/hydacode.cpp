/*
 * Sets only the object name, title and size; every member the class declares stays null.
 */
#include "membership/hydacode.h"

ThydaFrm::ThydaFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("hydaFrm"));
    setWindowTitle(QStringLiteral("会员档案"));
    resize(480, 320);
}
