// What the board reads of the program and the one way it changes it: the panel sees
// the program only through this interface, and every click or shortcut becomes an
// Action applied at once, so a later slot of the same frame sees its effect.
#pragma once

#include "core/Action.h"
#include "core/Mode.h"
#include "core/Settings.h"
#include "drill/Material.h"

// What copy practice sends, as the board shows it.
struct CopyChoice {
    Material material = Material::koch;
    int lesson = 1;         // Koch lessons'
    int effectiveCpm = 60;  // already brought within 5 .. the character speed
};

class BoardModel {
public:
    virtual const Settings& settings() const = 0;
    virtual Mode mode() const = 0;
    // The current mode's drawing speed (random send keeps its own).
    virtual double drawSpeed() const = 0;
    virtual bool sendRunning() const = 0;
    // Speed and playback time can change only while no random text exists (nor a copied text
    // sounds); so too copy's material, lesson and effective speed.
    virtual bool sendEditable() const = 0;
    virtual CopyChoice copyChoice() const = 0;
    virtual bool demoOn() const = 0;
    // New texts draw the characters missed lately more often (preferences' [drill] adaptive).
    virtual bool drillAdaptive() const = 0;
    virtual void apply(const Action& action) = 0;

protected:
    ~BoardModel() = default;
};
