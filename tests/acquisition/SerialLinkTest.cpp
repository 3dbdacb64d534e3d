// The serial link on a real pseudo-terminal: what the driver holds when a
// read wakes is taken at once, however long the read lets bytes gather.

#include "device/SerialLink.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_path = QString::fromLocal8Bit(ptsname(m_master));
    }
    ~PseudoTerminal()
    {
        if (m_master >= 0)
            close(m_master);
    }
    const QString &Path() const { return m_path; }
    // Writes as a device would, a few bytes at a time, without waiting for
    // room; how much went in.
    size_t Write(const std::vector<uint8_t> &bytes)
    {
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = write(m_master, bytes.data() + at, std::min<size_t>(64, bytes.size() - at));
            if (n <= 0)
                break;
            at += size_t(n);
        }
        return at;
    }

private:
    int m_master = -1;
    QString m_path;
};

// A slow link (long gather time) whose driver already holds 16 KB: one line
// discipline's worth (4 KB) per wake-up would need four wake-ups and run
// into the read time-out; the bytes still waiting in the driver are what a
// real line loses once its buffer is full.
TEST(SerialLink, AReadTakesEverythingTheDriverHoldsAtOnce)
{
    PseudoTerminal pty;
    ASSERT_FALSE(pty.Path().isEmpty());
    SerialLink link;
    ASSERT_TRUE(link.Open(pty.Path(), 9600));
    link.SetGatherMs(SerialLink::LongestGatherMs(9600));
    ASSERT_EQ(SerialLink::LongestGatherMs(9600), SerialLink::kInterByteTimeoutMs);

    std::vector<uint8_t> sent(16384);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = uint8_t(i * 7 + i / 251);
    ASSERT_EQ(pty.Write(sent), sent.size()) << "the pseudo-terminal holds 16 KB";

    std::vector<uint8_t> got(sent.size());
    ASSERT_EQ(link.Read(got.data(), int(got.size())), int(sent.size()));
    EXPECT_EQ(got, sent);
}

} // namespace
