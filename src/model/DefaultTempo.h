#pragma once

/** The tempo every part assumes until the host, a MIDI file or the user gives one. */
struct DefaultTempo
{
    static constexpr double bpm = 120.0;   // quarter notes per minute
};
