#pragma once

#include <QString>
#include <QStringList>

class CarwashApp;

// Creates the main window and every screen in their fixed order (the data module exists already).
void createScreens();
void destroyScreens();

// What the command line asks of a start.
struct StartOptions {
    QString shop; // --shop DIR; empty: the remembered folder, else the user's own
    bool checkInstall = false; // --check-install: end once the login is on screen
};
// The options, or the text to print when they make no sense.
StartOptions parseStartOptions(const QStringList &arguments, QString *error);

// The whole start-up: single instance, the shop's folder, title, screens, first show and the loop.
int runProgram(CarwashApp &app, const StartOptions &options = {});
