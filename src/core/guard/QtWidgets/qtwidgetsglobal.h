// Every Qt Widgets header includes this one first; the shop's rules must not depend on widgets.
#error "carwash_core must not include a Qt Widgets header"
