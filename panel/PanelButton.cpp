// Placeholder (being written).
#include "panel/PanelButton.h"
PanelButton::PanelButton(double x, double y, int k) : kind(k), centreX(x), centreY(y) {}
void PanelButton::stepUpdate() {}
void PanelButton::stepDraw() const {}
void PanelButton::imageUpdate() {}
void PanelButton::imageDraw() const {}
