#include "sender/sender.h"

#include <QCoreApplication>
#include <QDir>

// The companion SMS sender: started by the login from the shop's folder, no arguments.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("SendMSG"));
    Sender sender(QDir::currentPath());
    return sender.run();
}
