// The cleaning command on the model alone: what it changes, that it can put the block back
// byte for byte, what it refuses, and the plugin counts the dialog offers.

#include "edits/cleanscriptsdialog.h"
#include "edits/scriptcleaning.h"
#include "model/papyrus/papyrusblock.h"
#include "model/papyrus/papyrussample.h"
#include "model/papyrus/papyrussizes.h"
#include "model/save/fossample.h"
#include "model/text/vocabulary.h"

#include <QTest>

using namespace quillmark;

namespace {

TGlobalData &PapyrusEntry(TFOSFile &f)
{
    for (TGlobalData &g : f.GlobalDataTable3)
        if (g.Type == kPapyrusEntryType)
            return g;
    qFatal("the sample has no script data");
}

TFOSFile SampleWithScripts()
{
    TFOSFile f = MakeSampleSave({300, 3, 68});
    TGlobalData &g = PapyrusEntry(f);
    g.Data = TBytes(MakePapyrusBlock({120, 4, 68}));
    g.Length = uint32_t(g.Data.size());
    return f;
}

TPapyrusCleanChoice Undefined()
{
    TPapyrusCleanChoice c;
    c.Undefined = true;
    return c;
}

} // namespace

class TestScriptCleaning : public QObject
{
    Q_OBJECT
private slots:
    void applyThenRevertGivesTheBlockBack();
    void refusesWhatItCannotOrNeedNotChange_data();
    void refusesWhatItCannotOrNeedNotChange();
    void pluginCountsAddUpToTheAttachedInstances();
    void aBreakChangesNothingAndTheReadingGoes_data();
    void aBreakChangesNothingAndTheReadingGoes();
};

void TestScriptCleaning::applyThenRevertGivesTheBlockBack()
{
    TFOSFile f = SampleWithScripts();
    const std::vector<uint8_t> before = PapyrusEntry(f).Data.toVector();
    TScriptCleaning cleaning(f, Undefined());
    QVERIFY(cleaning.apply());
    const TPapyrusCleanResult &result = cleaning.result();
    QVERIFY(result.UndefinedScripts > 0);
    QCOMPARE(PapyrusEntry(f).Length, uint32_t(result.BytesAfter));
    QCOMPARE(PapyrusEntry(f).Data.size(), size_t(result.BytesAfter));
    const TPapyrusRead cleaned = ReadPapyrus(PapyrusEntry(f).Data.span(), f.FormVersion);
    QVERIFY2(cleaned.Understood, cleaned.Reason.c_str());
    QCOMPARE(cleaned.Index.Scripts.size(), kSampleScripts - result.UndefinedScripts);
    // Once: a second apply would clean what it already cleaned and lose the block to go back to.
    QVERIFY(!cleaning.apply());

    // The tree refreshes the entry's length and data, as after a commit of its bytes: the data's
    // node is what tells the script data's reading in the tree to follow.
    const int position = int(&PapyrusEntry(f) - f.GlobalDataTable3.data());
    QCOMPARE(cleaning.entryNode(), std::optional(TNodePath::of({secGlobalData3, position})));
    QCOMPARE(cleaning.changedNodes(),
             (std::vector<TNodePath>{TNodePath::of({secGlobalData3, position, gdLength}),
                                     TNodePath::of({secGlobalData3, position, gdData})}));

    QVERIFY(cleaning.revert());
    QVERIFY(PapyrusEntry(f).Data.toVector() == before);
    QCOMPARE(PapyrusEntry(f).Length, uint32_t(before.size()));
    QVERIFY(!cleaning.revert());
}

void TestScriptCleaning::refusesWhatItCannotOrNeedNotChange_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<bool>("understood");
    // 0: a plugin that owns no instance; 1: a block cut in half; 2: no block at all.
    QTest::newRow("removes nothing") << 0 << true;
    QTest::newRow("not understood") << 1 << false;
    QTest::newRow("no script data") << 2 << false;
}

void TestScriptCleaning::refusesWhatItCannotOrNeedNotChange()
{
    QFETCH(int, damage);
    QFETCH(bool, understood);
    TFOSFile f = SampleWithScripts();
    TPapyrusCleanChoice choice;
    if (damage == 0) {
        choice.Plugins = {"NoSuchPlugin.esp"};
    } else if (damage == 1) {
        choice = Undefined();
        TGlobalData &g = PapyrusEntry(f);
        std::vector<uint8_t> cut = g.Data.toVector();
        cut.resize(cut.size() / 2);
        g.Data = TBytes(std::move(cut));
        g.Length = uint32_t(g.Data.size());
    } else {
        choice = Undefined();
        std::erase_if(f.GlobalDataTable3,
                      [](const TGlobalData &g) { return g.Type == kPapyrusEntryType; });
    }
    const std::vector<TGlobalData> table = f.GlobalDataTable3;
    TScriptCleaning cleaning(f, choice);
    QVERIFY(!cleaning.apply());
    QCOMPARE(cleaning.result().Understood, understood);
    QCOMPARE(cleaning.result().removed(), size_t(0));
    QVERIFY(!understood || cleaning.result().Reason.empty());
    QVERIFY(understood || !cleaning.result().Reason.empty());
    QCOMPARE(f.GlobalDataTable3.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i)
        QVERIFY(f.GlobalDataTable3[i].Data.toVector() == table[i].Data.toVector());
    QVERIFY(!cleaning.revert());
}

void TestScriptCleaning::pluginCountsAddUpToTheAttachedInstances()
{
    const TFOSFile f = SampleWithScripts();
    const std::vector<TPluginInstances> plugins = PluginScriptInstances(f);
    QCOMPARE(plugins.size(), f.PluginInfo.Plugins.size() + f.PluginInfo.LightPlugins.size());
    // Each plugin's count is what cleaning that plugin alone would remove.
    uint64_t listed = 0;
    for (const TPluginInstances &p : plugins) {
        TPapyrusCleanChoice choice;
        choice.Plugins = {p.Name};
        const TPapyrusCleanResult dry = CleanPapyrus(f, choice, false);
        QCOMPARE(uint64_t(dry.Instances + dry.KeptRunning), p.Instances);
        listed += p.Instances;
    }
    QVERIFY(listed > 0);
    // Nothing for a block that does not read.
    TFOSFile cut = f;
    TGlobalData &g = PapyrusEntry(cut);
    g.Data = TBytes(std::vector<uint8_t>(g.Data.begin(), g.Data.begin() + 100));
    QVERIFY(PluginScriptInstances(cut).empty());
}

void TestScriptCleaning::aBreakChangesNothingAndTheReadingGoes_data()
{
    QTest::addColumn<bool>("broken");
    QTest::newRow("broken off") << true;
    QTest::newRow("to the end") << false;
}

// The clean made from a reading the dialog brought lets that reading go, broken off or not;
// broken off, it leaves the block as it was and nothing to revert.
void TestScriptCleaning::aBreakChangesNothingAndTheReadingGoes()
{
    QFETCH(bool, broken);
    TFOSFile f = SampleWithScripts();
    TGlobalData &g = PapyrusEntry(f);
    g.Data = TBytes(MakePapyrusBlock({20000, 4, 68}));
    g.Length = uint32_t(g.Data.size());
    const std::vector<uint8_t> before = g.Data.toVector();
    TPapyrusCleanChoice choice;
    choice.Unattached = true;
    choice.Plugins = {WStringToStr(f.PluginInfo.Plugins.at(0))};
    auto plan = std::make_shared<const TPapyrusCleanPlan>(f);
    const std::weak_ptr<const TPapyrusCleanPlan> reading = plan;
    choice.Plan = std::move(plan);
    const size_t expected = reading.lock()->count(choice).Instances;
    QVERIFY(expected > 0);

    TScriptCleaning cleaning(f, std::move(choice));
    int reports = 0;
    const bool applied = cleaning.apply([&](int, bool &stop) {
        ++reports;
        stop = broken;
    });
    QVERIFY(reports > 0);
    QVERIFY(reading.expired());
    QCOMPARE(applied, !broken);
    QCOMPARE(cleaning.result().Broken, broken);
    QCOMPARE(cleaning.result().Instances, expected);
    if (broken) {
        QVERIFY(PapyrusEntry(f).Data.toVector() == before);
        QCOMPARE(PapyrusEntry(f).Length, uint32_t(before.size()));
        QVERIFY(!cleaning.revert());
    } else {
        QCOMPARE(PapyrusEntry(f).Data.size(), size_t(cleaning.result().BytesAfter));
        QVERIFY(cleaning.revert());
        QVERIFY(PapyrusEntry(f).Data.toVector() == before);
    }
}

QTEST_MAIN(TestScriptCleaning)
#include "tst_scriptcleaning.moc"
