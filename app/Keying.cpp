// Placeholder (being written).
#include "app/App.h"
void App::update() {}
void App::syncTone() {}
