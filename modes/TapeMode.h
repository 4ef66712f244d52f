// Mode 2: keyed marks on a paper tape running right to left under the pen at x 590
// while the user keys; wheel, Page Up/Down and Home scroll it, Space clears it.
#pragma once

struct TapeMark;

class TapeMode {
public:
    TapeMode();
    ~TapeMode();
    TapeMode(const TapeMode&) = delete;
    TapeMode& operator=(const TapeMode&) = delete;

    void update();
    void shift(double amount);
    void addMark();
    void clear();
    // Draws one mark (called by the frame loop for each mark, newest first).
    static void drawMark(const TapeMark& mark);

    int nowMs = 0;
    int lastKeyingMs = 0;
    int repeatFrame = 0;
    double scrollOffset = 0.0;
    int pageDownWasDown = 0;
    int pageUpWasDown = 0;
    int pageDownDown = 0;
    int pageUpDown = 0;
    int homeWasDown = 0;
    int homeDown = 0;
    int atLive = 1;
    TapeMark* head = nullptr;
    TapeMark* openMark = nullptr;
};
