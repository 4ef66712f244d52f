// Placeholder SDL kit (being written).
#include "platform/kit.h"
namespace kit {
void setScreenMode(int, int, int, int) {}
void setWindowTitle(const std::string&) {}
void setWindowIcon(const std::string&) {}
void setWindowed(bool) {}
int start() { return 0; }
void shutdown() {}
int processMessages() { return 0; }
void presentFrame() {}
void showMouseCursor(bool) {}
int setDrawTarget(int) { return 0; }
int createSurface(int, int, bool) { return 0; }
int loadImage(const std::string&) { return 0; }
void deleteImage(int) {}
void deleteAllImages() {}
void drawImage(int, int, int, bool) {}
void drawImageCentred(int, int, double, double, int, bool, bool) {}
void drawLine(int, int, int, int, Colour, int) {}
void drawBox(int, int, int, int, Colour, bool) {}
Colour makeColour(int, int, int) { return 0; }
void setBlendMode(int, int) {}
void setDefaultFontSize(int) {}
void setDefaultFontThickness(int) {}
int createFont(const std::string&, int, int, int) { return 0; }
void deleteAllFonts() {}
void drawFormattedText(int, int, Colour, const char*, ...) {}
void drawText(int, int, const std::string&, Colour, int, Colour) {}
int measureTextWidth(const std::string&) { return 0; }
int loadSound(const std::string&) { return 0; }
void deleteAllSounds() {}
void playSoundLoop(int) {}
void stopSound(int) {}
int isSoundPlaying(int) { return 0; }
void setSoundFrequency(int, int) {}
int isKeyDown(int) { return 0; }
void getMousePosition(int&, int&) {}
int getMouseButtons() { return 0; }
int getMouseWheel(bool) { return 0; }
std::int32_t millis() { return 0; }
}
