// The end of the user's session closes the window; the signal that did it is kept here, the same on every
// system. How the end is heard stands in SessionEnd_posix.cpp (signals) and SessionEnd_win.cpp (Windows'
// end-of-session messages).
#include "ui/SessionEnd.h"

namespace cylgen {

namespace {

int endSignal = 0;

}  // namespace

void NoteSessionEndSignal(int signal)
{
    if (endSignal == 0)
        endSignal = signal;
}

int SessionEndSignal()
{
    return endSignal;
}

}  // namespace cylgen
