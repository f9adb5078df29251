/*
 * An otherwise empty dialog with only its object name, title and starting size set.
 */
#include "membership/dhjfcode.h"

TdhjfFrm::TdhjfFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dhjfFrm"));
    setWindowTitle(QStringLiteral("兑换积分"));
    resize(480, 320);
}
