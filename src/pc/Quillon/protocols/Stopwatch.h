// The Zav driver's clock: milliseconds between a start and a stop on the high-resolution counter.
#pragma once

#include <cstdint>

// Not thread-safe; one thread starts, stops and reads it.
class CStopwatch
{
public:
    // Reads the counter's frequency and measures what one counter read costs.
    CStopwatch();

    void Start();
    void Stop();
    // From the last start to the last stop, less the cost of a counter read; truncated toward 0.
    int ElapsedMilliseconds() const;

    std::int64_t m_start = 0;
    std::int64_t m_stop = 0;
    std::int64_t m_frequency = 1;
    std::int64_t m_overhead = 0;
    bool m_running = false;
};
