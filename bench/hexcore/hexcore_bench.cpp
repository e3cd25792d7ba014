// Edits in the middle of a 64 MiB buffer: typing, Backspace, undo and redo. Each must stay
// well under 20 ms, and the undo record of a typed character must hold that character's
// byte only (reported as undo_bytes).
#include "controls/hexcore/hexeditorcore.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace quillmark;

namespace {

constexpr int32_t kSize = 64 << 20;

const std::vector<uint8_t> &sample()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kSize);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = uint8_t(i * 131 + (i >> 9));
        return b;
    }();
    return bytes;
}

// One editor shared by the benchmarks: loading 64 MiB is set-up, not what is measured.
THexEditorCore &editor()
{
    static THexEditorCore core;
    static bool loaded = false;
    if (!loaded) {
        core.SetData(sample());
        core.ExecuteCommand(ecInsertMode);
        loaded = true;
    }
    return core;
}

int64_t undoBytes(const THexEditorCore &core)
{
    int64_t total = 0;
    const TChangeList &list = core.undoList();
    for (int32_t i = 0; i < list.count(); ++i)
        total += int64_t(list.at(i).Bytes.size());
    return total;
}

void placeMiddle(THexEditorCore &core)
{
    core.SetModified(false); // empties the history so the limit never stops recording
    core.SetCaret({core.Size() / 2, 0});
    core.SetAnchor({core.Size() / 2, 0});
}

void BM_TypeCharacterMiddle(benchmark::State &state)
{
    THexEditorCore &core = editor();
    for (auto _ : state) {
        state.PauseTiming();
        placeMiddle(core);
        state.ResumeTiming();
        core.typeCharacter('a');
    }
    state.counters["undo_bytes"] = double(undoBytes(core));
    state.counters["size_MiB"] = double(core.Size()) / (1 << 20);
}
BENCHMARK(BM_TypeCharacterMiddle)->Unit(benchmark::kMillisecond);

void BM_BackspaceMiddle(benchmark::State &state)
{
    THexEditorCore &core = editor();
    for (auto _ : state) {
        state.PauseTiming();
        placeMiddle(core);
        state.ResumeTiming();
        core.ExecuteCommand(ecDeleteLeft);
    }
    state.counters["undo_bytes"] = double(undoBytes(core));
}
BENCHMARK(BM_BackspaceMiddle)->Unit(benchmark::kMillisecond);

void BM_UndoTypingMiddle(benchmark::State &state)
{
    THexEditorCore &core = editor();
    for (auto _ : state) {
        state.PauseTiming();
        placeMiddle(core);
        core.typeCharacter('b');
        state.ResumeTiming();
        core.ExecuteCommand(ecUndo);
    }
}
BENCHMARK(BM_UndoTypingMiddle)->Unit(benchmark::kMillisecond);

void BM_RedoTypingMiddle(benchmark::State &state)
{
    THexEditorCore &core = editor();
    for (auto _ : state) {
        state.PauseTiming();
        placeMiddle(core);
        core.typeCharacter('c');
        core.ExecuteCommand(ecUndo);
        state.ResumeTiming();
        core.ExecuteCommand(ecRedo);
    }
}
BENCHMARK(BM_RedoTypingMiddle)->Unit(benchmark::kMillisecond);

// The floor the edits are measured against: moving the upper half of the buffer once.
void BM_MoveHalfBuffer(benchmark::State &state)
{
    std::vector<uint8_t> b(sample());
    b.reserve(b.size() + 16);
    for (auto _ : state) {
        b.insert(b.begin() + kSize / 2, uint8_t(1));
        b.erase(b.begin() + kSize / 2);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_MoveHalfBuffer)->Unit(benchmark::kMillisecond);

} // namespace
