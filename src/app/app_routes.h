#pragma once

#include "ui/navigator.h"

namespace tavimo::app {

// The named routes of the application window.
ui::Navigator::Routes appRoutes();

} // namespace tavimo::app
