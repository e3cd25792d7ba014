/*
 * Runs independent items on worker threads a bounded distance ahead of one taker, which collects
 * the results in item order. The constructor cuts the items into runs by cost; a worker claims the
 * next run under m_mutex, works through it unlocked and marks its slot done. wait() steps through
 * the runs in order and releases the previous one, which makes room for the workers. An exception
 * is parked in the slot and surfaces only when the taker reaches the item that threw.
 */
#include "model/save/workpool.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>
#ifndef _WIN32
#include <csignal>
#include <pthread.h>
#endif

namespace quillmark {

namespace {

// 0 means no thread count has been set.
std::atomic<unsigned> g_threads{0};

// Workers take no signals: a program's handler (Ctrl+C asking a save to stop) runs on the
// thread that checks for it. They start with every signal blocked, and this thread's own mask
// is put back once they run. Windows has no signal masks: its console handler runs on a thread
// of its own anyway.
class TSignalsBlocked
{
public:
#ifndef _WIN32
    TSignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &m_old);
    }
    ~TSignalsBlocked()
    {
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }

private:
    sigset_t m_old;
#endif
};

unsigned environmentThreads()
{
    const char *text = std::getenv("QUILLMARK_THREADS");
    if (!text || !*text)
        return 0;
    const std::string s(text);
    // Four digits at most keep stoul from overflowing; text such as "-1" or "8x" counts as unset.
    if (s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<unsigned>(std::stoul(s));
}

} // namespace

unsigned WorkerThreads()
{
    unsigned n = g_threads.load(std::memory_order_relaxed);
    if (n == 0)
        n = environmentThreads();
    if (n == 0)
        n = std::thread::hardware_concurrency();
    // hardware_concurrency may answer 0 when it cannot tell.
    if (n == 0)
        n = 1;
    return n < kMaxWorkerThreads ? n : kMaxWorkerThreads;
}

void SetWorkerThreads(unsigned n)
{
    g_threads.store(n, std::memory_order_relaxed);
}

TWorkAhead::TWorkAhead(size_t count, unsigned threads, const std::function<uint64_t(size_t)> &cost,
                       std::function<void(size_t, size_t)> work)
    : m_slots(kWorkRunsPerThread * threads), m_work(std::move(work)), m_done(m_slots, 0),
      m_failedItem(m_slots, SIZE_MAX), m_errors(m_slots)
{
    uint64_t runCost = 0;
    for (size_t i = 0; i < count; ++i) {
        // The cost is checked before item i is added, so the item that crosses the limit stays in
        // its run: items of 100 KiB each go three to a run.
        if (i == 0 || runCost >= kWorkRunBytes || i - m_runStarts.back() >= kWorkRunItems) {
            if (i != 0)
                m_runCosts.push_back(runCost);
            m_runStarts.push_back(i);
            runCost = 0;
        }
        runCost += cost(i);
    }
    if (count != 0)
        m_runCosts.push_back(runCost);
    // The closing entry gives the last run an end at m_runStarts[r + 1].
    m_runStarts.push_back(count);

    // New threads inherit the mask of the thread that creates them, so this must live until all
    // are started.
    [[maybe_unused]] const TSignalsBlocked blocked;
    m_threads.reserve(threads);
    try {
        for (unsigned t = 0; t < threads; ++t)
            m_threads.emplace_back([this] { run(); });
    } catch (...) {
        // Fewer threads than asked still do all the work; none at all cannot.
        if (m_threads.empty())
            throw;
    }
}

TWorkAhead::~TWorkAhead()
{
    {
        // Set under the lock, so a worker that has just found nothing to start cannot miss the
        // wake-up.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_workers.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

bool TWorkAhead::mayStart() const
{
    // Runs r and r + m_slots share a slot. With 2 threads there are 8 slots, so run 8 waits until
    // run 0 is released.
    if (m_nextRun >= m_runCosts.size() || m_nextRun >= m_releasedRuns + m_slots)
        return false;
    // With nothing in flight any run may start, or one larger than the window would block forever.
    return m_inFlight == 0 || m_inFlight + runCost(m_nextRun) <= kWorkWindowBytes;
}

void TWorkAhead::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!m_stop && !mayStart()) {
            if (m_nextRun >= m_runCosts.size())
                return;
            ++m_idle;
            m_workers.wait(lock);
            --m_idle;
        }
        if (m_stop)
            return;
        const size_t r = m_nextRun++;
        const size_t slot = r % m_slots;
        m_inFlight += runCost(r);
        lock.unlock();

        size_t failed = SIZE_MAX;
        std::exception_ptr error;
        // Each slot has room for a full run: item 5 of a run in slot 3 lands at 3 * 1024 + 5 =
        // 3077.
        const size_t base = slot * kWorkRunItems;
        for (size_t i = m_runStarts[r]; i < m_runStarts[r + 1]; ++i) {
            // A break ends the writer; the rest of the run is not wanted.
            if (m_stop.load(std::memory_order_relaxed))
                break;
            try {
                m_work(i, base + (i - m_runStarts[r]));
            } catch (...) {
                // Later items of the run are skipped; the taker meets the exception before it gets
                // to them.
                failed = i;
                error = std::current_exception();
                break;
            }
        }

        lock.lock();
        m_failedItem[slot] = failed;
        m_errors[slot] = error;
        m_done[slot] = 1;
        if (m_waiting && r == m_releasedRuns)
            m_taker.notify_one();
    }
}

size_t TWorkAhead::wait(size_t i)
{
    // Inside the held run no lock is needed, since no worker touches its slot until it is
    // released.
    if (!m_holding || i >= m_heldEnd) {
        std::unique_lock lock(m_mutex);
        if (m_holding) {
            const size_t slot = m_heldRun % m_slots;
            // Cleared before the release, or the next run in this slot would look done at once.
            m_done[slot] = 0;
            m_errors[slot] = nullptr;
            m_inFlight -= runCost(m_heldRun);
            m_releasedRuns = m_heldRun + 1;
            if (m_idle != 0)
                m_workers.notify_all();
        }
        m_heldRun = m_releasedRuns;
        const size_t slot = m_heldRun % m_slots;
        m_waiting = true;
        m_taker.wait(lock, [&] { return m_done[slot] != 0; });
        m_waiting = false;
        m_holding = true;
        m_heldEnd = m_runStarts[m_heldRun + 1];
        m_heldFailed = m_failedItem[slot];
    }
    const size_t slot = m_heldRun % m_slots;
    // Items before the failed one are still handed out normally.
    if (i == m_heldFailed)
        std::rethrow_exception(m_errors[slot]);
    return slot * kWorkRunItems + (i - m_runStarts[m_heldRun]);
}

} // namespace quillmark
