#include "app/startup.h"
#include "ui/application.h"

int main(int argc, char **argv)
{
    CarwashApp app(argc, argv);
    return runProgram(app);
}
