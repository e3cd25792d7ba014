// The tree search over a save as `quillmark-cli sample OUT --scripts 1000000` writes it: some
// five million nodes, nearly all below the script data's node. A search that matches nothing
// walks every one; one for the last script instance's caption nearly as many. Beside them, the
// plain walk the search replaced (a caption made and upper-cased for every node, the path
// looked up from the root at every step), in the same run. The search tests the long lists
// of the script data on the model's worker threads: QUILLMARK_THREADS=1 measures it on one.
#include "model/save/fossample.h"
#include "model/structure/nodetable.h"
#include "model/structure/papyrusnodes.h"
#include "model/structure/treesearch.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

using namespace quillmark;

namespace {

constexpr const char kMiss[] = "*NO CAPTION HOLDS THIS*";

struct TFixture
{
    TFOSFile f;
    // Read once, as the window holds the reading its tree shows.
    TPapyrusCache papyrus;
    TNodePath lastInstance;
    std::string lastPattern;

    TFixture()
        : f(MakeSampleSave([] {
              TSampleOptions o;
              o.Scripts = 1000000;
              return o;
          }()))
    {
        int entry = -1;
        for (size_t i = 0; i < f.GlobalDataTable3.size(); ++i)
            if (f.GlobalDataTable3[i].Type == kPapyrusEntryType)
                entry = int(i);
        const TNodePath instances = TNodePath::of({secGlobalData3, entry, gdPapyrus, pgInstances});
        const int count = ChildCount(f, instances);
        if (count < 1000000) {
            std::fprintf(stderr, "the sample holds %d script instances\n", count);
            std::exit(1);
        }
        papyrus.tree(f, entry);
        lastInstance = instances.child(count - 1);
        lastPattern = "*" + NodeInfo(f, lastInstance).Caption + "*";
        for (char &c : lastPattern)
            c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
};

TFixture &Fixture()
{
    static TFixture fx;
    return fx;
}

// The search as it was: NextNode from the root's path at every step, and every caption made
// and upper-cased into a string of its own.
std::optional<TNodePath> PlainWalk(TFOSFile &f, TPapyrusCache &papyrus, const std::string &pattern)
{
    std::string upper;
    for (auto n = NextNode(f, std::nullopt, &papyrus); n; n = NextNode(f, n, &papyrus)) {
        const std::string caption = n->level == 0 ? "" : NodeInfo(f, *n, &papyrus).Caption;
        upper.resize(caption.size());
        for (size_t i = 0; i < caption.size(); ++i)
            upper[i] = caption[i] >= 'a' && caption[i] <= 'z' ? char(caption[i] - 32) : caption[i];
        if (WildcardMatch(upper, pattern))
            return n;
    }
    return std::nullopt;
}

std::optional<TNodePath> Search(TFOSFile &f, TPapyrusCache &papyrus, const std::string &pattern)
{
    TTreeSearch search(f, &papyrus, "", std::nullopt, pattern);
    if (search.run(SIZE_MAX) != TTreeSearch::TState::Found)
        return std::nullopt;
    return search.found();
}

template <std::optional<TNodePath> (*Find)(TFOSFile &, TPapyrusCache &, const std::string &)>
void BM_Miss(benchmark::State &state)
{
    TFixture &fx = Fixture();
    for (auto _ : state)
        if (Find(fx.f, fx.papyrus, kMiss))
            state.SkipWithError("a search matched");
}

template <std::optional<TNodePath> (*Find)(TFOSFile &, TPapyrusCache &, const std::string &)>
void BM_HitAtLastScriptInstance(benchmark::State &state)
{
    TFixture &fx = Fixture();
    for (auto _ : state)
        if (Find(fx.f, fx.papyrus, fx.lastPattern) != fx.lastInstance)
            state.SkipWithError("not the last script instance");
}

void BM_EstimateTreeSize(benchmark::State &state)
{
    TFixture &fx = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(EstimateTreeSize(fx.f, &fx.papyrus));
}

BENCHMARK(BM_Miss<PlainWalk>)->Name("BM_MissPlainWalk")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Miss<Search>)->Name("BM_MissTreeSearch")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HitAtLastScriptInstance<PlainWalk>)
    ->Name("BM_HitAtLastScriptInstancePlainWalk")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitAtLastScriptInstance<Search>)
    ->Name("BM_HitAtLastScriptInstanceTreeSearch")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EstimateTreeSize)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
