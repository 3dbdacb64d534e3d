#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>

// An append-only array of small integers in fixed-size chunks, with a min/max
// summary per 16 and per 256 values and per chunk, so that the minimum and
// maximum of any index range cost a few dozen steps however long the array is.
// Indexes are absolute: dropping the front keeps the indexes of what remains.
// About 2.27 bytes per 16-bit value, summary included.
template <class T> class ChunkedMinMax
{
public:
    static constexpr int kChunkBits = 12;
    static constexpr uint64_t kChunkSize = uint64_t(1) << kChunkBits;
    static constexpr int kLeaf = 16;
    static constexpr int kMid = 256;

    // One past the last index; indexes below begin() are dropped.
    uint64_t end() const { return m_end; }
    uint64_t begin() const { return m_begin; }
    uint64_t size() const { return m_end - m_begin; }

    T at(uint64_t i) const
    {
        return m_chunks[(i >> kChunkBits) - m_firstChunk]->values[i & (kChunkSize - 1)];
    }

    void append(const T *values, int n)
    {
        for (int k = 0; k < n; ++k) {
            const uint64_t local = m_end & (kChunkSize - 1);
            if (local == 0)
                m_chunks.push_back(std::make_unique<Chunk>());
            Chunk &c = *m_chunks.back();
            const T v = values[k];
            c.values[local] = v;
            const uint64_t leaf = local / kLeaf, mid = local / kMid;
            if (local % kLeaf == 0) {
                c.leafMin[leaf] = c.leafMax[leaf] = v;
            } else {
                c.leafMin[leaf] = std::min(c.leafMin[leaf], v);
                c.leafMax[leaf] = std::max(c.leafMax[leaf], v);
            }
            if (local % kMid == 0) {
                c.midMin[mid] = c.midMax[mid] = v;
            } else {
                c.midMin[mid] = std::min(c.midMin[mid], v);
                c.midMax[mid] = std::max(c.midMax[mid], v);
            }
            if (local == 0) {
                c.min = c.max = v;
            } else {
                c.min = std::min(c.min, v);
                c.max = std::max(c.max, v);
            }
            ++m_end;
        }
    }

    // Minimum and maximum of [first, last); the range must be non-empty and held.
    void minMax(uint64_t first, uint64_t last, T &lo, T &hi) const
    {
        lo = hi = at(first);
        while (first < last) {
            const Chunk &c = *m_chunks[(first >> kChunkBits) - m_firstChunk];
            uint64_t a = first & (kChunkSize - 1);
            const uint64_t chunkEnd = (first | (kChunkSize - 1)) + 1;
            const uint64_t b = std::min(last, chunkEnd) - (first - a);
            if (a == 0 && b == kChunkSize) {
                lo = std::min(lo, c.min);
                hi = std::max(hi, c.max);
            } else {
                while (a < b) {
                    if (a % kMid == 0 && a + kMid <= b) {
                        lo = std::min(lo, c.midMin[a / kMid]);
                        hi = std::max(hi, c.midMax[a / kMid]);
                        a += kMid;
                    } else if (a % kLeaf == 0 && a + kLeaf <= b) {
                        lo = std::min(lo, c.leafMin[a / kLeaf]);
                        hi = std::max(hi, c.leafMax[a / kLeaf]);
                        a += kLeaf;
                    } else {
                        lo = std::min(lo, c.values[a]);
                        hi = std::max(hi, c.values[a]);
                        ++a;
                    }
                }
            }
            first = std::min(last, chunkEnd);
        }
    }

    // Forgets the values before index i; whole chunks are freed.
    void dropBefore(uint64_t i)
    {
        i = std::min(i, m_end);
        if (i <= m_begin)
            return;
        m_begin = i;
        while (!m_chunks.empty() && ((m_firstChunk + 1) << kChunkBits) <= i) {
            m_chunks.pop_front();
            ++m_firstChunk;
        }
        if (m_chunks.empty()) // nothing held: the next chunk starts at the end index
            m_firstChunk = m_end >> kChunkBits;
    }

    // Bytes held, for measuring the cost per value.
    uint64_t bytes() const { return m_chunks.size() * sizeof(Chunk); }

private:
    struct Chunk
    {
        T values[kChunkSize];
        T leafMin[kChunkSize / kLeaf], leafMax[kChunkSize / kLeaf];
        T midMin[kChunkSize / kMid], midMax[kChunkSize / kMid];
        T min, max;
    };

    std::deque<std::unique_ptr<Chunk>> m_chunks;
    uint64_t m_firstChunk = 0; // chunk number of m_chunks.front()
    uint64_t m_begin = 0;
    uint64_t m_end = 0;
};
