#include "app/maincode.h"

// Backup and restore are filled in with the maintenance screens.
void TMainFrm::btn_9Click() {}

void TMainFrm::btn_154Click() {}
