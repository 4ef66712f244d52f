/*
 * Collects named savers and runs each in the order it joined, without stopping at a failure, then
 * turns the failures' names and reasons into one message for the user.
 */
#include "core/SaveStep.h"

#include <utility>

void SaveStep::join(std::string name, Saver save) { parts_.push_back({std::move(name), std::move(save)}); }

std::vector<Unsaved> SaveStep::run() const {
    std::vector<Unsaved> failed;
    for (const Part& part : parts_)
        if (ErrorOr<void> saved = part.save(); saved.isError())
            failed.push_back({part.name, saved.releaseError().message});
    return failed;
}

std::string describeUnsaved(const std::vector<Unsaved>& unsaved) {
    std::string line = "could not save";
    for (std::size_t i = 0; i < unsaved.size(); ++i)
        line += (i == 0 ? " " : ", ") + unsaved[i].name + " (" + unsaved[i].reason + ")";
    return line;
}
