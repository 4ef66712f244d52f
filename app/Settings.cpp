// Placeholder (being written).
#include "app/App.h"
void App::loadSettings() {}
void App::saveSettings() {}
void App::setSpeed(int) {}
void App::setDrawSpeed(double) {}
void App::setWaveform(int) {}
void App::setToneHz(int) {}
