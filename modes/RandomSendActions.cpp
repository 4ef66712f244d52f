// Placeholder (being written).
#include "app/App.h"
void App::playPause() {}
void App::stopSending() {}
