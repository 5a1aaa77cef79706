#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

struct Frame;
struct Works;

// The remote message set: what travels over the link, who sends it and what each end does on
// receipt. Every sender follows the frame writing rule (nothing unless a peer is logged in).

constexpr int kChunkData = 512;
constexpr int kChunkFrame = 526;
constexpr int kSpectrumArea = 2048;  // holds the largest spectrum, 1706 bins

// Short binary messages; a body longer than the short form carries is cut to it, except for
// CAT messages, which go as several messages in order.
void sendWebSockSerParFrame(Works& works, const uint8_t* body, int length);
void sendWebSockStatusFrame(Works& works, const char* body, int length);
void sendWebSockCatFrame(Works& works, const uint8_t* body, int length);
void sendWebSockSerFrame(Works& works, const uint8_t* body, int length);  // kept for the format
void sendWebSockEventFrame(Works& works, int x, int y);                   // kept for the format
// One chunked transfer of total bytes under tag, 512 data bytes per 526-byte frame.
void SendChunked(Works& works, std::string_view tag, const uint8_t* bytes, int total);
void sendWebSockSerSpectrFrame(Works& works, const uint8_t* bytes, int total);
// The current screen to the peer, raw or as JPEG by fbJpegQuality; server only, on the record
// the server thread remembered.
void sendWebSockFbFrame();
void RememberFbWorks(Works* works);
// One audio message of length payload bytes; the payload itself is the audio capture's.
ssize_t SendAudioMessage(Works& works, const uint8_t* payload, int length);

// What the receiving end does with a connection after a message.
enum class Handled { kKeep, kDrop };

// The receive areas of one receiving thread: the spectrum's here, the screen's is the
// framebuffer's background picture.
struct ChunkAreas {
    uint8_t spectrum[kSpectrumArea] = {};
};

// After the login: the server's handling of a binary frame, the client's of any frame.
Handled HandleServerMessage(Works& works, const Frame& frame, ChunkAreas& areas);
Handled HandleClientMessage(Works& works, const Frame& frame, ChunkAreas& areas);

// Interprets the remote command in statusCmd.
void dispStat(Works& works);
