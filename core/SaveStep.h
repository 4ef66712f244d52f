// The one step that saves what the program keeps from one session to the next: the
// settings, the preferences, and whatever else comes to be kept. It runs however the
// session ends (the window closed, a quit signal, the display lost), so each owner of kept
// data joins it once instead of hooking into every ending.
#pragma once

#include <functional>
#include <string>
#include <vector>

class SaveStep {
public:
    // Saves one part; false when it could not be saved.
    using Saver = std::function<bool()>;

    // `name` is what the user is told when this part could not be saved (its file, say).
    void join(std::string name, Saver save);
    // Runs every saver once, in the order they joined, each whatever became of the ones
    // before; the names of those that failed, in the same order.
    std::vector<std::string> run() const;

private:
    struct Part {
        std::string name;
        Saver save;
    };
    std::vector<Part> parts_;
};
