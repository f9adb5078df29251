#pragma once

#include <QVariantMap>

// A screen that opens the member browser to pick a card (the checkout) takes the chosen card
// through this; it opens the browser with Screens::pickCard.
class CardPicker {
public:
    virtual ~CardPicker() = default;
    // The picked card is not usable: the picker selects all of its card-number edit and focuses it.
    virtual void cardRefused() = 0;
    // Fills the picker from the card's row (every hyda column by name). Throwing keeps the browser open.
    virtual void cardPicked(const QVariantMap &card) = 0;
};
