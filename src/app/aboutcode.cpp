/*
 * Sets the about box's object name, title and starting size only.
 */
#include "app/aboutcode.h"

TaboutFrm::TaboutFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutFrm"));
    setWindowTitle(QStringLiteral("关于"));
    resize(480, 320);
}
