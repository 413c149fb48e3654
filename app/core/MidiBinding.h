#pragma once

namespace zdaw
{
    // One entry of the controller map: a note or controller on a channel, bound to a controller
    // action. Values are kept as read from a map file; only t 0/1, c 1-16 and n 0-127 can match.
    struct MidiBinding
    {
        int t = 0;  // 1 = controller (CC), 0 = note
        int c = 1;  // MIDI channel 1-16
        int n = 0;  // controller or note number 0-127
        int a = 0;  // controller action id; a negative action binds the message to nothing

        bool operator== (const MidiBinding& other) const noexcept
        {
            return t == other.t && c == other.c && n == other.n && a == other.a;
        }
    };
}
