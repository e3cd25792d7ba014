#pragma once

#include "model/save/fosio.h"

namespace quillmark {

// The progress rule shared by the loader and the writers: 0 once at the start, then the
// whole-number percentage after each change form whenever it changes; a break request is
// honoured only right after such a report.
class TProgressReporter
{
public:
    TProgressReporter(const TProgressEvent &onProgress, size_t count)
        : m_onProgress(onProgress), m_count(count)
    {
    }

    void start()
    {
        if (m_onProgress)
            m_onProgress(0, m_break);
    }

    // After change form i; false when the operation must stop.
    bool handled(size_t i)
    {
        if (!m_onProgress)
            return true;
        const int p = ProgressPosition(i, m_count);
        if (p == m_last)
            return true;
        m_last = p;
        m_onProgress(p, m_break);
        return !m_break;
    }

private:
    const TProgressEvent &m_onProgress;
    size_t m_count;
    int m_last = 0;
    bool m_break = false;
};

} // namespace quillmark
