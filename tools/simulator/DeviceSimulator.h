#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A key press played by the simulator: during [atSeconds, atSeconds +
// durationSeconds) after the stream started, the current value of the active
// channel `slot` moves by `delta`.
struct KeyPress
{
    int slot = 0;
    double atSeconds = 0;
    double durationSeconds = 0;
    int delta = 0;
};

// A sine disturbance on one slot's current value, in the frames' own time
// (frame number over the frame rate), so that it is the same at every run.
struct Tone
{
    int slot = 0;
    double hz = 0;
    double amplitude = 0; // counts, peak
};

struct SimulatorConfig
{
    std::vector<uint8_t> slotTable{3, 8, 12}; // channel number of each slot
    uint32_t slotMask = 0;                    // 0: every slot of the table is active
    int frameType = 2;                        // 0 to 3, or higher with chipId
    uint16_t chipId = 0;
    std::vector<uint16_t> baseValues{1000};   // per active channel; the last one repeats
    std::vector<uint16_t> thresholds{50};     // per active channel; the last one repeats
    int noise = 0;                            // current = base +- noise (uniform)
    uint32_t seed = 1;
    std::vector<KeyPress> presses;
    std::vector<Tone> tones;
    double framesPerSecond = 100;             // pace, unless baudRate is set
    int baudRate = 0;                         // > 0: pace the bytes as 8N1 at this rate
    // Faults on request (0 / negative: off)
    int badChecksumEvery = 0;                 // every n-th frame has a wrong checksum
    int garbageEvery = 0;                     // garbage after every n-th frame
    int garbageBytes = 7;
    int cutEvery = 0;                         // every n-th frame stops halfway
    double pauseAtSeconds = -1;               // no frames for pauseForSeconds from then
    double pauseForSeconds = 0;
    double closeAtSeconds = -1;               // the port goes away at this time
    uint64_t maxFrames = 0;                   // stop after this many frames (0: no limit)
    std::string rawOutputPath;                // also write the raw stream here
    // -1: a pseudo-terminal. 0 or more: serve the stream over TCP on
    // 127.0.0.1 at this port (0: a free one), one client at a time, as a
    // serial device server in raw mode does.
    int tcpPort = -1;
};

// What the simulator sent as a good frame (checksum right, not cut).
struct SentFrame
{
    uint64_t index = 0; // running number over all frames, good or not
    std::vector<uint16_t> base;
    std::vector<uint16_t> current;
};

// Plays a touch-key target on a pseudo-terminal. Open() creates the terminal
// (raw mode) and keeps its slave side open, like a device that stays plugged
// in; the program under test opens PortPath(). Start() streams frames from a
// thread of its own at the configured pace; a pty has no line speed, so the
// pace is kept here.
class DeviceSimulator
{
public:
    explicit DeviceSimulator(SimulatorConfig config = {});
    ~DeviceSimulator();
    DeviceSimulator(const DeviceSimulator &) = delete;
    DeviceSimulator &operator=(const DeviceSimulator &) = delete;

    // Creates the pseudo-terminal, or the listening socket with tcpPort.
    bool Open();
    // The terminal's path, or "tcp://127.0.0.1:PORT".
    std::string PortPath() const { return m_slavePath; }
    // Streams until Stop(), the frame limit, or the scripted close.
    void Start();
    // Ends streaming after the frame being written (cut short only when nobody
    // reads and the terminal is full); the port stays open.
    void Stop();
    // The device goes away: streaming ends and the terminal (or the server,
    // with its connection) is closed.
    void ClosePort();
    bool Streaming() const { return m_streaming.load(); }

    uint64_t GoodFramesSent() const { return m_goodFrames.load(); }
    // Whole frames sent with a wrong checksum, and garbage bytes sent.
    uint64_t BadChecksumFramesSent() const { return m_badChecksumFrames.load(); }
    uint64_t GarbageBytesSent() const { return m_garbageBytes.load(); }
    std::vector<SentFrame> SentFrames() const;
    // Waits until at least `count` good frames were sent.
    bool WaitForGoodFrames(uint64_t count, int timeoutMs) const;
    // The frame length (n + 4) of a good frame of this configuration.
    int FrameLength() const;
    const SimulatorConfig &Config() const { return m_config; }
    // A press played besides the scripted ones, for a target that answers
    // what happens now (the demo follows the key test's prompts). Its time is
    // counted, like theirs, from the start of the stream.
    void AddPress(const KeyPress &press);
    // Every added press ends now, also one being held.
    void CancelAddedPresses();
    // Whether the frame sent last carried an added press.
    bool AddedPressHeld() const { return m_addedPressHeld.load(); }
    // Seconds since Start(); 0 before it.
    double SecondsStreamed() const;

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    void SleepUntil(Clock::time_point when) const;
    bool WriteAll(const uint8_t *data, size_t size);
    bool OpenListener();
    bool AcceptClient();
    void CloseFds();

    SimulatorConfig m_config;
    int m_master = -1;
    int m_slave = -1;
    int m_listener = -1; // TCP: the listening socket, and the client being served
    int m_client = -1;
    std::string m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_streaming{false};
    std::atomic<uint64_t> m_goodFrames{0};
    std::atomic<uint64_t> m_badChecksumFrames{0};
    std::atomic<uint64_t> m_garbageBytes{0};
    mutable std::mutex m_lock;
    mutable std::condition_variable m_sent;
    std::vector<SentFrame> m_log;
    std::ofstream m_raw;
    std::atomic<int64_t> m_startTicks{0}; // Clock ticks of the stream's start, 0 before it
    mutable std::mutex m_pressLock;
    std::vector<KeyPress> m_addedPresses;
    bool m_cancelPresses = false; // under m_pressLock
    std::atomic<bool> m_addedPressHeld{false};
};
