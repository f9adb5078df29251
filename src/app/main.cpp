/*
 * Parses the command line once the application object exists. A parse error goes to stderr with
 * exit code 2; otherwise control passes to runProgram.
 */
#include "app/startup.h"
#include "ui/application.h"

#include <QTextStream>

int main(int argc, char **argv)
{
    CarwashApp app(argc, argv);
    QString error;
    const StartOptions options = parseStartOptions(QCoreApplication::arguments(), &error);
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << "\n";
        return 2;
    }
    return runProgram(app, options);
}
