// Mode 3: a random text laid out as a vertical Morse tape that runs down across the
// reading line at y 450, lighting (and with demo, sounding) each mark as it crosses;
// the user's keyed marks run down beside it.
#pragma once

#include <vector>

#include "morse/MorseCode.h"

struct TapeMark;

struct SentMark {
    double bottom = 0.0;
    double top = 0.0;
    int lit = 0;
    int charIndex = -1;
    SentMark* next = nullptr;
    SentMark* prev = nullptr;
};

constexpr double readingLineY = 450.0;

class RandomSendMode {
public:
    RandomSendMode();
    ~RandomSendMode();
    RandomSendMode(const RandomSendMode&) = delete;
    RandomSendMode& operator=(const RandomSendMode&) = delete;

    void update();
    static void drawSentMark(const SentMark& mark);
    void drawKeyedMarks();
    void rescale();

    void generateText();
    void appendRandomCharacter();
    void clearSentMarks();
    void clearKeyedMarks();
    void advanceSentMarks();
    void addKeyedMark();
    void shift(double amount);

    int poolSize = 0;
    int groupCount = 0;
    int markCount = 0;
    int repeatFrame = 0;
    double nextY = 0.0;
    double startBottom = 0.0;
    double scrollOffset = 0.0;
    double savedDrawSpeed = 0.0;
    int pageDownWasDown = 0;
    int pageUpWasDown = 0;
    int pageDownDown = 0;
    int pageUpDown = 0;
    int homeWasDown = 0;
    int homeDown = 0;
    SentMark* sentMarks = nullptr;
    TapeMark* keyedMarks = nullptr;
    TapeMark* openMark = nullptr;
    std::vector<MorseCode> pool;
};
