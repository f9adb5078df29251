/*
 * Builds the combo box named cob_skfs and fills it from Payments::methods(), with each item's id
 * as its data.
 */
#include "ui/paymentmethodcombo.h"

#include "core/payments.h"
#include "ui/handler.h"

#include <QComboBox>

QComboBox *makePaymentMethodCombo(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cob_skfs"));
    return combo;
}

void fillPaymentMethods(QComboBox *combo)
{
    combo->clear();
    // The combo is cleared first, so a failed read inside guarded leaves it empty.
    guarded([combo] {
        for (const Payments::Method &m : Payments::methods()) {
            combo->addItem(m.name, m.id);
            // The last cash method becomes current. Without one, the first item added stays
            // current.
            if (m.cash)
                combo->setCurrentIndex(combo->count() - 1);
        }
    });
}

QVariant chosenPaymentMethod(const QComboBox *combo) { return combo->currentData(); }
