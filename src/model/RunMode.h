#pragma once

#include <cstdint>

/** What an editor belongs to. Whoever embeds the editor sets it, next to the link to itself. */
enum class RunMode : uint8_t
{
    unattached,   // on its own, with no program around it: tests and the command-line drivers
    standalone,   // a document tab of the standalone program
    plugin,       // a plug-in instance without ARA
    ara           // an ARA track of a plug-in
};
