#include "app/ui/WindowWiring.h"

#include "app/ui/MainWindow.h"

// One line per window: main.setCommandHandler(MainCommand::..., [&main] { ... });
void wireWindows(MainWindow& main) { (void)main; }
