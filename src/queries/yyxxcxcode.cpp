/*
 * Gives the dialog its object name, window title and starting size.
 */
#include "queries/yyxxcxcode.h"

TyyxxcxFrm::TyyxxcxFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("yyxxcxFrm"));
    setWindowTitle(QStringLiteral("营业信息查询"));
    resize(480, 320);
}
