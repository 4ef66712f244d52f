// The program's pictures: practice-area background, board, the fifteen button
// triples (normal, light for hover, dark for held or selected) and the window icon.
#pragma once

#include <string>

namespace assetgen {

// Writes every picture into `folder` (which must exist). Labels are drawn with the
// font file `fontFile`; with an empty or unusable path the buttons go without them.
// False when a file could not be written.
bool writePictures(const std::string& folder, const std::string& fontFile);

}  // namespace assetgen
