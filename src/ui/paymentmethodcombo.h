#pragma once

#include <QVariant>

class QComboBox;
class QWidget;

// The shop's payment methods in a combo box (cob_skfs), each item's data its id.
QComboBox *makePaymentMethodCombo(QWidget *parent);
// Read again at every show: another desk may have changed the list. Cash preselected.
void fillPaymentMethods(QComboBox *combo);
// The chosen method's id; invalid when the list is empty.
QVariant chosenPaymentMethod(const QComboBox *combo);
