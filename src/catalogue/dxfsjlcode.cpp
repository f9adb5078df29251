/*
 * Constructs the dialog with its object name, title and a 480 by 320 starting size.
 */
#include "catalogue/dxfsjlcode.h"

TdxfsjlFrm::TdxfsjlFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dxfsjlFrm"));
    setWindowTitle(QStringLiteral("短信发送记录"));
    resize(480, 320);
}
