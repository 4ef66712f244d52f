// The one clickable element of the board: a centre, a kind and a visual state.
// Step buttons (arrows, plus, minus of a setting row) use stepUpdate/stepDraw;
// the picture buttons of the random transmission use imageUpdate/imageDraw.
// A click fires when the left button is released over the button after being
// held over it.
#pragma once

class PanelButton {
public:
    PanelButton(double x, double y, int kind);

    void stepUpdate();
    void stepDraw() const;
    void imageUpdate();
    void imageDraw() const;

    int kind;
    int visualState = 0;  // 0 normal, 1 hover, 2 dark
    int lastMouseX = 0;
    int lastMouseY = 0;
    double centreX;
    double centreY;
    int wasPressed = 0;
    int pressed = 0;
};
