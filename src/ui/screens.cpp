#include "ui/screens.h"

Screens &screens()
{
    static Screens s;
    return s;
}
