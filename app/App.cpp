// Placeholder (being written).
#include "app/App.h"
#include "modes/ModeSet.h"
#include "panel/ControlPanel.h"
App* theApp = nullptr;
App::App() {}
App::~App() {}
void App::createComponents() {}
void App::loadImages() {}
void App::loadSounds() {}
