#include "widgets/pauses.h"

namespace {
std::chrono::milliseconds shortened{0};
}

std::chrono::milliseconds typingPause(std::chrono::milliseconds wanted)
{
    return shortened.count() > 0 ? shortened : wanted;
}

void setTypingPauseForTests(std::chrono::milliseconds length) { shortened = length; }
