/*
 * Plays a USB receiver on a umockdev test bed, so that a client using libusb talks to it through
 * ordinary usbfs ioctls. Each ioctl arrives in onIoctl and is dispatched by handle. Submitted
 * control URBs are answered at once; bulk URBs wait in pending_ until a scripted delivery or the
 * streaming flag lets promoteBulk finish them. Finished URBs go to ready_, from which reap returns
 * them in order. Tests steer and inspect this from outside the ioctl handler, so the shared state
 * is guarded by mutex_.
 */
#include "receiver/EmulatedReceiver.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr double kPi = 3.14159265358979323846;
// I/Q pairs in one block: 4096 pairs of two 32-bit values make 32768 bytes, the size of one 32 KB
// transfer.
constexpr int kPairs = 4096;
// Must name the same node as the text in deviceText, because the ioctl handler is attached by this
// path.
constexpr char kDevice[] = "/dev/bus/usb/001/002";

// The mask keeps the value to two digits, so they and the terminating zero fit the three
// characters; 5 becomes "05".
std::string hexByte(unsigned value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", value & 0xFF);
    return text;
}

// Device, configuration, interface 0 and its bulk IN endpoint 0x86.
std::string descriptors(uint16_t vendor, uint16_t product) {
    // Vendor and product are the variable entries and go in low byte first: 0x1234 is written as
    // "3412".
    const unsigned bytes[] = {0x12,
                              0x01,
                              0x00,
                              0x02,
                              0x00,
                              0x00,
                              0x00,
                              0x40,
                              vendor & 0xFFu,
                              vendor >> 8u & 0xFFu,
                              product & 0xFFu,
                              product >> 8u & 0xFFu,
                              0x00,
                              0x01,
                              0x01,
                              0x02,
                              0x03,
                              0x01,
                              0x09,
                              0x02,
                              0x19,
                              0x00,
                              0x01,
                              0x01,
                              0x00,
                              0x80,
                              0x32,
                              0x09,
                              0x04,
                              0x00,
                              0x00,
                              0x01,
                              0xFF,
                              0x00,
                              0x00,
                              0x00,
                              0x07,
                              0x05,
                              0x86,
                              0x02,
                              0x00,
                              0x02,
                              0x00};
    std::string hex;
    for (unsigned b : bytes)
        hex += hexByte(b);
    return hex;
}

// The device in umockdev's text format. Bus and device number appear in the node name, the
// properties and the attributes, and have to agree with one another and with kDevice.
std::string deviceText(const ReceiverModel& model) {
    return std::string("P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n") +
           "N: bus/usb/001/002\n"
           "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=/dev/bus/usb/001/002\n"
           "E: BUSNUM=001\nE: DEVNUM=002\n"
           "A: busnum=1\nA: devnum=2\nA: speed=480\nA: bConfigurationValue=1\n"
           "A: bNumConfigurations=1\n"
           "H: descriptors=" +
           descriptors(model.vendor, model.product) + "\n";
}

// Changes that reach the client: umockdev sends back what was updated.
template <typename T>
void update(UMockdevIoctlData* data, const T& value) {
    // The const_cast merely satisfies the library's parameter type.
    umockdev_ioctl_data_update(data, 0, reinterpret_cast<guint8*>(const_cast<T*>(&value)),
                               static_cast<gint>(sizeof value));
}

template <typename T>
T& as(UMockdevIoctlData* data) {
    // Views the fetched bytes in place, without a copy, so the data must hold at least sizeof(T)
    // bytes.
    return *reinterpret_cast<T*>(data->data);
}

}  // namespace

// model_ is a copy, so detaching the kernel driver later does not alter the caller's model.
EmulatedReceiver::EmulatedReceiver(const ReceiverModel& model) : model_(model) {
    bed_ = umockdev_testbed_new();
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(bed_, deviceText(model).c_str(), &error)) {
        // The message is copied before g_clear_error frees it.
        const std::string why = error != nullptr ? error->message : "?";
        g_clear_error(&error);
        throw std::runtime_error("test bed refused the receiver: " + why);
    }
    handler_ = umockdev_ioctl_base_new();
    // Connected before the handler is attached, so the first ioctl of a client already finds
    // onIoctl.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(onIoctl), this);
    if (!umockdev_testbed_attach_ioctl(bed_, kDevice, handler_, &error)) {
        const std::string why = error != nullptr ? error->message : "?";
        g_clear_error(&error);
        throw std::runtime_error("no ioctl handler on the receiver: " + why);
    }
    // Fills block_ with a full block of silence, so transfers have samples before a test sets its
    // own signal.
    setSignal({}, 0.0);
}

EmulatedReceiver::~EmulatedReceiver() {
    // Detached first, so that no further ioctl is routed here while the queues are released.
    umockdev_testbed_detach_ioctl(bed_, kDevice, nullptr);
    {
        std::lock_guard lock(mutex_);
        // An entry still queued owns the two references taken in submit; reap would have dropped
        // them.
        for (auto* queue : {&pending_, &held_, &ready_})
            for (Urb& urb : *queue) {
                g_object_unref(urb.buffer);
                g_object_unref(urb.urb);
            }
        pending_.clear();
        ready_.clear();
    }
    g_object_unref(handler_);
    g_object_unref(bed_);
}

void EmulatedReceiver::setSignal(const std::vector<Tone>& tones, double noise) {
    std::vector<int32_t> block(2 * kPairs);
    // A fixed seed makes the noise the same in each call and each run, so test results are
    // repeatable.
    uint32_t seed = 12345;
    auto uniform = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits scaled to a value from -1 up to but not including 1.
        return (static_cast<double>(seed >> 8) / (1u << 24)) * 2.0 - 1.0;
    };
    const double full = 2147483647.0;
    for (int n = 0; n < kPairs; ++n) {
        double i = noise * uniform(), q = noise * uniform();
        for (const Tone& tone : tones) {
            // A tone turns bin times per block: bin 1024 advances a quarter turn per pair. With a
            // whole number the block's end joins its start, so repeated blocks give a continuous
            // tone.
            const double phase = 2 * kPi * tone.bin * n / kPairs;
            i += tone.amplitude * std::cos(phase);
            q += tone.amplitude * std::sin(phase);
        }
        // Clamped before scaling, because a sum of tones beyond 1.0 would not fit 32 bits; full
        // scale becomes 2147483647 or -2147483647.
        block[2 * n] = static_cast<int32_t>(std::lround(std::clamp(i, -1.0, 1.0) * full));
        block[2 * n + 1] = static_cast<int32_t>(std::lround(std::clamp(q, -1.0, 1.0) * full));
    }
    std::lock_guard lock(mutex_);
    block_ = std::move(block);
}

// Scripts the fate of the next bulk URBs, one entry per URB and ahead of the streaming flag.
// Nothing is finished here: the script is consumed at the next bulk submission or reap.
void EmulatedReceiver::queue(Delivery delivery, int times) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < times; ++i)
        deliveries_.push_back(delivery);
}

// Turning streaming on does not complete waiting URBs by itself; the next reap or bulk submission
// does. Turning it off leaves scripted deliveries in force.
void EmulatedReceiver::setStreaming(bool streaming) {
    std::lock_guard lock(mutex_);
    streaming_ = streaming;
}

int EmulatedReceiver::delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}
int EmulatedReceiver::failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}
int EmulatedReceiver::submitted() const {
    std::lock_guard lock(mutex_);
    return submitted_;
}
// Counts the URBs still waiting for a delivery; those parked by kHold are not included.
int EmulatedReceiver::pendingBulk() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(pending_.size());
}
int EmulatedReceiver::discarded() const {
    std::lock_guard lock(mutex_);
    return discarded_;
}
int EmulatedReceiver::claims() const {
    std::lock_guard lock(mutex_);
    return claims_;
}
int EmulatedReceiver::releases() const {
    std::lock_guard lock(mutex_);
    return releases_;
}
int EmulatedReceiver::detaches() const {
    std::lock_guard lock(mutex_);
    return detaches_;
}
// Distinct pairs of endpoint and buffer length, so a thousand equal submissions appear as one
// entry.
std::set<std::pair<int, int>> EmulatedReceiver::bulkShapes() const {
    std::lock_guard lock(mutex_);
    return bulkShapes_;
}
std::vector<ControlRequest> EmulatedReceiver::controlRequests() const {
    std::lock_guard lock(mutex_);
    return control_;
}

int EmulatedReceiver::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    // The signal passes the object back as self. TRUE tells umockdev that the ioctl has been
    // answered.
    return static_cast<EmulatedReceiver*>(self)->handle(client) ? TRUE : FALSE;
}

bool EmulatedReceiver::handle(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    GError* error = nullptr;
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), &error);
            // Without the size limit lifted (and with bulk continuation offered) libusb splits
            // each 32 KB transfer into 16 KB URBs.
            const uint32_t bits = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
            update(caps, bits);
            umockdev_ioctl_client_complete(client, 0, 0);
            return true;
        }
        case USBDEVFS_GETDRIVER: {
            UMockdevIoctlData* driver =
                umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), &error);
            std::lock_guard lock(mutex_);
            // ENODATA is the kernel's answer when no driver is bound to the interface. After a
            // successful disconnect below, this branch is taken too.
            if (!model_.kernelDriver) {
                umockdev_ioctl_client_complete(client, -1, ENODATA);
            } else {
                // Starts from the client's own structure, so its interface number survives when
                // the whole structure is sent back.
                usbdevfs_getdriver answer = as<usbdevfs_getdriver>(driver);
                std::strcpy(answer.driver, "qvr_sdr");
                update(driver, answer);
                umockdev_ioctl_client_complete(client, 0, 0);
            }
            return true;
        }
        case USBDEVFS_IOCTL: {
            UMockdevIoctlData* command =
                umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), &error);
            std::lock_guard lock(mutex_);
            // A disconnect succeeds once, while the driver is bound; a second one, or another
            // code, gets ENODATA.
            if (as<usbdevfs_ioctl>(command).ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT) &&
                model_.kernelDriver) {
                model_.kernelDriver = false;
                ++detaches_;
                umockdev_ioctl_client_complete(client, 0, 0);
            } else {
                umockdev_ioctl_client_complete(client, -1, ENODATA);
            }
            return true;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_RELEASEINTERFACE: {
            std::lock_guard lock(mutex_);
            // Claims and releases are counted without being matched, so a test can compare the two
            // numbers itself.
            ++(request == USBDEVFS_CLAIMINTERFACE ? claims_ : releases_);
            umockdev_ioctl_client_complete(client, 0, 0);
            return true;
        }
        // submit, reap and discard take the lock themselves, so it is not held here.
        case USBDEVFS_SUBMITURB:
            submit(client, arg);
            return true;
        case USBDEVFS_REAPURBNDELAY:
        case USBDEVFS_REAPURB:
            reap(client, arg);
            return true;
        case USBDEVFS_DISCARDURB:
            discard(client, arg);
            return true;
        // Accepted so that the client can go on, but without effect on queues, counters or gone_.
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESETEP:
        case USBDEVFS_RESET:
            umockdev_ioctl_client_complete(client, 0, 0);
            return true;
        default:
            // ENOTTY is the usual answer to an ioctl that a device does not know.
            umockdev_ioctl_client_complete(client, -1, ENOTTY);
            return true;
    }
}

void EmulatedReceiver::submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    GError* error = nullptr;
    UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
    const usbdevfs_urb& urb = as<usbdevfs_urb>(urbData);
    // Follows the buffer pointer inside the client's URB and fetches as many bytes as the URB
    // announces.
    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
        urbData, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb.buffer_length), &error);
    std::lock_guard lock(mutex_);
    // Refused before the references below are taken, so there is nothing to release.
    if (gone_) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    // The extra references keep the URB and its buffer alive after this ioctl returns; they travel
    // with the entry until reap or the destructor drops them.
    Urb entry{static_cast<UMockdevIoctlData*>(g_object_ref(urbData)),
              static_cast<UMockdevIoctlData*>(g_object_ref(buffer)), 0, 0};
    if (urb.type == USBDEVFS_URB_TYPE_CONTROL) {
        answerControl(entry);
        ready_.push_back(entry);
    } else {
        ++submitted_;
        bulkShapes_.insert({urb.endpoint, urb.buffer_length});
        pending_.push_back(entry);
        // With streaming on or a script waiting, the URB may already be finished before its
        // submission is acknowledged.
        promoteBulk();
    }
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Logs the request, then writes the answer behind the 8-byte setup packet in the same buffer. A
// request not recognised here keeps n at -1 and ends as a stall.
void EmulatedReceiver::answerControl(Urb& urb) {
    uint8_t* bytes = urb.buffer->data;
    // Setup words come low byte first: 0x4C followed by 0x40 is the value 0x404C.
    ControlRequest request{bytes[0], bytes[1], static_cast<uint16_t>(bytes[2] | bytes[3] << 8),
                           static_cast<uint16_t>(bytes[4] | bytes[5] << 8),
                           static_cast<uint16_t>(bytes[6] | bytes[7] << 8)};
    control_.push_back(request);
    uint8_t* answer = bytes + 8;
    int n = -1;  // a stall
    if (request.requestType == 0xC0) {
        if (request.request == 0xFF && request.value == 0 && request.index == 0) {
            // Without a driver version the answer is a success of zero bytes, whereas a missing
            // hardware version below stalls.
            n = model_.driverVersion ? 2 : 0;
            answer[0] = 3;
            answer[1] = 7;
        } else if (request.request == 0xA2 && request.index == 0x151) {
            if (request.value == 0x404C && model_.hwVersion) {
                n = 2;
                answer[0] = 1;
                answer[1] = 4;
            } else if (request.value == 0x4000) {
                // The reported length comes from the model and not from the text, so a test can
                // have the answer come up short. The zero fill pads a serial shorter than the
                // request.
                n = model_.serialBytes;
                std::memset(answer, 0, request.length);
                std::memcpy(answer, model_.serial.data(),
                            std::min<size_t>(model_.serial.size(), request.length));
            } else if (request.value >= 0x4028 && request.value <= 0x4030 &&
                       (request.value - 0x4028) % 4 == 0) {
                // Values 0x4028, 0x402C and 0x4030 select offsets 0, 1 and 2; one in between, such
                // as 0x402A, stalls.
                const int which = (request.value - 0x4028) / 4;
                n = model_.offsetBytes[which];
                std::memcpy(answer, &model_.offsets[which], sizeof(float));
            }
        } else if (request.request == 0xE1) {
            n = 1;
            answer[0] = request.value == 1 ? model_.synAnswer : 0;
        }
    }
    // A request for 1 byte cuts a 2-byte answer to 1, while the -1 of a stall passes through
    // unchanged.
    n = std::min<int>(n, request.length);
    urb.status = n < 0 ? -EPIPE : 0;
    urb.actual = n < 0 ? 0 : n;
}

// Moves waiting bulk URBs on, oldest first, until none is left or there is neither a script nor
// streaming. The caller must hold mutex_.
void EmulatedReceiver::promoteBulk() {
    while (!pending_.empty()) {
        Delivery next = Delivery::kSamples;
        if (gone_) {
            next = Delivery::kNoDevice;  // an unplugged device ends every transfer
        } else if (!deliveries_.empty()) {
            next = deliveries_.front();
            deliveries_.pop_front();
        } else if (!streaming_) {
            return;
        }
        Urb urb = pending_.front();
        pending_.pop_front();
        if (next == Delivery::kHold) {
            // The entry keeps its references and its delivery is used up, so later URBs can
            // overtake it.
            held_.push_back(urb);  // until libusb gives up on it
            continue;
        }
        finish(urb, next);
        ready_.push_back(urb);
    }
}

void EmulatedReceiver::finish(Urb& urb, Delivery delivery) {
    switch (delivery) {
        case Delivery::kSamples: {
            // A 16 KB buffer gets the first half of the block, and one larger than 32 KB ends
            // short. Each transfer starts again at the first sample.
            const int bytes = std::min<int>(urb.buffer->data_len,
                                            static_cast<int>(block_.size() * sizeof(int32_t)));
            std::memcpy(urb.buffer->data, block_.data(), static_cast<size_t>(bytes));
            urb.status = 0;
            urb.actual = bytes;
            ++delivered_;
            return;
        }
        case Delivery::kStall:
            urb.status = -EPIPE;
            break;
        case Delivery::kNoDevice:
            urb.status = -ENODEV;
            break;
        case Delivery::kError:
        case Delivery::kHold:
            urb.status = -EPROTO;
            break;
    }
    urb.actual = 0;
    // Reached by the failing deliveries alone, since kSamples returns above; discarded URBs are
    // counted separately.
    ++failed_;
}

// Hands one finished URB back to the client. The blocking request is served the same way, so it
// too gets EAGAIN when nothing is ready.
void EmulatedReceiver::reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    std::lock_guard lock(mutex_);
    // Picks up a script or streaming flag that was set after the URBs were submitted.
    promoteBulk();
    if (ready_.empty()) {
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return;
    }
    Urb urb = ready_.front();
    ready_.pop_front();
    // The device is gone once its first transfer said so: from then on nothing is accepted.
    if (urb.status == -ENODEV) gone_ = true;
    as<usbdevfs_urb>(urb.urb).status = urb.status;
    as<usbdevfs_urb>(urb.urb).actual_length = urb.actual;
    GError* error = nullptr;
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), &error);
    // The client receives the address of its own URB, by which it recognises the transfer.
    umockdev_ioctl_data_set_ptr(slot, 0, urb.urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    // Dropped last, because the lines above still use the URB; this ends the ownership begun in
    // submit.
    g_object_unref(urb.buffer);
    g_object_unref(urb.urb);
}

void EmulatedReceiver::discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    // For this request the argument is itself the URB's address in the client, so it is read
    // directly and not resolved.
    const unsigned long address = as<unsigned long>(arg);
    std::lock_guard lock(mutex_);
    for (auto* queue : {&pending_, &held_})
        for (auto it = queue->begin(); it != queue->end(); ++it) {
            if (it->urb->client_addr != address) continue;
            // Copied before the erase, which invalidates the iterator. The references move along
            // with the copy.
            Urb urb = *it;
            queue->erase(it);
            urb.status = -ENOENT;
            urb.actual = 0;
            ++discarded_;
            // A cancelled URB still has to be reaped; its -ENOENT status tells the client that the
            // cancellation took effect.
            ready_.push_back(urb);
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        }
    // Also the answer for an URB already in ready_: it is too late to cancel, and reap returns it
    // with its real result.
    umockdev_ioctl_client_complete(client, -1, EINVAL);
}
