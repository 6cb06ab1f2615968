#pragma once

#include <string>
#include <vector>

/** Per-frame flags written as pictures, one character per frame, so that table cases read at a glance. */

/** 'V' or '#' is a set flag, anything else a clear one. */
std::vector<bool> flagsFromPicture (const std::string& picture);

/** '#' for a set flag, '.' for a clear one. */
std::string pictureOfFlags (const std::vector<bool>& flags);
