#pragma once

struct Works;

// The console keyboard thread: waits for a keyboard to be plugged in (a look every 20 s), takes
// it exclusively, and acts on four keys: F12 stops the unit, F11 saves the settings, F10 opens
// the remote-service shell, Print Screen saves the screen as /tmp/screen.png. Held keys repeat
// nothing. A keyboard that goes away sends the thread back to its search.
void keyb(Works& works);

// Opens the remote-service shell and waits until it is closed. Runs on the caller's thread
// (the console keyboard's F10, the menu's REMOTE SERVICE entry).
void RemoteConnection(Works& works);
