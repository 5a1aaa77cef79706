// A sound card without hardware: an ALSA external I/O device paced by a timer on the monotonic
// clock. Capture produces tone bursts and logs each burst's onset with the time its first frame
// was captured; playback consumes frames at the configured rate, logs the time each sound onset
// is played and can keep every frame it plays in a raw file. Buffer and period limits come from
// the device's configuration, so a test can give it the shape of a USB sound card.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <errno.h>
#include <math.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

// Onsets found before the start beyond this number are not logged.
#define MAX_PENDING_ONSETS 64

// The state of one open device, for one direction. The callbacks reach it through
// io->private_data; it is allocated when the device opens and freed by zib_close().
struct zib_sound {
    snd_pcm_ioplug_t io;
    // capture signal
    double tone_hz;
    double amplitude;
    long burst_frames;  // tone length of one burst
    long every_frames;  // distance between burst onsets; 0: a steady tone
    // playback detection
    long onset_level;
    long quiet_frames;  // silence needed before a new onset counts
    FILE* log;          // onsets and xruns, one line each, flushed
    FILE* raw;          // playback: every frame played, up to raw_left bytes
    long raw_left;
    // position since the last prepare, in frames
    uint64_t hw;
    // The clock time of frame 0, from which time_of() dates every position.
    int64_t start_ns;
    // When zib_pointer() last turned elapsed time into frames.
    int64_t last_ns;
    double carry;  // fraction of a frame of elapsed time not yet counted
    // Quiet frames in a row at the end of what was written. It carries over from one transfer to
    // the next, and a prepare leaves it alone.
    long quiet_run;
    // Positions of onsets written before the start; they can't be dated until start_ns is known.
    uint64_t pending[MAX_PENDING_ONSETS];
    int pending_count;
};

static int64_t now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void log_line(struct zib_sound* s, const char* what, int64_t ns) {
    if (s->log == NULL) return;
    fprintf(s->log, "%s %lld\n", what, (long long)ns);
    fflush(s->log);  // a crash must not lose the lines already seen
}

// Dates a frame by its distance from the start, so rounding doesn't add up: at rate 48000,
// position 24000 is start_ns plus 500 ms.
static int64_t time_of(const struct zib_sound* s, uint64_t position) {
    return s->start_ns + (int64_t)((double)position * 1e9 / s->io.rate);
}

// Makes the poll descriptor fire once a period: 480 frames at 48000 give 10 ms. With on = 0 the
// zeroed spec disarms the timer; for the same reason it_value must be set along with the interval,
// or the timer would not start.
static int arm_timer(struct zib_sound* s, int on) {
    struct itimerspec spec;
    memset(&spec, 0, sizeof spec);
    if (on) {
        const int64_t period_ns = (int64_t)s->io.period_size * 1000000000LL / s->io.rate;
        spec.it_interval.tv_sec = period_ns / 1000000000LL;
        spec.it_interval.tv_nsec = period_ns % 1000000000LL;
        spec.it_value = spec.it_interval;
    }
    return timerfd_settime(s->io.poll_fd, 0, &spec, NULL) < 0 ? -errno : 0;
}

// Frames waiting in the buffer: written but not yet played, or captured but not yet read. If the
// pointers stand the other way round the answer is 0, as the unsigned difference would wrap to a
// huge number.
static uint64_t queued(const struct zib_sound* s) {
    const snd_pcm_ioplug_t* io = &s->io;
    const snd_pcm_uframes_t appl = io->appl_ptr, hw = io->hw_ptr;
    if (io->stream == SND_PCM_STREAM_PLAYBACK) return appl >= hw ? appl - hw : 0;
    return hw >= appl ? hw - appl : 0;
}

static int zib_start(snd_pcm_ioplug_t* io) {
    struct zib_sound* s = io->private_data;
    s->start_ns = s->last_ns = now_ns();
    s->carry = 0;
    // Onsets written before the start are played from the start on.
    for (int i = 0; i < s->pending_count; ++i)
        log_line(s, "onset", time_of(s, s->pending[i]));
    s->pending_count = 0;
    return arm_timer(s, 1);
}

static int zib_stop(snd_pcm_ioplug_t* io) {
    return arm_timer(io->private_data, 0);
}

// Takes the position back to frame 0 and forgets undated onsets, whose positions belonged to the
// previous run. The start time is set later, by zib_start().
static int zib_prepare(snd_pcm_ioplug_t* io) {
    struct zib_sound* s = io->private_data;
    arm_timer(s, 0);
    s->hw = 0;
    s->carry = 0;
    s->pending_count = 0;
    return 0;
}

// Moves the position on by the time passed since the last call; this is where the simulated
// hardware plays or captures. Whole frames are counted and the rest is carried: at 48000, calls
// 10.01 ms apart give 480.48 frames each, counted as 480, 480 and then 481, so the rate doesn't
// drift.
static snd_pcm_sframes_t zib_pointer(snd_pcm_ioplug_t* io) {
    struct zib_sound* s = io->private_data;
    const int running = io->state == SND_PCM_STATE_RUNNING;
    const int draining = io->state == SND_PCM_STATE_DRAINING;
    if (running || draining) {
        const int64_t now = now_ns();
        const double elapsed = (double)(now - s->last_ns) * io->rate / 1e9 + s->carry;
        s->last_ns = now;
        uint64_t frames = (uint64_t)elapsed;
        s->carry = elapsed - (double)frames;
        const uint64_t have = queued(s);
        if (io->stream == SND_PCM_STREAM_PLAYBACK) {
            // More frames are due than were written. The position stops at the end of the written
            // data; while draining that is the normal end, otherwise it is an underrun, and -EPIPE
            // tells ALSA so.
            if (frames > have) {
                s->hw += have;
                if (!draining) {
                    log_line(s, "underrun", now);
                    return -EPIPE;
                }
                frames = have;
            } else {
                s->hw += frames;
            }
        } else {
            // Unread frames plus the new ones would not fit in the buffer, so the oldest would be
            // lost: an overrun.
            if (have + frames > io->buffer_size) {
                log_line(s, "overrun", now);
                return -EPIPE;
            }
            s->hw += frames;
        }
    }
    // ALSA wants an offset inside the buffer, while s->hw keeps counting for dating onsets:
    // position 10000 in a buffer of 4096 frames is reported as 1808.
    return (snd_pcm_sframes_t)(s->hw % io->buffer_size);
}

// The value depends on the position alone, so it is the same however the reads are split. With the
// default settings a burst is 4800 frames out of every 24000: position 24012 is frame 12 of the
// second burst, a quarter of a 1000 Hz cycle, and gives 8000; position 30000 is frame 6000, past
// the burst, and gives 0.
static int16_t signal_at(const struct zib_sound* s, uint64_t position) {
    uint64_t in_burst = position;
    if (s->every_frames > 0) {
        in_burst = position % (uint64_t)s->every_frames;
        if (in_burst >= (uint64_t)s->burst_frames) return 0;
    }
    const double phase = 2.0 * M_PI * s->tone_hz * (double)in_burst / s->io.rate;
    return (int16_t)lrint(s->amplitude * sin(phase));
}

static snd_pcm_sframes_t zib_transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                      snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
    struct zib_sound* s = io->private_data;
    const unsigned channels = io->channels;
    // ALSA gives first and step in bits, hence the division by 8: in 16-bit stereo step is 32, so
    // offset 10 lies 40 bytes in. The first channel's area is enough because the device accepts
    // interleaved access only.
    int16_t* frames =
        (int16_t*)((char*)areas[0].addr + (areas[0].first + areas[0].step * offset) / 8);
    if (io->stream == SND_PCM_STREAM_CAPTURE) {
        // The frames handed out now are the oldest not yet read.
        const uint64_t first = s->hw - queued(s);
        for (snd_pcm_uframes_t i = 0; i < size; ++i) {
            const uint64_t position = first + i;
            const int16_t value = signal_at(s, position);
            for (unsigned c = 0; c < channels; ++c)
                frames[i * channels + c] = value;
            // A steady tone has one onset, at position 0; bursts have one at each multiple of
            // every_frames.
            const int onset =
                s->every_frames > 0 ? position % (uint64_t)s->every_frames == 0 : position == 0;
            if (onset) log_line(s, "onset", time_of(s, position));
        }
        return (snd_pcm_sframes_t)size;
    }
    const long bytes = (long)(sizeof(int16_t) * channels * size);
    // A transfer that doesn't fit in the remaining allowance is left out whole, so the file isn't
    // cut inside a frame.
    if (s->raw != NULL && s->raw_left >= bytes) {
        fwrite(frames, sizeof(int16_t) * channels, size, s->raw);
        fflush(s->raw);
        s->raw_left -= bytes;
    }
    // Frame i of this transfer is played after everything already queued.
    const uint64_t first = s->hw + queued(s);
    // Before the device runs, start_ns doesn't yet hold this run's start, so an onset is stored as
    // a position for zib_start() to log.
    const int started = io->state == SND_PCM_STATE_RUNNING;
    for (snd_pcm_uframes_t i = 0; i < size; ++i) {
        // The first channel alone decides. Widening to long first keeps -32768 from overflowing
        // when its sign is dropped.
        long level = labs((long)frames[i * channels]);
        if (level < s->onset_level) {
            ++s->quiet_run;
            continue;
        }
        // A tone dips below the level at each zero crossing, but for a few frames only. By default
        // 2400 quiet frames (50 ms at 48000) must come before a loud one for it to count as a new
        // onset.
        if (s->quiet_run >= s->quiet_frames) {
            if (started) {
                log_line(s, "onset", time_of(s, first + i));
            } else if (s->pending_count < MAX_PENDING_ONSETS) {
                s->pending[s->pending_count++] = first + i;
            }
        }
        s->quiet_run = 0;
    }
    return (snd_pcm_sframes_t)size;
}

static int zib_poll_revents(snd_pcm_ioplug_t* io, struct pollfd* pfds, unsigned int nfds,
                            unsigned short* revents) {
    (void)nfds;
    uint64_t expirations;
    if (pfds[0].revents & POLLIN) {
        // Reading clears the timer's expirations; otherwise the descriptor would stay readable and
        // the next poll would return at once. EAGAIN means there was nothing left to read, which
        // is harmless on this non-blocking descriptor.
        if (read(io->poll_fd, &expirations, sizeof expirations) < 0 && errno != EAGAIN)
            return -errno;
    }
    *revents = 0;
    // A timer descriptor signals POLLIN in both directions, so for playback the event is
    // translated to the POLLOUT that a writer waits for.
    if (pfds[0].revents & POLLIN)
        *revents = io->stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN;
    return 0;
}

// The ioplug structure lies inside s, so s is freed last.
static int zib_close(snd_pcm_ioplug_t* io) {
    struct zib_sound* s = io->private_data;
    close(io->poll_fd);
    if (s->log != NULL) fclose(s->log);
    if (s->raw != NULL) fclose(s->raw);
    free(s);
    return 0;
}

static const snd_pcm_ioplug_callback_t zib_callbacks = {
    .start = zib_start,
    .stop = zib_stop,
    .pointer = zib_pointer,
    .transfer = zib_transfer,
    .close = zib_close,
    .prepare = zib_prepare,
    .poll_revents = zib_poll_revents,
};

static int get_long(snd_config_t* n, long* out) {
    return snd_config_get_integer(n, out);
}

// ALSA's parser stores a number without a decimal point as an integer, which the real getter
// refuses. SoundConfigText() writes 1000.0 as "1000", so the second try is needed.
static int get_real(snd_config_t* n, double* out) {
    long whole;
    if (snd_config_get_real(n, out) == 0) return 0;
    if (snd_config_get_integer(n, &whole) != 0) return -EINVAL;
    *out = (double)whole;
    return 0;
}

// Appends, so several opens of a device add to one file. NULL, for no path or a failed open, means
// nothing is kept; the writers test for it.
static FILE* open_out(const char* path) {
    return path != NULL && *path != '\0' ? fopen(path, "a") : NULL;
}

// ALSA calls this to open a device of this type. It reads the fields over the defaults below,
// builds the state, registers the callbacks and then narrows the formats and sizes a program may
// choose.
SND_PCM_PLUGIN_DEFINE_FUNC(zibsound) {
    (void)root;
    snd_config_iterator_t i, next;
    const char *capture_log = NULL, *playback_log = NULL, *playback_raw = NULL;
    long rate = 48000, period_min = 192, period_max = 65536, buffer_max = 1048576;
    long periods_min = 2, periods_max = 1024, burst_ms = 100, every_ms = 500;
    long onset_level = 2000, quiet_ms = 50, raw_max_bytes = 1L << 30;
    double tone_hz = 1000, amplitude = 8000;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        if (snd_config_get_id(n, &id) < 0) continue;
        int err = 0;
        // These fields belong to ALSA's general device description, not to this plugin.
        if (!strcmp(id, "comment") || !strcmp(id, "type") || !strcmp(id, "hint")) continue;
        if (!strcmp(id, "capture_log"))
            err = snd_config_get_string(n, &capture_log);
        else if (!strcmp(id, "playback_log"))
            err = snd_config_get_string(n, &playback_log);
        else if (!strcmp(id, "playback_raw"))
            err = snd_config_get_string(n, &playback_raw);
        else if (!strcmp(id, "rate"))
            err = get_long(n, &rate);
        else if (!strcmp(id, "period_bytes_min"))
            err = get_long(n, &period_min);
        else if (!strcmp(id, "period_bytes_max"))
            err = get_long(n, &period_max);
        else if (!strcmp(id, "buffer_bytes_max"))
            err = get_long(n, &buffer_max);
        else if (!strcmp(id, "periods_min"))
            err = get_long(n, &periods_min);
        else if (!strcmp(id, "periods_max"))
            err = get_long(n, &periods_max);
        else if (!strcmp(id, "burst_ms"))
            err = get_long(n, &burst_ms);
        else if (!strcmp(id, "every_ms"))
            err = get_long(n, &every_ms);
        else if (!strcmp(id, "onset_level"))
            err = get_long(n, &onset_level);
        else if (!strcmp(id, "quiet_ms"))
            err = get_long(n, &quiet_ms);
        else if (!strcmp(id, "raw_max_bytes"))
            err = get_long(n, &raw_max_bytes);
        else if (!strcmp(id, "tone_hz"))
            err = get_real(n, &tone_hz);
        else if (!strcmp(id, "amplitude"))
            err = get_real(n, &amplitude);
        else {
            // An unknown field makes the open fail, so a field added to SoundConfigText() must be
            // added here as well.
            SNDERR("zibsound: unknown field %s", id);
            return -EINVAL;
        }
        if (err < 0) {
            SNDERR("zibsound: bad value for %s", id);
            return -EINVAL;
        }
    }

    struct zib_sound* s = calloc(1, sizeof *s);
    if (s == NULL) return -ENOMEM;
    s->tone_hz = tone_hz;
    s->amplitude = amplitude;
    // Milliseconds become whole frames, any fraction cut off: 100 ms at 48000 is 4800 frames.
    s->burst_frames = burst_ms * rate / 1000;
    s->every_frames = every_ms * rate / 1000;
    s->onset_level = onset_level;
    s->quiet_frames = quiet_ms * rate / 1000;
    s->quiet_run = s->quiet_frames;  // the first sound is an onset
    // Each direction is a separate open with its own state, so a device named for both opens just
    // the log of its own direction.
    s->log = open_out(stream == SND_PCM_STREAM_CAPTURE ? capture_log : playback_log);
    s->raw = stream == SND_PCM_STREAM_PLAYBACK ? open_out(playback_raw) : NULL;
    s->raw_left = raw_max_bytes;

    s->io.version = SND_PCM_IOPLUG_VERSION;
    s->io.name = "zibsound timer-paced sound device";
    s->io.callback = &zib_callbacks;
    s->io.private_data = s;
    s->io.mmap_rw = 0;
    s->io.flags = SND_PCM_IOPLUG_FLAG_MONOTONIC;
    s->io.poll_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    // POLLIN for playback too, since a timer descriptor becomes readable, not writable;
    // zib_poll_revents() translates it.
    s->io.poll_events = POLLIN;
    int err = s->io.poll_fd < 0 ? -errno : 0;
    if (err == 0) err = snd_pcm_ioplug_create(&s->io, name, stream, mode);
    // The device was not created, so zib_close() won't run and each resource is released here.
    if (err < 0) {
        if (s->io.poll_fd >= 0) close(s->io.poll_fd);
        if (s->log != NULL) fclose(s->log);
        if (s->raw != NULL) fclose(s->raw);
        free(s);
        return err;
    }
    // zib_transfer() treats the buffer as interleaved int16_t, so a format or access type added
    // here needs a change there.
    static const unsigned int access_list[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int format_list[] = {SND_PCM_FORMAT_S16_LE};
    // Minimum and maximum rate are equal, so the device runs at the configured rate alone. The
    // smallest buffer holds two of the smallest periods: 192 bytes, or 48 stereo frames, give 384
    // bytes.
    if ((err = snd_pcm_ioplug_set_param_list(&s->io, SND_PCM_IOPLUG_HW_ACCESS, 1, access_list)) <
            0 ||
        (err = snd_pcm_ioplug_set_param_list(&s->io, SND_PCM_IOPLUG_HW_FORMAT, 1, format_list)) <
            0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_RATE, (unsigned)rate,
                                               (unsigned)rate)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES,
                                               (unsigned)period_min, (unsigned)period_max)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_BUFFER_BYTES,
                                               (unsigned)period_min * 2, (unsigned)buffer_max)) <
            0 ||
        (err = snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_PERIODS,
                                               (unsigned)periods_min, (unsigned)periods_max)) < 0) {
        // The device exists by now, so deleting it runs zib_close(), which frees s and closes its
        // files; releasing them here as well would do it twice.
        snd_pcm_ioplug_delete(&s->io);
        return err;
    }
    *pcmp = s->io.pcm;
    return 0;
}

// Exports the versioned symbol by which ALSA finds the open function in the library for "type
// zibsound".
SND_PCM_PLUGIN_SYMBOL(zibsound);
