// The one step that saves what the program keeps from one session to the next: the
// settings, the preferences, and whatever else comes to be kept. It runs however the
// session ends (the window closed, a quit signal, the display lost), so each owner of kept
// data joins it once instead of hooking into every ending.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/ErrorOr.h"

// A part that could not be saved, and why.
struct Unsaved {
    std::string name;    // what the user knows it by (its file, say)
    std::string reason;  // in the system's words where it has them

    bool operator==(const Unsaved&) const = default;
};

class SaveStep {
public:
    // Saves one part; nothing to save counts as saved.
    using Saver = std::function<ErrorOr<void>()>;

    // `name` is what the user is told when this part could not be saved (its file, say).
    void join(std::string name, Saver save);
    // Runs every saver once, in the order they joined, each whatever became of the ones
    // before; those that failed, in the same order.
    std::vector<Unsaved> run() const;

private:
    struct Part {
        std::string name;
        Saver save;
    };
    std::vector<Part> parts_;
};

// "could not save A (why), B (why)": what the user is told, in one line.
std::string describeUnsaved(const std::vector<Unsaved>& unsaved);
