#pragma once

#include <Qt>

// The windows that keep the whole program waiting until they close: the add
// windows, the type list, the lookup, the settings, the statistics and the
// label printing.
namespace Modal {

// Shows the new window modal to the application and hands it back.
template <typename Window> Window* show(Window* window) {
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    return window;
}

} // namespace Modal
