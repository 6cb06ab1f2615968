/*
 * Turns per-frame flags into text and back; 'V' reads as set but is written as '#', so only
 * pictures of '#' and '.' survive a round trip.
 */
#include "FlagPictures.h"

std::vector<bool> flagsFromPicture (const std::string& picture)
{
    std::vector<bool> flags;
    flags.reserve (picture.size());

    for (const char c : picture)
        flags.push_back (c == 'V' || c == '#');

    return flags;
}

std::string pictureOfFlags (const std::vector<bool>& flags)
{
    std::string picture;
    picture.reserve (flags.size());

    for (const bool set : flags)
        picture += set ? '#' : '.';

    return picture;
}
