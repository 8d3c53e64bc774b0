// What a session shows besides its items: the time overlay in the window's
// top left corner and the thank-you box that closes the session.
#pragma once

// The frame rate followed by " fps" and seconds followed by " sec", in the
// bitmap font and the current colour, at the window's top left. The caller
// does its own division, so that its seconds print as they always have.
void ofDrawTimeOverlay(double seconds);

// The modal box that thanks the participant at the end of a session; the
// frame loop waits until the operator closes it.
void ofThankParticipant();
