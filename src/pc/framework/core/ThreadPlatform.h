// The platform part of the thread support: what std::thread cannot do portably.
#pragma once

// Gives the calling thread a THREAD_PRIORITY_* priority where the platform supports it.
void ApplyThreadPriority(int priority);
