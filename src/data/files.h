#pragma once

#include <QString>

// Makes the folder (and any missing parents) when it is not there; the folder itself is made
// readable by its owner only, whatever the umask. True when it exists afterwards.
bool makePrivateFolder(const QString &path);
