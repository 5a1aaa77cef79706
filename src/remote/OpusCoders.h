#pragma once

struct Works;

// The Opus encoder and decoder of the remote audio, created once at start when AudioCompress
// asks for them. On any failure AudioCompress becomes 0 (raw PCM) and nothing is kept.
void CreateOpusCoders(Works& works);
void DestroyOpusCoders(Works& works);
