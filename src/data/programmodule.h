#pragma once

#include <QString>

// Looks up `symbol` in one of the program's own modules (`fileName`, e.g. "carwash_charts.so"),
// opened once at its first use: beside the program where it is built, in the package's own library
// folder (../lib/carwash) where installed; never a path from elsewhere, since whatever is loaded
// runs as the program. Null when the module or the symbol is missing.
void *programModuleSymbol(const QString &fileName, const char *symbol, int openFlags);
