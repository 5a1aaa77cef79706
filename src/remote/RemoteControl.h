#pragma once

struct Works;

// Start and stop of remote operation: the audio, CAT and receiver components together.
void StartThreadCommRemote(Works& works);
void ExitThreadRemote(Works& works);
