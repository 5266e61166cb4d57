#pragma once
// The waits a screen makes on purpose after the user's last keystroke (a search field asking only once the
// typing stops). Each screen names its own length and arms its timer through typingPause(); tests shorten
// every such wait at once so they do not sit through it in real time.
#include <chrono>

// The wait for `wanted`: `wanted` itself, or the shortened length tests set.
std::chrono::milliseconds typingPause(std::chrono::milliseconds wanted);

// Tests: every typing pause lasts `length`; a zero length restores the screens' own lengths.
void setTypingPauseForTests(std::chrono::milliseconds length);
