// Test support: a simulated serial line in simulated time. Each direction lets bytes leave one
// after another at its baud rate (8N1) and arrive a fixed latency after their last bit; a filter
// sees every byte as it is written and may damage or drop it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <vector>

namespace zmtest {

class PacedLine
{
public:
    // Sees byte `index` (counted from 0 in this direction) as it is written; returns false to
    // drop it and may change it.
    using Filter = std::function<bool(size_t index, uint8_t& byte)>;

    PacedLine(uint32_t baud, double latencySeconds)
        : m_byteSeconds(10.0 / static_cast<double>(baud)), m_latency(latencySeconds)
    {}

    // Passes `length` bytes through `filter`, counting each in `count`; returns those it keeps.
    static std::vector<uint8_t> Pass(const Filter& filter, size_t& count, const uint8_t* data,
                                     size_t length)
    {
        std::vector<uint8_t> kept;
        kept.reserve(length);
        for (size_t i = 0; i < length; ++i) {
            uint8_t b = data[i];
            if (!filter || filter(count, b)) {
                kept.push_back(b);
            }
            ++count;
        }
        return kept;
    }

    void Write(const uint8_t* data, size_t length, double now)
    {
        std::vector<uint8_t> bytes = Pass(filter, m_written, data, length);
        if (bytes.empty()) {
            return;
        }
        const double start = std::max(now, m_busyUntil);
        m_busyUntil = start + static_cast<double>(bytes.size()) * m_byteSeconds;
        m_chunks.push_back({std::move(bytes), start + m_byteSeconds + m_latency, 0});
    }

    // The bytes that have arrived by `now`.
    std::vector<uint8_t> Deliver(double now)
    {
        std::vector<uint8_t> out;
        while (!m_chunks.empty()) {
            Chunk& c = m_chunks.front();
            if (now < c.firstArrival) {
                break;
            }
            const size_t arrived = std::min(
                c.bytes.size(), static_cast<size_t>((now - c.firstArrival) / m_byteSeconds) + 1);
            out.insert(out.end(), c.bytes.begin() + static_cast<std::ptrdiff_t>(c.delivered),
                       c.bytes.begin() + static_cast<std::ptrdiff_t>(arrived));
            c.delivered = arrived;
            if (c.delivered < c.bytes.size()) {
                break;
            }
            m_chunks.pop_front();
        }
        return out;
    }

    // Bytes written to this direction so far, dropped ones included.
    size_t Written() const { return m_written; }
    bool Idle() const { return m_chunks.empty(); }

    Filter filter;

private:
    struct Chunk
    {
        std::vector<uint8_t> bytes;
        double firstArrival;
        size_t delivered;
    };
    std::deque<Chunk> m_chunks;
    double m_byteSeconds;
    double m_latency;
    double m_busyUntil = 0;
    size_t m_written = 0;
};

// Flips one bit of the byte at `position` of one direction.
inline PacedLine::Filter FlipAt(size_t position)
{
    return [position](size_t index, uint8_t& byte) {
        if (index == position) {
            byte ^= static_cast<uint8_t>(1u << (position % 8));
        }
        return true;
    };
}

// Flips one bit of about two bytes in 10,000, counting them in `flipped` when it is given.
inline PacedLine::Filter RandomFlips(std::mt19937& random, size_t* flipped = nullptr)
{
    return [&random, flipped](size_t, uint8_t& byte) {
        if (random() % 10000 < 2) {
            byte ^= static_cast<uint8_t>(1u << (random() % 8));
            if (flipped != nullptr) {
                ++*flipped;
            }
        }
        return true;
    };
}

} // namespace zmtest
