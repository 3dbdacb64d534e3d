#pragma once

#include "KeyTestPacing.h"
#include "KeyTestRecord.h"
#include "KeyTestResults.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

struct SampleSet;

// Colours of the key test, COLORREF values (0x00BBGGRR).
namespace KeyTestColour {
constexpr uint32_t kWindowText = 0; // a message in the normal text colour
constexpr uint32_t kRed = 0x000000FF;
constexpr uint32_t kGreen = 0x0000FF00;
constexpr uint32_t kBlue = 0x00FF0000;
constexpr uint32_t kKeyCells = 0x00ACCEE6;    // key and channel
constexpr uint32_t kPresetCell = 0x00B7D5D6;  // the device's current threshold
constexpr uint32_t kResultCells = 0x00C7EDBE; // touch change, suggestion, ratio
} // namespace KeyTestColour

// One line of the message list and its colour (kWindowText or a COLORREF).
struct KeyTestMessage
{
    QString text;
    uint32_t colour = KeyTestColour::kWindowText;
    // A prompt to press: the channel of the key to press, else -1.
    int pressChannel = -1;
};

// A cell of the result table. Cells the test wrote are drawn bold, black on
// their background; the others are empty.
struct KeyTestCell
{
    QString text;
    uint32_t background = 0;
    bool written = false;
};

// The line that names the test's first frame: "测试起点：第 N 个样本".
QString StartSampleText(int64_t sample);

// The guided key test, without widgets: it is fed the sample sets of a live
// run and keeps the result table; each step hands back the messages to add.
//
// Phase 0 measures 128 samples of noise on every key and judges it; then each
// key in turn is pressed three times (phase 1 waits for 128 consecutive
// samples above the compare value, phase 2 for the release), and the largest
// press mean becomes the key's touch change value, from which a threshold is
// suggested by the selected percentage. The counts are those of 100 frames/s;
// a faster link's test keeps the same times (KeyTestPacing).
//
// A key is tested while its channel is in the run's channel list and in the
// display mask. A key that leaves either while it is under test is given up
// (no result) and the next key is prompted; when no key is left, the test
// finishes at once rather than waiting for sample sets that cannot help.
class KeyTestRun
{
public:
    static constexpr int kMaxKeys = 32;
    // The limits at 100 frames/s and below.
    static constexpr int kNoiseSamples = KeyTestPacing::kBaseNoise;
    static constexpr int kPressStreak = KeyTestPacing::kBasePress;
    static constexpr int kReleaseStreak = KeyTestPacing::kBaseRelease;
    static constexpr int kAttemptSamples = KeyTestPacing::kBaseAttempt;
    static constexpr int kAttempts = 3;
    // Noise is too large above this sum of its 128 samples.
    static constexpr int32_t kNoiseSumLimit = KeyTestPacing::kBaseNoiseSum;

    enum Column {
        KeyColumn,
        ChannelColumn,
        PresetColumn,
        TouchChangeColumn,
        SuggestionColumn,
        NoiseMaxColumn,
        NoiseMinColumn,
        RatioColumn, // touch change / noise peak-to-peak
        MarginColumn, // margins and the worst cross-talk
        kColumns
    };
    using Row = std::array<KeyTestCell, kColumns>;
    using KeyMap = std::array<int32_t, kMaxKeys>;

    // A new test: phase 0 with no noise samples. The previous results stay
    // until the new noise measurement ends; the table is cleared by the first
    // sample set.
    void Start();
    // The limits in frames for the link's rate; taken by the next Start().
    void SetPacing(const KeyTestPacing &pacing) { m_nextPacing = pacing; }
    // The limits of the test under way (or the last one).
    const KeyTestPacing &Pacing() const { return m_pacing; }

    // Steps through every frame of the set, as if each came alone, so the
    // results do not depend on how the stream was cut into sets. Appends the
    // messages to `messages`. Returns true when the test finished within the
    // set (the caller then stops sending sample sets).
    bool OnSampleSet(const SampleSet &set, const KeyMap &keyMap, std::vector<KeyTestMessage> &messages);

    // The suggestion's percentage, 1 to 100 (0: none, every suggestion 0).
    // Rewrites the suggestion of every finished key that has a result.
    void SetPercent(int percent);
    int Percent() const { return m_percent; }

    const std::vector<Row> &Rows() const { return m_rows; }
    // Changes whenever the table does, so a view redraws only then.
    uint64_t TableRevision() const { return m_tableRevision; }
    const KeyTestResults &Results() const { return m_results; }
    // The samples behind the results: noise, presses and cross-talk per key.
    const KeyTestRecord &Record() const { return m_record; }
    // A recording carries no device thresholds: the preset column then shows
    // "-" and noise is judged by its sum alone.
    void SetPresetsKnown(bool known) { m_presetsKnown = known; }
    // The sample number of the first frame the test looked at (-1 before it
    // saw one): where a recording of the same run must start to agree.
    int64_t StartSample() const { return m_startSample; }
    // True between Start() and the end of the test.
    bool Running() const { return m_running; }
    int Phase() const { return m_phase; }

private:
    int slotOf(const SampleSet &set, const KeyMap &keyMap, int key) const;
    bool testable(const SampleSet &set, const KeyMap &keyMap, int key) const;
    int nextTestable(const SampleSet &set, const KeyMap &keyMap, int key) const;
    int rowOf(int key, int channel);
    void setCell(int row, int column, const QString &text, uint32_t background);
    void writeSuggestion(int testedIndex);
    void noiseStep(const SampleSet &set, const KeyMap &keyMap, int j, std::vector<KeyTestMessage> &messages);
    void judgeNoise(const SampleSet &set, const KeyMap &keyMap, std::vector<KeyTestMessage> &messages);
    void pressStep(const SampleSet &set, const KeyMap &keyMap, int slot, int j, std::vector<KeyTestMessage> &messages);
    void releaseStep(const SampleSet &set, const KeyMap &keyMap, int slot, int j,
                     std::vector<KeyTestMessage> &messages);
    void finishKey(const SampleSet &set, const KeyMap &keyMap, int slot, std::vector<KeyTestMessage> &messages);
    void giveUpKey(const SampleSet &set, const KeyMap &keyMap, std::vector<KeyTestMessage> &messages);
    void promptOrFinish(const SampleSet &set, const KeyMap &keyMap, std::vector<KeyTestMessage> &messages);
    uint32_t testedSlots(const SampleSet &set, const KeyMap &keyMap) const;

    bool m_running = false;
    int64_t m_startSample = -1;
    int m_phase = 0;
    uint32_t m_noiseCount = 0; // 0 to 128; 129 once judged
    int m_key = 0;             // key index under test, 0-based
    uint32_t m_runCount = 0;
    uint32_t m_streak = 0;
    uint32_t m_attempt = 0;
    int m_percent = 40;
    bool m_presetsKnown = true;
    KeyTestResults m_results;
    KeyTestRecord m_record;
    std::array<int, kMaxKeys> m_testedRow{};   // table row of each finished key
    std::array<int, kMaxKeys> m_rowOfKey{};    // table row of each key index, -1 none
    std::array<uint16_t, kMaxKeys> m_noiseThresholds{};
    std::array<int16_t, kMaxKeys> m_noiseMax{};
    std::array<int16_t, kMaxKeys> m_noiseMin{};
    KeyTestPacing m_nextPacing;
    KeyTestPacing m_pacing;
    // Per slot: the noise window, later the press streak (m_bufferStride each).
    std::vector<int16_t> m_buffer;
    int m_bufferStride = 0;
    int16_t *bufferOf(int slot) { return m_buffer.data() + size_t(slot) * size_t(m_bufferStride); }
    std::vector<Row> m_rows;
    uint64_t m_tableRevision = 0;
};
