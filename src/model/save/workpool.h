#pragma once

// Deflating and inflating change forms is most of what a Max compress or Uncompressed save
// and an export of every form's data cost, and each form is independent of the others. Worker
// threads do that work a little ahead of the one thread that writes, which takes the results
// strictly in file order: the bytes written, the progress reports and the failure reported
// are those of doing it all on the calling thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillmark {

// The threads the model works with: the last SetWorkerThreads(n) with n >= 1, else
// QUILLMARK_THREADS when it holds a whole number from 1 up, else one per hardware thread.
// 1 means everything runs on the calling thread, without workers.
unsigned WorkerThreads();
// 0 goes back to the environment and the hardware. Not while an operation uses the workers.
void SetWorkerThreads(unsigned n);

constexpr unsigned kMaxWorkerThreads = 64;

// The work is handed out in runs of consecutive items, so that the threads meet once per run
// rather than once per item: a change form takes microseconds to deflate. A run ends once its
// items cost kWorkRunBytes or it holds kWorkRunItems; one item alone may cost more.
constexpr uint64_t kWorkRunBytes = 256u << 10;
constexpr size_t kWorkRunItems = 1024;
// Workers run at most this many runs ahead of the writer, and never more than
// kWorkWindowBytes (counting a single run that is larger on its own).
constexpr size_t kWorkRunsPerThread = 4;
constexpr uint64_t kWorkWindowBytes = 64ull << 20;

// The threads and their bookkeeping, without the results' type.
class TWorkAhead
{
public:
    // work(i, at) runs on a worker and leaves item i's result at storage index `at`, below
    // StorageFor(threads). cost(i) is asked for every item before any work starts.
    TWorkAhead(size_t count, unsigned threads, const std::function<uint64_t(size_t)> &cost,
               std::function<void(size_t, size_t)> work);
    // Stops the workers after the item each is on and joins them.
    ~TWorkAhead();
    TWorkAhead(const TWorkAhead &) = delete;
    TWorkAhead &operator=(const TWorkAhead &) = delete;

    static size_t StorageFor(unsigned threads)
    {
        return kWorkRunsPerThread * threads * kWorkRunItems;
    }

    // Waits until item i is done and returns its storage index; rethrows what its work
    // threw. Items must be asked for in order, 0, 1, 2, ...; asking for the next run hands the
    // previous one's storage back to the workers.
    size_t wait(size_t i);

private:
    void run();
    bool mayStart() const;
    uint64_t runCost(size_t r) const { return m_runCosts[r]; }

    const size_t m_slots; // runs that may be ahead
    std::function<void(size_t, size_t)> m_work;
    std::vector<size_t> m_runStarts; // run r is items [m_runStarts[r], m_runStarts[r + 1])
    std::vector<uint64_t> m_runCosts;

    std::mutex m_mutex;
    std::condition_variable m_workers; // a run may be started, or stop
    std::condition_variable m_taker;   // the awaited run is done
    std::atomic<bool> m_stop{false};
    size_t m_nextRun = 0;    // the next run to start
    size_t m_releasedRuns = 0; // runs whose results were all taken
    uint64_t m_inFlight = 0; // costs of the runs started and not released
    size_t m_idle = 0;       // workers waiting for a run
    bool m_waiting = false;  // the taker waits
    std::vector<char> m_done;                 // by slot
    std::vector<size_t> m_failedItem;         // by slot: the item whose work threw, or none
    std::vector<std::exception_ptr> m_errors; // by slot
    std::vector<std::thread> m_threads;

    // The taker's own view: the run it holds, without the lock.
    bool m_holding = false;
    size_t m_heldRun = 0;
    size_t m_heldEnd = 0;
    size_t m_heldFailed = SIZE_MAX;
};

// produce(i) for i = 0 .. count - 1, taken in that order with take(). With one thread every
// item is produced by take() itself, on the calling thread.
template <class R> class TOrderedWork
{
public:
    TOrderedWork(size_t count, unsigned threads, std::function<R(size_t)> produce,
                 const std::function<uint64_t(size_t)> &cost)
        : m_produce(std::move(produce))
    {
        if (threads <= 1 || count <= 1)
            return;
        // The storage must be there before the workers start writing into it.
        m_results.resize(TWorkAhead::StorageFor(threads));
        m_ahead.emplace(count, threads, cost,
                        [this](size_t i, size_t at) { m_results[at].emplace(m_produce(i)); });
    }

    R take(size_t i)
    {
        if (!m_ahead)
            return m_produce(i);
        const size_t at = m_ahead->wait(i);
        R r = std::move(*m_results[at]);
        m_results[at].reset();
        return r;
    }

private:
    std::function<R(size_t)> m_produce;
    // Declared before the workers, which write into them, so they outlive the workers.
    std::vector<std::optional<R>> m_results;
    std::optional<TWorkAhead> m_ahead;
};

} // namespace quillmark
