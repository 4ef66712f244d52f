// The program's pictures: practice-area background, board, the nine button triples
// (normal, light for hover, dark for held or selected) and the window icon.
#pragma once

#include <string>

namespace assetgen {

// Writes every picture into `folder` (which must exist). False when a file could not be
// written.
bool writePictures(const std::string& folder);

}  // namespace assetgen
