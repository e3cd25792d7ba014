/*
 * Checks how bytes from the hex editor get back into a save, and which page and buttons a node
 * gets. LoadNodeBytes fills the editor, inflating a compressed form, and notes in shown what the
 * user sees. CommitNodeBytes compares the editor with that, writes a real change with its lengths
 * and returns the paths to refresh; an empty list means nothing was written. The same hexBuffer,
 * editor and shown have to go through both calls. The page and button tests need only a path, or a
 * path and its record.
 */
#include "model/save/compression.h"
#include "model/save/fossample.h"
#include "browser/nodebytes.h"
#include "browser/selectionrules.h"

#include "../testbytes.h"

#include <QTest>

using namespace quillmark;

// Lets a node path be a column of the test tables; addColumn and QFETCH need the type known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(quillmark::TNodePath)

namespace {

const auto P = TNodePath::of;

// The hex editor as the write-back sees it: a plain byte store.
class TMemoryEditor : public TBytesEditor
{
public:
    std::vector<uint8_t> bytes;
    // Replaces the whole content, so nothing of an earlier node can remain behind shorter data.
    void SetData(const uint8_t *data, size_t size) override { bytes.assign(data, data + size); }
    void ClearData() override { bytes.clear(); }
    size_t DataSize() const override { return bytes.size(); }
    void GetData(uint8_t *dest, size_t size) const override
    {
        // Copies no more than there is: asked for 10 bytes while holding 4, it writes 4 and leaves
        // the rest of dest alone.
        std::copy_n(bytes.begin(), std::min(size, bytes.size()), dest);
    }
};

// Bytes that repeat 0 to 6, so they deflate to far less than their size. A test that needs data
// which shrinks uses these; n of 0 gives an empty array.
std::vector<uint8_t> Repeating(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i % 7);
    return v;
}


} // namespace

class TestWriteBack : public QObject
{
    Q_OBJECT
private slots:
    void rawDataSetsOnlyItsEntryLength();
    void changeFormDataIsRecompressedWithBothLengths();
    void changeFormDataThatDoesNotShrinkIsStoredPlain();
    void uncompressedFormBecomesCompressedWhenShorter();
    // Qt Test runs the slot ending in _data first, then the slot of the same name once for each
    // row it added.
    void bytesAsShownAreNotWritten_data();
    void bytesAsShownAreNotWritten();
    void storedFormOpensAsStored();
    void damagedFormDataDoesNotLoad();
    void otherNodesAreNotWritten();
    void pages_data();
    void pages();
    void structureButtons_data();
    void structureButtons();
};

// Global data is stored plain, with one length. The commit must set that length and leave those of
// all other entries as they were.
void TestWriteBack::rawDataSetsOnlyItsEntryLength()
{
    TFOSFile f = MakeSampleSave({10, 1, 68});
    // Lengths of the three tables in one flat list. The loop at the end walks the tables in the
    // same order, so its running i finds the matching value.
    std::vector<uint32_t> before;
    for (const auto *list : {&f.GlobalDataTable1, &f.GlobalDataTable2, &f.GlobalDataTable3})
        for (const TGlobalData &e : *list)
            before.push_back(e.Length);

    struct Case
    {
        const char *name;
        std::vector<uint8_t> bytes;
    };
    // The second case empties the entry that the first one grew: the length goes to 700, then to
    // 0. Empty data is a valid edit and not a reason to skip the write.
    for (const Case &c : {Case{"grown", Repeating(700)}, Case{"emptied", {}}}) {
        TMemoryEditor editor;
        editor.bytes = c.bytes;
        TBytes hexBuffer;
        // Left unset because nothing was loaded into the editor. The commit then has no shown
        // bytes to compare with and writes.
        std::optional<TBytes> shown;
        const auto refreshed = CommitNodeBytes(f, P({10, 3, gdData}), hexBuffer, editor, shown);
        QCOMPARE(refreshed, (std::vector<TNodePath>{P({10, 3, gdLength}), P({10, 3, gdData})}));
        QCOMPARE(f.GlobalDataTable2[3].Data.toVector(), c.bytes);
        QCOMPARE(f.GlobalDataTable2[3].Length, uint32_t(c.bytes.size()));
        QVERIFY(hexBuffer.empty());
    }
    size_t i = 0;
    for (const auto *list : {&f.GlobalDataTable1, &f.GlobalDataTable2, &f.GlobalDataTable3})
        for (size_t k = 0; k < list->size(); ++k, ++i)
            if (!(list == &f.GlobalDataTable2 && k == 3))
                QCOMPARE((*list)[k].Length, before[i]);
}

void TestWriteBack::changeFormDataIsRecompressedWithBothLengths()
{
    TFOSFile f = MakeSampleSave({40, 2, 68});
    size_t pos = 0;
    // Has no bound of its own: it relies on the sample holding at least one compressed form.
    while (!f.ChangeForms[pos].isCompressed())
        ++pos;
    TChangeForm &cf = f.ChangeForms[pos];
    const TNodePath data = P({11, int(pos), cfData});

    TMemoryEditor editor;
    TBytes hexBuffer;
    std::optional<TBytes> shown;
    // The stored size and the inflated size are passed separately. Length2 is the larger for a
    // compressed form, which tells the loader to inflate.
    QVERIFY(LoadNodeBytes(cf.Data, hexBuffer, int32_t(cf.Data.size()), editor, int32_t(cf.Length2),
                          &shown));
    QCOMPARE(editor.bytes.size(), size_t(cf.Length2));
    editor.bytes[0] ^= 0xFF; // an edit in the hex editor
    // Growing the data as well makes sure that Length2 is taken from the new size and not kept
    // from before.
    editor.bytes.insert(editor.bytes.end(), 64, 0);
    const std::vector<uint8_t> edited = editor.bytes;

    const auto refreshed = CommitNodeBytes(f, data, hexBuffer, editor, shown);
    // Only the two lengths are named here, whereas a commit to global data also names its Data
    // node.
    QCOMPARE(refreshed, (std::vector<TNodePath>{P({11, int(pos), cfLength1}),
                                                P({11, int(pos), cfLength2})}));
    QCOMPARE(cf.Length2, uint32_t(edited.size()));
    QCOMPARE(cf.Length1, uint32_t(cf.Data.size()));
    // This relation marks a form as compressed; if Length1 were not the smaller, the next load
    // would take the bytes as plain.
    QVERIFY(cf.Length1 < cf.Length2);
    TBytes expected(edited);
    QVERIFY(CompressData(expected, kMaxCompression));
    QCOMPARE(cf.Data, expected); // deflated at the strongest level
    // Inflated in a copy, as DecompressData works in place and the save has to keep its compressed
    // bytes.
    TBytes inflated = cf.Data;
    QVERIFY(DecompressData(inflated, cf.Length2));
    QCOMPARE(inflated.toVector(), edited);
}

// Deflating noise, or nothing at all, gives no shorter result. The commit then keeps the bytes as
// typed and sets Length2 to 0, the mark of a plain form: 300 bytes of noise give Length1 300 and
// Length2 0.
void TestWriteBack::changeFormDataThatDoesNotShrinkIsStoredPlain()
{
    TFOSFile f = MakeSampleSave({3, 2, 68});
    for (const auto &bytes : {testbytes::Noise(300, 12345), std::vector<uint8_t>{}}) {
        TMemoryEditor editor;
        editor.bytes = bytes;
        TBytes hexBuffer;
        std::optional<TBytes> shown;
        CommitNodeBytes(f, P({11, 1, cfData}), hexBuffer, editor, shown);
        QCOMPARE(f.ChangeForms[1].Length2, 0u);
        QCOMPARE(f.ChangeForms[1].Length1, uint32_t(bytes.size()));
        QCOMPARE(f.ChangeForms[1].Data.toVector(), bytes);
    }
}

// Whether a form was compressed before does not decide how it is stored after an edit; only the
// size does.
void TestWriteBack::uncompressedFormBecomesCompressedWhenShorter()
{
    TFOSFile f = MakeSampleSave({3, 2, 68});
    TChangeForm &cf = f.ChangeForms[2];
    cf.Data = TBytes(Repeating(500));
    cf.Length1 = 500;
    cf.Length2 = 0;
    TMemoryEditor editor;
    TBytes hexBuffer;
    std::optional<TBytes> shown;
    QVERIFY(LoadNodeBytes(cf.Data, hexBuffer, 500, editor, 0, &shown));
    // Has to be a real change or the commit would write nothing: byte 10 holds 10 % 7 = 3 before
    // this.
    editor.bytes[10] = 0; // an edit in the hex editor
    CommitNodeBytes(f, P({11, 2, cfData}), hexBuffer, editor, shown);
    // The 500 bytes of a seven-byte pattern now deflate to under 100, so Length2 takes the plain
    // size and Length1 the stored one.
    QCOMPARE(cf.Length2, 500u);
    QVERIFY(cf.Length1 < 100);
}

void TestWriteBack::bytesAsShownAreNotWritten_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("compressed");
    // The sample deflates its forms at a weaker level than a commit would, so writing the
    // shown bytes back would change them.
    QTest::newRow("deflated form") << 11 << true;
    QTest::newRow("plain form") << 11 << false;
    QTest::newRow("global data") << 10 << false;
}

// Merely opening a node and leaving it must not alter the save. The comparison is with the bytes
// as shown, not as stored, so it also works for compressed forms.
void TestWriteBack::bytesAsShownAreNotWritten()
{
    QFETCH(int, section);
    QFETCH(bool, compressed);
    TFOSFile f = MakeSampleSave({60, 2, 68});
    size_t pos = 0;
    if (section == 11)
        while (f.ChangeForms[pos].isCompressed() != compressed || f.ChangeForms[pos].Data.empty())
            ++pos;
    else
        while (f.GlobalDataTable2[pos].Data.empty())
            ++pos;
    const TNodePath data = P({section, int(pos), section == 11 ? cfData : gdData});
    // A full copy, taken before anything is loaded, to compare the stored bytes with later.
    const TFOSFile before = f;
    // Reads the save anew at each call, so the same expression serves before and after the
    // commits. Global data has no second length and gets 0 in its place.
    const auto stored = [&] {
        return section == 11 ? std::pair(f.ChangeForms[pos].Data, f.ChangeForms[pos].Length2)
                             : std::pair(f.GlobalDataTable2[pos].Data, uint32_t(0));
    };

    TMemoryEditor editor;
    TBytes hexBuffer;
    std::optional<TBytes> shown;
    // Takes data pointer and sizes from the node's record, so the loader gets the sizes the record
    // states for this node and not numbers worked out here.
    const TMyRec rec = InitNode(f, {}, data);
    QVERIFY(LoadNodeBytes(*std::get<TBytes *>(rec.Data), hexBuffer, rec.Size, editor,
                          rec.UnpackedSize, &shown));
    QVERIFY(CommitNodeBytes(f, data, hexBuffer, editor, shown).empty());
    QVERIFY(stored() == (section == 11 ? std::pair(before.ChangeForms[pos].Data,
                                                   before.ChangeForms[pos].Length2)
                                       : std::pair(before.GlobalDataTable2[pos].Data, 0u)));

    // An edit typed and typed back leaves the bytes as shown.
    const uint8_t first = editor.bytes.at(0);
    // XOR with a value other than 0 always gives a different byte, so this is an edit whatever the
    // sample holds.
    editor.bytes[0] = uint8_t(first ^ 0x5A);
    editor.bytes[0] = first;
    QVERIFY(CommitNodeBytes(f, data, hexBuffer, editor, shown).empty());

    // A real edit is written, and committing it once more writes nothing new.
    editor.bytes[0] = uint8_t(first ^ 0x5A);
    QVERIFY(!CommitNodeBytes(f, data, hexBuffer, editor, shown).empty());
    const auto written = stored();
    QVERIFY(written != (section == 11 ? std::pair(before.ChangeForms[pos].Data,
                                                  before.ChangeForms[pos].Length2)
                                      : std::pair(before.GlobalDataTable2[pos].Data, 0u)));
    // Holds only if the first commit made the written bytes the new shown ones. Compared with the
    // bytes from the load, they would count as edited again.
    QVERIFY(CommitNodeBytes(f, data, hexBuffer, editor, shown).empty());
    QVERIFY(stored() == written);
    QVERIFY(hexBuffer.empty());
}

void TestWriteBack::storedFormOpensAsStored()
{
    // Length 2 of 0, or not above the stored length, means the bytes are not zlib data.
    const std::vector<uint8_t> stored = {0x78, 0x9C, 1, 2, 3};
    // With 5 stored bytes, 0 means not compressed, 5 is equal to the stored size and 3 is below
    // it; none of them may lead to inflating.
    for (int32_t unpacked : {0, 5, 3}) {
        TMemoryEditor editor;
        TBytes hexBuffer;
        QVERIFY(LoadNodeBytes(TBytes(stored), hexBuffer, 5, editor, unpacked));
        QCOMPARE(editor.bytes, stored);
        QVERIFY(hexBuffer.empty());
    }
}

// A failed load must leave the editor as it was. Otherwise half-inflated bytes could be committed
// over the form.
void TestWriteBack::damagedFormDataDoesNotLoad()
{
    TMemoryEditor editor;
    // Known content from before, so that a load which clears or partly fills the editor is
    // noticed.
    editor.bytes = {9, 9};
    TBytes hexBuffer;
    TBytes deflated(Repeating(400));
    QVERIFY(CompressData(deflated, kMaxCompression));
    std::vector<uint8_t> damaged = deflated.toVector();
    damaged[damaged.size() / 2] ^= 0x55;
    // Besides the flipped byte in the middle, the stream now lacks its end, so it cannot be
    // inflated to the full 400 bytes.
    damaged.resize(damaged.size() - 4);
    QVERIFY(!LoadNodeBytes(TBytes(damaged), hexBuffer, int32_t(damaged.size()), editor, 400));
    // Asking for more than the stream holds fails as well.
    QVERIFY(!LoadNodeBytes(deflated, hexBuffer, int32_t(deflated.size()), editor, 401));
    QCOMPARE(editor.bytes, (std::vector<uint8_t>{9, 9}));
    QVERIFY(hexBuffer.empty());
}

void TestWriteBack::otherNodesAreNotWritten()
{
    TFOSFile f = MakeSampleSave({3, 2, 68});
    const TFOSFile before = f;
    TMemoryEditor editor;
    editor.bytes = {1, 2, 3};
    TBytes hexBuffer;
    std::optional<TBytes> shown;
    // In turn: a section that is not edited as bytes, a number field, a whole form, and the data
    // of a form number beyond the list, which must be refused without touching memory.
    for (const TNodePath &p : {P({3}), P({11, 0, cfLength1}), P({11, 0}), P({11, 9, cfData})})
        QVERIFY(CommitNodeBytes(f, p, hexBuffer, editor, shown).empty());
    QCOMPARE(f.Screenshot, before.Screenshot);
    QCOMPARE(f.ChangeForms[0].Data, before.ChangeForms[0].Data);
    QCOMPARE(f.ChangeForms[0].Length1, before.ChangeForms[0].Length1);
}

void TestWriteBack::pages_data()
{
    QTest::addColumn<TNodePath>("path");
    QTest::addColumn<int>("page"); // -1: area hidden
    QTest::addColumn<bool>("edited");
    QTest::newRow("root") << P({}) << int(epMain) << false;
    QTest::newRow("change forms") << P({11}) << int(epForms) << false;
    QTest::newRow("other section label") << P({2}) << -1 << false;
    QTest::newRow("screenshot") << P({3}) << int(epScreen) << false;
    QTest::newRow("raw data") << P({9, 1, gdData}) << int(epData) << true;
    QTest::newRow("form data") << P({11, 0, cfData}) << int(epData) << true;
    QTest::newRow("integer") << P({4}) << int(epInteger) << true;
    QTest::newRow("hex integer") << P({16, 0}) << int(epInteger) << true;
    QTest::newRow("float") << P({2, 8}) << int(epFloat) << true;
    QTest::newRow("string") << P({7, 1, 0}) << int(epString) << true;
    QTest::newRow("read only") << P({0}) << int(epReadCalc) << true;
    QTest::newRow("calculated") << P({11, 0, cfLength2}) << int(epReadCalc) << true;
    QTest::newRow("flags") << P({11, 0, cfChangeFlags}) << int(epFlags) << true;
    // The entry itself opens a page here; entries of other types, such as {9, 1} below, show
    // nothing.
    QTest::newRow("misc stats") << P({9, 0}) << int(epGD01) << true;
    QTest::newRow("global variables") << P({9, 3}) << int(epGD04) << true;
    QTest::newRow("other table 1 entry") << P({9, 1}) << -1 << false;
    QTest::newRow("table 2 entry") << P({10, 0}) << -1 << false;
    QTest::newRow("change form entry") << P({11, 0}) << -1 << false;
}

void TestWriteBack::pages()
{
    QFETCH(TNodePath, path);
    QFETCH(int, page);
    QFETCH(bool, edited);
    TFOSFile f = MakeSampleSave({3, 2, 68});
    const TPageChoice c = ChoosePage(path, InitNode(f, "x.fos", path));
    QCOMPARE(c.show, page >= 0);
    // An unset page becomes kEditorPageCount, which equals no expected page, so the comparison
    // fails instead of reading an empty optional.
    if (page >= 0)
        QCOMPARE(c.page.value_or(kEditorPageCount), TEditorPage(page));
    QCOMPARE(c.edited.has_value(), edited);
    if (page == epGD01 || page == epGD04) {
        // These two pages are opened on the entry but change its bytes, so the path being edited
        // is the Data child: {9, 0} edits {9, 0, gdData}.
        QCOMPARE(*c.edited, path.child(gdData));
        QVERIFY(c.expand);
    } else if (edited) {
        QCOMPARE(*c.edited, path);
    }
    // Only the hex page needs the node's bytes put into the editor.
    QCOMPARE(c.loadBytes, page == epData);
}

// An element of a list the user may change can be deleted, and the list itself takes additions. No
// row allows both. Global data entries and single fields allow neither.
void TestWriteBack::structureButtons_data()
{
    QTest::addColumn<TNodePath>("path");
    QTest::addColumn<bool>("del");
    QTest::addColumn<bool>("add");
    QTest::newRow("root") << P({}) << false << false;
    QTest::newRow("change forms") << P({11}) << false << true;
    QTest::newRow("form id array") << P({14}) << false << true;
    QTest::newRow("worldspaces") << P({16}) << false << true;
    QTest::newRow("header") << P({2}) << false << false;
    QTest::newRow("change form") << P({11, 4}) << true << false;
    QTest::newRow("form id entry") << P({14, 0}) << true << false;
    QTest::newRow("worldspace") << P({16, 1}) << true << false;
    QTest::newRow("global data entry") << P({9, 0}) << false << false;
    // Adding works from the count as well as from the list, though only a plugin itself can be
    // deleted.
    QTest::newRow("plugin count") << P({7, 0}) << false << true;
    QTest::newRow("plugins") << P({7, 1}) << false << true;
    QTest::newRow("plugin") << P({7, 1, 0}) << true << false;
    QTest::newRow("unknown") << P({18, 1}) << false << true;
    QTest::newRow("unknown entry") << P({18, 1, 2}) << true << false;
    QTest::newRow("change form field") << P({11, 4, cfData}) << false << false;
    QTest::newRow("unused word") << P({8, 10, 0}) << false << false;
}

void TestWriteBack::structureButtons()
{
    QFETCH(TNodePath, path);
    QFETCH(bool, del);
    QFETCH(bool, add);
    QCOMPARE(DeleteAllowed(path), del);
    QCOMPARE(AddAllowed(path), add);
}

// No widgets are needed, as TMemoryEditor stands in for the hex editor, so this test runs without
// a display.
QTEST_GUILESS_MAIN(TestWriteBack)
#include "tst_writeback.moc"
