// Frame loops for parts whose pictures are not drawn yet: black frames, timed by the music.
#pragma once

// Plays frames until the sync mark equals `mark` (tested after presenting each frame).
void PlayUntilMark(int mark);
// Plays frames until `seconds` of show time have passed since the part began.
void PlayForSeconds(double seconds);
