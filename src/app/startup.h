#pragma once

class CarwashApp;

// Creates the main window and every screen in their fixed order (the data module exists already).
void createScreens();
void destroyScreens();

// The whole start-up: single instance, title, screens, first show and the loop.
int runProgram(CarwashApp &app);
