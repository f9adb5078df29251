#include "data/programmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

void *programModuleSymbol(const QString &fileName, const char *symbol, int openFlags)
{
    if (!QCoreApplication::instance())
        return nullptr;
    const QDir programs(QCoreApplication::applicationDirPath());
    for (const QString &place : { programs.filePath(fileName), programs.filePath(QStringLiteral("../lib/carwash/") + fileName) }) {
        // A module already open is handed back as it is: opening it again costs no more than a look-up.
        if (void *module = dlopen(QFile::encodeName(place).constData(), openFlags))
            return dlsym(module, symbol);
    }
    return nullptr;
}
