// The Zav driver's clock: milliseconds between a start and a stop on the high-resolution counter.
#include "Quillon/protocols/Stopwatch.h"

#include "framework/core/Thread.h"

// Times an interval by two counter reads, subtracting the cost of a read measured here by two
// reads back to back. A frequency of 0 or less becomes 1, keeping the later division defined.
CStopwatch::CStopwatch()
{
    const std::int64_t frequency = QueryPerfFrequency();
    m_frequency = frequency > 0 ? frequency : 1;
    m_running = true;
    Sleep(0);
    m_start = QueryPerfCounter();
    m_running = false;
    m_stop = QueryPerfCounter();
    m_overhead = m_stop - m_start;
}

void CStopwatch::Start()
{
    m_running = true;
    Sleep(0);
    m_start = QueryPerfCounter();
}

void CStopwatch::Stop()
{
    m_stop = QueryPerfCounter();
    m_running = false;
}

int CStopwatch::ElapsedMilliseconds() const
{
    // At 10,000,000 ticks per second, 25,000 net ticks are 2500 microseconds, returned as 2.
    const double micro = static_cast<double>(m_stop - m_start - m_overhead) * 1000000.0 /
                         static_cast<double>(m_frequency);
    return static_cast<int>(micro / 1000.0);
}
