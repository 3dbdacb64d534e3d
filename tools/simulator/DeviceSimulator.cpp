/*
 * Simulates a touch-key target that streams encoded frames, either through the master side of a
 * pseudo-terminal or through a loopback TCP listener that serves one client at a time. Open()
 * creates the endpoint, and Start() runs Run() on its own thread. Run() builds each frame's values
 * from the base values, noise, tones and presses, encodes them with EncodeFrame, injects any
 * configured faults and writes through WriteAll, pacing either by frame rate or by baud rate. Good
 * frames are logged under m_lock and announced through m_sent. Presses added from other threads
 * are queued under m_pressLock and merged in once per frame.
 */
#include "DeviceSimulator.h"

#include "FrameEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cerrno>
#include <chrono>
#include <numbers>
#include <random>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Returns values[i], or the last element when i is past the end, or fallback when the list is
// empty; e.g. with {1000, 1200}, i = 5 gives 1200.
template<typename T>
T ValueFor(const std::vector<T> &values, size_t i, T fallback)
{
    if (values.empty())
        return fallback;
    return values[std::min(i, values.size() - 1)];
}

} // namespace

DeviceSimulator::DeviceSimulator(SimulatorConfig config) : m_config(std::move(config))
{
    // A zero mask means every slot of the table is active, but only the first 32 slots can have a
    // bit; a 3-slot table gives n = 3 and a mask of 0b111 = 7.
    if (m_config.slotMask == 0) {
        const size_t n = std::min<size_t>(m_config.slotTable.size(), 32);
        // The 32 case is spelled out because 1u << 32 is undefined behaviour.
        m_config.slotMask = n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1u);
    }
}

DeviceSimulator::~DeviceSimulator()
{
    ClosePort();
}

bool DeviceSimulator::Open()
{
    if (m_config.tcpPort >= 0)
        return OpenListener();
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal.
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return false;
    // The slave side cannot be opened until it is granted and unlocked.
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        CloseFds();
        return false;
    }
    const char *name = ptsname(m_master);
    if (!name) {
        CloseFds();
        return false;
    }
    m_slavePath = name;
    // Holding the slave open keeps the terminal alive between the program's
    // probe and its reader, as a plugged-in device would be.
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0) {
        CloseFds();
        return false;
    }
    // Raw mode stops the line discipline from translating or eating bytes, so binary frames arrive
    // unchanged; the return codes are not checked.
    termios tio{};
    tcgetattr(m_slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
    // A non-blocking master lets WriteAll poll in short steps and notice Stop() when the reader
    // lags and the pty buffer fills, instead of blocking in write().
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    if (!m_config.rawOutputPath.empty())
        m_raw.open(m_config.rawOutputPath, std::ios::binary | std::ios::trunc);
    return true;
}

bool DeviceSimulator::OpenListener()
{
    // The socket is non-blocking so that accept4 in AcceptClient returns at once and the stop flag
    // is checked between polls.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes); // a server that comes back
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a port; getsockname below reads the chosen port back so that
    // PortPath() shows the real number.
    address.sin_port = htons(uint16_t(m_config.tcpPort));
    socklen_t size = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        CloseFds();
        return false;
    }
    m_slavePath = "tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    if (!m_config.rawOutputPath.empty())
        m_raw.open(m_config.rawOutputPath, std::ios::binary | std::ios::trunc);
    return true;
}

// Waits for a client as a device with nobody reading waits for its buffer
// to drain: no frame is made meanwhile. False when told to stop.
bool DeviceSimulator::AcceptClient()
{
    while (!m_stop.load()) {
        // The accepted socket is non-blocking as well, which WriteAll's EAGAIN/poll path relies
        // on.
        m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (m_client >= 0)
            return true;
        pollfd pfd{m_listener, POLLIN, 0};
        ::poll(&pfd, 1, 50);
    }
    return false;
}

void DeviceSimulator::Start()
{
    // Does nothing before a successful Open() or while a stream thread is already running.
    if ((m_master < 0 && m_listener < 0) || m_thread.joinable())
        return;
    m_stop.store(false);
    // Set here rather than inside Run so that Streaming() is already true when Start() returns;
    // the caller's wait loop checks it right away.
    m_streaming.store(true);
    m_thread = std::thread([this] { Run(); });
}

void DeviceSimulator::Stop()
{
    // The flag stays set after the join and is cleared again only by the next Start().
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    m_streaming.store(false);
}

void DeviceSimulator::ClosePort()
{
    // The thread is joined first, so it can no longer be writing to a descriptor while CloseFds
    // closes it.
    Stop();
    CloseFds();
}

void DeviceSimulator::CloseFds()
{
    // Taken under m_lock because WriteAll also closes m_client under it. Run calls this itself at
    // the scripted close time.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    if (m_client >= 0)
        ::close(m_client);
    if (m_listener >= 0)
        ::close(m_listener);
    m_slave = m_master = m_client = m_listener = -1;
    if (m_raw.is_open())
        m_raw.close();
}

std::vector<SentFrame> DeviceSimulator::SentFrames() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Returns a copy, so the caller can read it while Run keeps appending.
    return m_log;
}

bool DeviceSimulator::WaitForGoodFrames(uint64_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Run increments m_goodFrames under the same lock before it notifies, so a frame sent between
    // the predicate check and the wait cannot be missed. Returns false if the timeout passes
    // first.
    return m_sent.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_goodFrames.load() >= count; });
}

int DeviceSimulator::FrameLength() const
{
    // Counts the active channels the way Run does, ignoring mask bits above the table size.
    const size_t visible = std::min<size_t>(m_config.slotTable.size(), 32);
    const uint32_t mask = visible == 32 ? m_config.slotMask : (m_config.slotMask & ((1u << visible) - 1u));
    const int channels = std::popcount(mask);
    const int k = FrameTypeCarriesThresholds(m_config.frameType) ? 3 : 2;
    // There are 12 header bytes (4 sync, length, zero, type, 4 mask, N), the slot table, 2 bytes
    // per value block per channel, and 4 bytes of chip id and checksum. The default {3, 8, 12}
    // with mask 7 and type 2 gives 12 + 3 + 18 + 4 = 37.
    return 12 + int(m_config.slotTable.size()) + 2 * k * channels + 4;
}

// Sleeps in short steps, so that Stop() is heard during a long pause or at a
// slow frame rate.
void DeviceSimulator::SleepUntil(Clock::time_point when) const
{
    while (!m_stop.load() && Clock::now() < when)
        std::this_thread::sleep_until(std::min(when, Clock::now() + std::chrono::milliseconds(50)));
}

bool DeviceSimulator::WriteAll(const uint8_t *data, size_t size)
{
    // In TCP mode a missing client is accepted first, and the bytes are sent on the connection
    // rather than the pty master.
    const bool network = m_listener >= 0;
    while (size > 0) {
        if (network && m_client < 0 && !AcceptClient())
            return false;
        const int fd = network ? m_client : m_master;
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = network ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
        if (n > 0) {
            // The raw file receives only the bytes that were actually delivered.
            if (m_raw.is_open())
                m_raw.write(reinterpret_cast<const char *>(data), n);
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // On the pty, a hard write error returns false, which ends Run.
            if (!network)
                return false;
            // The client went away: the rest goes to the next one.
            std::lock_guard<std::mutex> guard(m_lock);
            ::close(m_client);
            // The next client may therefore start receiving in the middle of a frame.
            m_client = -1;
            continue;
        }
        if (m_stop.load())
            return false; // nobody reads and we are told to stop
        // Buffer full or interrupted: wait up to 50 ms for room, then retry.
        pollfd pfd{fd, POLLOUT, 0};
        ::poll(&pfd, 1, 50);
    }
    return true;
}

void DeviceSimulator::Run()
{
    const SimulatorConfig &c = m_config;
    // Seeded from the config, so the noise and garbage bytes repeat exactly for the same seed.
    std::mt19937 random(c.seed);
    std::uniform_int_distribution<int> noise(-c.noise, c.noise);
    std::uniform_int_distribution<int> garbage(0, 254);

    FrameSpec spec;
    spec.frameType = c.frameType;
    spec.slotMask = c.slotMask;
    spec.slotTable = c.slotTable;
    spec.chipId = c.chipId;
    const size_t visible = std::min<size_t>(c.slotTable.size(), 32);
    // The number of active channels; it sizes every value block and matches FrameLength().
    const size_t channels = std::popcount(visible == 32 ? c.slotMask : (c.slotMask & ((1u << visible) - 1u)));
    const bool withThresholds = FrameTypeCarriesThresholds(c.frameType);

    // The frames' own rate, for the tones: bytes at the line's pace, or the set rate.
    spec.base.assign(channels, 0);
    spec.current.assign(channels, 0);
    spec.thresholds.assign(withThresholds ? channels : 0, 0);
    // 8N1 sends 10 bits per byte. At 115200 baud a 37-byte frame gives 11520 / 37, about 311
    // frames per second. The max(…, 1) guards against an empty encoding when the frame is too
    // long.
    const double frameRate =
        c.baudRate > 0 ? c.baudRate / (10.0 * double(std::max<size_t>(EncodeFrame(spec).size(), 1))) : c.framesPerSecond;

    const auto start = Clock::now();
    // Published for SecondsStreamed(); it is not reset by Stop().
    m_startTicks.store(start.time_since_epoch().count());
    auto next = start;
    std::vector<KeyPress> added;
    for (uint64_t index = 0; !m_stop.load(); ++index) {
        // The limit counts every frame attempted, good or faulty.
        if (c.maxFrames && index >= c.maxFrames)
            break;
        // In baud mode the pacing happens per slice inside the write loop instead.
        if (c.baudRate <= 0)
            SleepUntil(next);
        if (m_stop.load())
            break;
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        if (c.closeAtSeconds >= 0 && t >= c.closeAtSeconds) {
            // The port goes away from inside the stream thread; m_streaming is cleared below so
            // that watchers notice.
            CloseFds();
            break;
        }
        if (c.pauseAtSeconds >= 0 && t >= c.pauseAtSeconds && t < c.pauseAtSeconds + c.pauseForSeconds) {
            // Jumps the schedule to the end of the pause so no burst of frames follows it. The
            // --index cancels the loop's ++index, so frame numbers and tone phase resume
            // unchanged.
            next = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(c.pauseAtSeconds + c.pauseForSeconds));
            SleepUntil(next); // baud pacing sleeps only between a frame's pieces
            --index;
            continue;
        }

        {
            std::lock_guard<std::mutex> guard(m_pressLock);
            // The local list is cleared before new presses are merged, so presses added after the
            // cancel still play.
            if (m_cancelPresses) {
                added.clear();
                m_cancelPresses = false;
            }
            if (!m_addedPresses.empty()) {
                added.insert(added.end(), m_addedPresses.begin(), m_addedPresses.end());
                m_addedPresses.clear();
            }
        }
        // Presses that have ended are dropped; the remaining ones whose start has passed are the
        // ones being held now.
        std::erase_if(added, [t](const KeyPress &p) { return t >= p.atSeconds + p.durationSeconds; });
        m_addedPressHeld.store(std::any_of(added.begin(), added.end(), [t](const KeyPress &p) { return t >= p.atSeconds; }));
        spec.base.assign(channels, 0);
        spec.current.assign(channels, 0);
        spec.thresholds.clear();
        for (size_t j = 0; j < channels; ++j) {
            const uint16_t base = ValueFor<uint16_t>(c.baseValues, j, 1000);
            int current = base + noise(random);
            for (const Tone &tone : c.tones)
                if (size_t(tone.slot) == j)
                    current += int(std::lround(tone.amplitude *
                                               std::sin(2 * std::numbers::pi * tone.hz * double(index) / frameRate)));
            // Scripted and added presses are applied alike, and overlapping deltas add up;
            // as_const gives both list pointers the same const type.
            for (const std::vector<KeyPress> *presses : {&c.presses, &std::as_const(added)}) {
                for (const KeyPress &press : *presses) {
                    if (size_t(press.slot) == j && t >= press.atSeconds && t < press.atSeconds + press.durationSeconds)
                        current += press.delta;
                }
            }
            spec.base[j] = base;
            // Clamped to 16 bits; base 1000 with a delta of -1200 sends 0.
            spec.current[j] = uint16_t(std::clamp(current, 0, 65535));
            if (withThresholds)
                spec.thresholds.push_back(ValueFor<uint16_t>(c.thresholds, j, 50));
        }
        std::vector<uint8_t> frame = EncodeFrame(spec);
        // One-based, so "every 3rd" hits frames 3, 6 and 9.
        const uint64_t number = index + 1;
        bool good = !frame.empty();
        bool badChecksum = false;
        size_t length = frame.size();
        // These faults are applied only while the frame is still good, so a frame gets a bad
        // checksum or a cut, never both; garbage can be added to either.
        if (c.badChecksumEvery > 0 && number % uint64_t(c.badChecksumEvery) == 0 && good) {
            frame.back() ^= 0x01;
            good = false;
            badChecksum = true;
        }
        if (c.cutEvery > 0 && number % uint64_t(c.cutEvery) == 0 && good) {
            // Only the first half is sent; a 37-byte frame sends 18 bytes.
            length = frame.size() / 2;
            good = false;
        }
        const size_t garbageAt = length;
        if (c.garbageEvery > 0 && number % uint64_t(c.garbageEvery) == 0) {
            for (int g = 0; g < c.garbageBytes; ++g) {
                const int b = garbage(random);
                // 0x55 is the first sync byte; it is replaced so garbage never looks like the
                // start of a frame.
                frame.insert(frame.begin() + length, uint8_t(b == 0x55 ? 0x56 : b)); // never a false sync
                ++length;
            }
        }
        bool written = true;
        if (c.baudRate > 0) {
            // Bytes trickle in as on a wire, so reads can end inside a frame.
            const size_t slice = std::clamp<size_t>(size_t(c.baudRate) / 10 / 1000, 16, 64);
            for (size_t at = 0; at < length && written; at += slice) {
                const size_t piece = std::min(slice, length - at);
                SleepUntil(next);
                // Stop() cuts the wait, not the frame: a stopped stream ends whole.
                written = WriteAll(frame.data() + at, piece);
                // The next slice is due after the wire time of this one; 16 bytes at 115200 baud
                // take about 1.39 ms.
                next += std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(double(piece) * 10.0 / c.baudRate));
            }
        } else {
            written = WriteAll(frame.data(), length);
            // The 0.001 floor avoids dividing by zero.
            next += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / std::max(c.framesPerSecond, 0.001)));
        }
        // A write that fails or is stopped ends the stream, and that frame is not counted.
        if (!written)
            break;
        if (badChecksum)
            m_badChecksumFrames.fetch_add(1);
        // Garbage is counted as the bytes inserted after the frame's sent length.
        m_garbageBytes.fetch_add(length - garbageAt);
        if (good) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_log.push_back(SentFrame{index, spec.base, spec.current});
                // Incremented under m_lock, which WaitForGoodFrames relies on; the notify comes
                // after the lock is released.
                m_goodFrames.fetch_add(1);
            }
            m_sent.notify_all();
        }

        // Catching up more than a second of frames would flood the reader, so the schedule
        // restarts from now.
        if (Clock::now() - next > std::chrono::seconds(1))
            next = Clock::now(); // far behind (a stalled reader): do not burst
    }
    // Reached on every exit path, including the frame limit, the scripted close and a write
    // failure.
    m_streaming.store(false);
}

void DeviceSimulator::AddPress(const KeyPress &press)
{
    std::lock_guard<std::mutex> guard(m_pressLock);
    // Queued here; Run picks it up at its next frame and times it from the stream's start.
    m_addedPresses.push_back(press);
}

void DeviceSimulator::CancelAddedPresses()
{
    std::lock_guard<std::mutex> guard(m_pressLock);
    m_addedPresses.clear();
    // Clears the queue now and tells Run to drop its own copy at the next frame.
    m_cancelPresses = true;
}

double DeviceSimulator::SecondsStreamed() const
{
    const int64_t ticks = m_startTicks.load();
    // Zero means Run has not started yet.
    if (ticks == 0)
        return 0;
    return std::chrono::duration<double>(Clock::now() - Clock::time_point(Clock::duration(ticks))).count();
}
