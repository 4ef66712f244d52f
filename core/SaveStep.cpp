#include "core/SaveStep.h"

#include <utility>

void SaveStep::join(std::string name, Saver save) { parts_.push_back({std::move(name), std::move(save)}); }

std::vector<std::string> SaveStep::run() const {
    std::vector<std::string> failed;
    for (const Part& part : parts_)
        if (!part.save()) failed.push_back(part.name);
    return failed;
}
