#pragma once

class MainWindow;

// Connects the main window's commands to the windows that serve them.
void wireWindows(MainWindow& main);
