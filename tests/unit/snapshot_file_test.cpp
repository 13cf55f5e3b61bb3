/*
 * Checks the snapshot file format and the save and load operations built on it. The codec tests
 * work on plain bytes: kGolden and GoldenSnapshot are two hand-made forms of one snapshot, and
 * each must turn into the other. The fixture tests go through OperationsRig, whose fake files,
 * view and platform record what an operation did, so that content, messages, labels and their
 * order can be compared. A load passes file bytes through the decoder into the held snapshot and
 * then updates the view; a refused load must leave snapshot, labels and dialog as they were.
 */
#include "ops/snapshot_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations_rig.h"
#include "ops/snapshot_codec.h"

namespace quellmark {
namespace {

using namespace std::string_literals;
using testing::FakeView;
using testing::OperationsRig;
using Bytes = std::vector<std::uint8_t>;
using Kind = testing::PlatformCall::Kind;

// Written by hand from the layout: a 4-byte name with a NUL inside, a second
// name, two sectors, and spare entries that are not zero, so that every value
// of the two blocks has its own place.
const Bytes kGolden = {
    0x02, 0x00, 0xFE, 0xFF,                                                  // SectorCount: 2, -2
    0x04, 0x00, 'A',  'b',  0x00, 'c',                                       // LevelName 0: "Ab\0c"
    0x01, 0x00, 'Z',                                                         // LevelName 1: "Z"
    0x10, 0x11, 0x12,                                                        // SectorBytes
    0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0B, 0x00, 0x00, 0x00,  // triples, value 0
    0x05, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,  // value 1
    0x06, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00,  // value 2
    0x07, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00,  // value 3
    0xFF, 0xFF, 0xFF, 0x7F, 0x17, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00,  // pairs, value 0
    0x15, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00,  // value 1
    0x16, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80,  // value 2
};

// The same content as kGolden, but grouped by entry. The file stores value 0 of all entries, then
// value 1 and so on, so the 5 that opens the second row of the triples there is
// SectorTriples[0][1] here. With a sector count of 2 each array has three entries, the last one
// spare.
LevelSnapshot GoldenSnapshot() {
    LevelSnapshot snapshot;
    snapshot.SectorCount = {2, -2};
    // The s suffix keeps the NUL and the c behind it; a plain literal would end at "Ab".
    snapshot.LevelName = {"Ab\0c"s, "Z"};
    snapshot.SectorBytes = {0x10, 0x11, 0x12};
    snapshot.SectorTriples = {{0x01020304, 5, 6, 7}, {-1, 8, 9, 10}, {11, 12, 13, 14}};
    snapshot.SectorPairs = {{0x7FFFFFFF, 21, 22}, {23, 24, 25}, {26, 27, INT32_MIN}};
    return snapshot;
}

// The head is taken by value, so the caller's bytes stay unchanged while the copy grows.
Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(SnapshotCodec, HandWrittenBytesDecodeToTheirArraysAndBack) {
    // 4 bytes of counts, 2 + 4 and 2 + 1 for the names, and 29 * 3 for the entries make 100. An
    // entry takes 1 byte, 4 * 4 for its triple and 3 * 4 for its pair.
    ASSERT_EQ(kGolden.size(), SnapshotFileSize(2, 4, 1));
    const SnapshotDecoding decoding = DecodeSnapshot(kGolden);
    ASSERT_TRUE(decoding.ok) << decoding.problem;
    EXPECT_EQ(decoding.snapshot, GoldenSnapshot());

    const SnapshotEncoding encoding = EncodeSnapshot(GoldenSnapshot());
    ASSERT_TRUE(encoding.ok) << encoding.problem;
    EXPECT_EQ(encoding.bytes, kGolden);

    // Bytes behind the last value are ignored by the decoder and do not reach the snapshot.
    const SnapshotDecoding trailing =
        DecodeSnapshot(Concat(kGolden, {0xDE, 0xAD, 0xBE, 0xEF, 0x01}));
    ASSERT_TRUE(trailing.ok) << trailing.problem;
    EXPECT_EQ(trailing.snapshot, GoldenSnapshot());
}

TEST(SnapshotCodec, RefusesToEncodeWhatNoFileCanHold) {
    LevelSnapshot negative = GoldenSnapshot();
    negative.SectorCount[0] = -1;
    LevelSnapshot mismatched = GoldenSnapshot();
    // Leaves two entries where a sector count of 2 needs three.
    mismatched.SectorPairs.pop_back();
    LevelSnapshot longName = GoldenSnapshot();
    // One byte more than a signed 16-bit length can say. Taking it off again below gives the
    // longest name that still encodes.
    longName.LevelName[1] = std::string(32768, 'x');
    for (const LevelSnapshot& snapshot : {negative, mismatched, longName}) {
        const SnapshotEncoding encoding = EncodeSnapshot(snapshot);
        EXPECT_FALSE(encoding.ok);
        EXPECT_FALSE(encoding.problem.empty());
    }
    longName.LevelName[1].pop_back();
    EXPECT_TRUE(EncodeSnapshot(longName).ok);
}

// The largest file that decodes: 32767 sectors and two names of 32767 bytes,
// the most that their signed 16-bit counts and lengths can say.
Bytes LargestFile() {
    // Little-endian: sector count 32767, second count 0, then the first name's length of 32767.
    Bytes file = {0xFF, 0x7F, 0x00, 0x00, 0xFF, 0x7F};
    file.insert(file.end(), 32767, 'a');
    file.insert(file.end(), {0xFF, 0x7F});
    file.insert(file.end(), 32767, 'b');
    // 32767 sectors and the spare entry, 29 bytes each, are 950272 bytes. With 4 for the counts
    // and twice 2 + 32767 for the names, the total is 1015814.
    file.insert(file.end(), 29 * 32768, 0x5A);
    return file;
}

TEST(SnapshotCodec, TheLargestFileThatDecodesHas1015814Bytes) {
    EXPECT_EQ(kMaxSnapshotFileSize, 1015814u);
    const Bytes largest = LargestFile();
    ASSERT_EQ(largest.size(), 1015814u);
    const SnapshotDecoding decoding = DecodeSnapshot(largest);
    ASSERT_TRUE(decoding.ok) << decoding.problem;
    EXPECT_EQ(decoding.snapshot.LevelName[1], std::string(32767, 'b'));

    // A length of 32768 reads as -32768.
    Bytes longer = largest;
    // Bytes 4 and 5 hold the first name's length, right behind the two counts.
    longer[4] = 0x00;
    longer[5] = 0x80;
    EXPECT_FALSE(DecodeSnapshot(longer).ok);
}

class SnapshotFileTest : public ::testing::Test {
protected:
    // A taken snapshot of the running level "Canyon" of three sectors.
    void TakeCanyon() {
        rig.StartGame(3, "Canyon");
        rig.ops.TakeSnapshot();
        ASSERT_TRUE(rig.ops.snapshotPresent());
        // Forgets what taking the snapshot showed, so a test sees just the output of its own
        // operation. Messages are not cleared here.
        rig.view.labelWrites.clear();
        rig.view.events.clear();
    }

    OperationsRig rig;
};

TEST_F(SnapshotFileTest, ATakenSnapshotSavesAs29TimesNPlus2BytesInTheFixedLayout) {
    // The total is 29 * (n + 2): the part before the entries happens to be 29 bytes long too, and
    // n + 1 entries follow. That gives 58 bytes for 0 sectors and 29 * 102 = 2958 for 100.
    for (const std::int32_t n : {0, 100}) {
        SCOPED_TRACE(n);
        OperationsRig each;
        each.StartGame(n, "Canyon Oasis", 100);
        each.ops.TakeSnapshot();
        each.ops.SaveSnapshotFile("C:\\JK", "canyon.snp");

        const Bytes& file = each.files.files.at("C:\\JK\\canyon.snp");
        ASSERT_EQ(file.size(), n == 0 ? 58u : 2958u);
        // Reads a little-endian 32-bit value. The top byte is made unsigned before the shift, so
        // that it cannot run into the sign bit of an int.
        const auto at = [&](std::size_t offset) {
            return static_cast<std::int32_t>(file[offset] | file[offset + 1] << 8 |
                                             file[offset + 2] << 16 |
                                             static_cast<std::uint32_t>(file[offset + 3]) << 24);
        };
        const auto size = static_cast<std::size_t>(n);
        EXPECT_EQ(file[0] | file[1] << 8, n);
        // The second sector count is 0 and the first name's length is 21, whatever the length of
        // the level's name. The name fills bytes 6 to 26, and the second name's zero length is at
        // 27 and 28.
        EXPECT_EQ(Bytes(file.begin() + 2, file.begin() + 6), (Bytes{0, 0, 21, 0}));
        EXPECT_EQ(Bytes(file.begin() + 27, file.begin() + 29), (Bytes{0, 0}));
        EXPECT_EQ(file[29 + size], 0);  // spare SectorBytes entry
        // Without sectors entry 0 is itself the spare one, so there are no level values to
        // compare.
        if (n == 0) continue;
        const LevelSnapshot& held = each.ops.Snapshot();
        EXPECT_EQ(file[29], held.SectorBytes[0]);
        // The triples begin behind the n + 1 sector bytes, at 29 + n + 1; for n = 100 that is 130.
        // Neighbours in the file are the same value of successive entries, and the next value
        // starts 4 * (n + 1) = 404 bytes on.
        EXPECT_EQ(at(30 + size), held.SectorTriples[0][0]);
        EXPECT_EQ(at(30 + size + 4), held.SectorTriples[1][0]);
        EXPECT_EQ(at(30 + size + 4 * (size + 1)), held.SectorTriples[0][1]);
        // The pairs follow 16 * (n + 1) bytes of triples: 30 + n + 16n + 16 = 46 + 17n, or 1746
        // for n = 100.
        EXPECT_EQ(at(46 + 17 * size), held.SectorPairs[0][0]);
        EXPECT_EQ(at(46 + 17 * size + 4 * (size + 1)), held.SectorPairs[0][1]);
        // For n = 100 this is offset 1746 + 808 + 400 = 2954, the last four bytes of the file.
        EXPECT_EQ(at(46 + 17 * size + 8 * (size + 1) + 4 * size), 0);  // spare value 2 of entry n
    }
}

TEST_F(SnapshotFileTest, SaveLoadSaveGivesTheSameBytesSpareEntriesIncluded) {
    // No game is started for this part, so loading and saving have to work from the file alone.
    // The golden spare entries are not zero, which would show a save that clears them.
    rig.files.files["C:\\JK\\golden.snp"] = kGolden;
    rig.ops.LoadSnapshotFile("C:\\JK", "golden.snp");
    ASSERT_TRUE(rig.ops.snapshotPresent());
    EXPECT_EQ(rig.ops.Snapshot(), GoldenSnapshot());
    rig.ops.SaveSnapshotFile("C:\\JK", "again.snp");
    EXPECT_EQ(rig.files.files.at("C:\\JK\\again.snp"), kGolden);

    // The same round trip for a snapshot taken from a level, on a rig of its own so that nothing
    // of the golden load is left in it.
    OperationsRig taken;
    taken.StartGame(3, "Canyon");
    taken.ops.TakeSnapshot();
    taken.ops.SaveSnapshotFile("C:\\JK", "a.snp");
    taken.ops.LoadSnapshotFile("C:\\JK", "a.snp");
    taken.ops.SaveSnapshotFile("C:\\JK", "b.snp");
    EXPECT_EQ(taken.files.files.at("C:\\JK\\a.snp"), taken.files.files.at("C:\\JK\\b.snp"));
}

// Joined with the separator of the files' platform: "\" on Windows, "/" on
// POSIX, where a backslash is a character of the name.
TEST_F(SnapshotFileTest, SaveClosesTheDialogThenShowsThePathInCapitals) {
    TakeCanyon();
    struct Case {
        PathRules rules;
        std::string directory;
        std::string fileName;
        std::string path;
        std::string message;
    };
    // The separator is added even if the directory already ends in one, hence the doubled ones in
    // two cases. Capitals are for the message alone, while the file is written under the path as
    // typed. The byte 0xE9 stays as it is with this rig.
    for (const Case& c :
         {Case{kWindowsPaths, "C:\\Games\\jk", "Canyon.snp", "C:\\Games\\jk\\Canyon.snp",
               "C:\\GAMES\\JK\\CANYON.SNP Saved Successfully"},
          Case{kWindowsPaths, "C:\\", "x.snp", "C:\\\\x.snp", "C:\\\\X.SNP Saved Successfully"},
          Case{kWindowsPaths, "D:\\caf\xE9", "no extension", "D:\\caf\xE9\\no extension",
               "D:\\CAF\xE9\\NO EXTENSION Saved Successfully"},
          Case{kPosixPaths, "/home/u/snp", "Canyon.snp", "/home/u/snp/Canyon.snp",
               "/HOME/U/SNP/CANYON.SNP Saved Successfully"},
          Case{kPosixPaths, "/", "x.snp", "//x.snp", "//X.SNP Saved Successfully"},
          Case{kPosixPaths, "/maps", "a\\b.snp", "/maps/a\\b.snp",
               "/MAPS/A\\B.SNP Saved Successfully"}}) {
        SCOPED_TRACE(c.path);
        // The fake files decide which separator the operation uses, so the rules must be set
        // before the save.
        rig.files.paths = c.rules;
        // Each case expects exactly one dialog close and one message, so the records of the case
        // before must go.
        rig.view.events.clear();
        rig.view.messages.clear();

        rig.ops.SaveSnapshotFile(c.directory, c.fileName);

        EXPECT_EQ(SnapshotPath(c.rules, c.directory, c.fileName), c.path);
        EXPECT_EQ(rig.files.writes.back(), c.path);
        EXPECT_EQ(rig.view.events, (std::vector<std::string>{"close dialog", "message"}));
        EXPECT_EQ(rig.view.messages, (std::vector<FakeView::Message>{{c.message, "Success"}}));
    }
    // Saving changes no label; TakeCanyon had cleared the earlier label writes.
    EXPECT_TRUE(rig.view.labelWrites.empty());
}

TEST_F(SnapshotFileTest, SaveRefusalsLeaveTheDialogOpen) {
    // Nothing has been taken or loaded yet, so the save must stop before it reaches the files.
    rig.ops.SaveSnapshotFile("C:\\JK", "none.snp");
    EXPECT_EQ(rig.view.messages,
              (std::vector<FakeView::Message>{{"No Snapshot Loaded or Taken!", "ERROR"}}));
    EXPECT_TRUE(rig.files.writes.empty());

    TakeCanyon();
    rig.view.messages.clear();
    // The reason from the file layer goes into the message as it stands, and the operation adds
    // the path in front and the full stop behind.
    rig.files.writeFailure = "the file cannot be created (Access denied)";
    rig.ops.SaveSnapshotFile("C:\\JK", "a?.snp");
    EXPECT_EQ(rig.view.messages,
              (std::vector<FakeView::Message>{
                  {"Could not save C:\\JK\\a?.snp: the file cannot be created (Access denied).",
                   "ERROR"}}));
    // Covers both refusals above, as the count is not reset between them.
    EXPECT_EQ(rig.view.dialogCloses, 0);
}

TEST_F(SnapshotFileTest, LoadReplacesTheSnapshotThenSetsTheLabelsAfterTheMessage) {
    TakeCanyon();
    // Renamed after the take, so that Label15 can be right only if the load reads the name from
    // the game again.
    rig.level->SetName("Running Level");
    rig.files.files["C:\\JK\\golden.snp"] = kGolden;
    rig.platform.ClearCalls();

    rig.ops.LoadSnapshotFile("C:\\JK", "golden.snp");

    EXPECT_EQ(rig.ops.Snapshot(), GoldenSnapshot());
    EXPECT_EQ(rig.view.events,
              (std::vector<std::string>{"close dialog", "message", "Label14", "Label15"}));
    EXPECT_EQ(
        rig.view.messages,
        (std::vector<FakeView::Message>{{"C:\\JK\\GOLDEN.SNP Loaded Successfully", "Success"}}));
    // The stored name is "Ab\0c", and the label shows it up to the NUL.
    EXPECT_EQ(rig.view.label14, "Ab");
    EXPECT_EQ(rig.view.label15, "Running Level");
    const auto reads = rig.platform.CallsOf(Kind::Read);
    // One read of the level pointer and 21 at the name, which starts 4 bytes into the level
    // record.
    ASSERT_EQ(reads.size(), 22u);
    EXPECT_EQ(reads[0].address, rig.game.ActiveProfile().levelPointerAddress);
    EXPECT_EQ(reads[1].address, testing::FakeLevel::kRecord + 4);

    // The game not running takes nothing from the load.
    rig.platform.QuitProcess(rig.pid);
    rig.ops.LoadSnapshotFile("C:\\JK", "golden.snp");
    EXPECT_EQ(rig.view.messages.back().title, "Success");
    EXPECT_EQ(rig.view.label14, "Ab");
    EXPECT_EQ(rig.view.label15, "");
}

TEST_F(SnapshotFileTest, TakeAfterALoadReplacesTheLoadedSnapshot) {
    rig.StartGame(3, "Canyon");
    rig.files.files["C:\\JK\\golden.snp"] = kGolden;
    rig.ops.LoadSnapshotFile("C:\\JK", "golden.snp");
    rig.ops.TakeSnapshot();
    EXPECT_EQ(rig.ops.Snapshot().SectorCount[0], 3);
    EXPECT_EQ(rig.view.label14, "Canyon");

    // A file of the running level restores it.
    rig.ops.SaveSnapshotFile("C:\\JK", "canyon.snp");
    // Puts another snapshot in between, so that the restore can succeed only with what canyon.snp
    // brought back.
    rig.ops.LoadSnapshotFile("C:\\JK", "golden.snp");
    rig.ops.LoadSnapshotFile("C:\\JK", "canyon.snp");
    rig.view.messages.clear();
    rig.ops.RestoreLevel();
    EXPECT_EQ(rig.view.messages,
              (std::vector<FakeView::Message>{{"Level Has Been Restored!", "SUCCESS"}}));
}

TEST_F(SnapshotFileTest, LoadRefusesAFileThatDoesNotHoldAWholeSnapshot) {
    // Two zero counts and two empty names: the shortest valid start of a file, 8 bytes, with no
    // sector values behind it.
    const Bytes noNames = {0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        std::string what;
        Bytes file;
        std::string problem;
    };
    // The cases cut or spoil the file at successive points of the layout. The negative counts are
    // followed by 29 bytes, enough for a count of 0, so that the sign is the reason and not the
    // length. Needed sizes are 29 * (count + 1): 87 for a count of 2 and 950272 for 32767. The
    // texts also tell "1 byte" from "2 bytes".
    const std::vector<Case> cases = {
        {"empty", {}, "the file ends inside its sector counts (it holds only 0 bytes)"},
        {"inside the counts",
         {2, 0, 0},
         "the file ends inside its sector counts (it holds only 3 bytes)"},
        {"one byte", {2}, "the file ends inside its sector counts (it holds only 1 byte)"},
        {"no first length",
         {0, 0, 0, 0},
         "the file ends before the length of its first level name"},
        {"half a first length",
         {0, 0, 0, 0, 21},
         "the file ends before the length of its first level name"},
        {"negative first length",
         {0, 0, 0, 0, 0xFF, 0xFF},
         "the length of the first level name is negative (-1)"},
        {"first name too long",
         {0, 0, 0, 0, 5, 0, 'a', 'b'},
         "the first level name is 5 bytes long, but the file has only 2 bytes left"},
        {"first name of one byte missing",
         {0, 0, 0, 0, 1, 0},
         "the first level name is 1 byte long, but the file has only 0 bytes left"},
        {"no second length",
         {0, 0, 0, 0, 1, 0, 'a'},
         "the file ends before the length of its second level name"},
        {"negative second length",
         {0, 0, 0, 0, 0, 0, 0x00, 0x80},
         "the length of the second level name is negative (-32768)"},
        {"second name too long",
         {0, 0, 0, 0, 0, 0, 3, 0, 'x'},
         "the second level name is 3 bytes long, but the file has only 1 byte left"},
        {"negative count", Concat({0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, Bytes(29)),
         "the sector count is negative (-1)"},
        {"most negative count", Concat({0x00, 0x80, 0, 0, 0, 0, 0, 0}, Bytes(29)),
         "the sector count is negative (-32768)"},
        {"last byte missing", Bytes(kGolden.begin(), kGolden.end() - 1),
         "the file ends inside its sector values: a sector count of 2 needs 87 bytes after the "
         "names, but the file has only 86 bytes left"},
        {"largest count, few bytes", Concat({0xFF, 0x7F, 0, 0, 0, 0, 0, 0}, Bytes(10)),
         "the file ends inside its sector values: a sector count of 32767 needs 950272 bytes "
         "after the names, but the file has only 10 bytes left"},
        {"counts and names only", noNames,
         "the file ends inside its sector values: a sector count of 0 needs 29 bytes after the "
         "names, but the file has only 0 bytes left"},
    };
    // Run with and without an earlier snapshot, since a refused load must neither replace one nor
    // make one appear present.
    for (const bool previous : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what + (previous ? ", after a take" : ", no snapshot yet"));
            OperationsRig each;
            if (previous) {
                each.StartGame(3, "Canyon");
                each.ops.TakeSnapshot();
            }
            // State is copied before the load, because the comparisons below need the old values
            // and not a reference to what the load may change.
            const LevelSnapshot before = each.ops.Snapshot();
            const std::string label14 = each.view.label14;
            const std::string label15 = each.view.label15;
            each.files.files["C:\\JK\\bad.snp"] = c.file;

            each.ops.LoadSnapshotFile("C:\\JK", "bad.snp");

            // Stops here if there is no message, as back() on an empty vector is undefined.
            ASSERT_FALSE(each.view.messages.empty());
            EXPECT_EQ(
                each.view.messages.back(),
                (FakeView::Message{"Could not load C:\\JK\\bad.snp: " + c.problem + ".", "ERROR"}));
            EXPECT_EQ(each.ops.Snapshot(), before);
            EXPECT_EQ(each.ops.snapshotPresent(), previous);
            EXPECT_EQ(each.view.label14, label14);
            EXPECT_EQ(each.view.label15, label15);
            EXPECT_EQ(each.view.dialogCloses, 0);
        }
    }
}

TEST_F(SnapshotFileTest, LoadTakesTheLargestFileAndRefusesAnyLargerOneTrailingBytesOrNot) {
    TakeCanyon();
    Bytes largest = LargestFile();
    rig.files.files["C:\\JK\\largest.snp"] = largest;
    rig.ops.LoadSnapshotFile("C:\\JK", "largest.snp");
    EXPECT_EQ(rig.view.messages.back().title, "Success");
    EXPECT_EQ(rig.ops.Snapshot().SectorCount[0], 32767);

    // One byte more, which a decoder would ignore, is one more than a load reads.
    rig.ops.TakeSnapshot();
    const LevelSnapshot before = rig.ops.Snapshot();
    // Now 1015815 bytes. The decoder accepts trailing bytes, so the refusal has to come from the
    // size limit on the read, kMaxSnapshotFileSize.
    largest.push_back(0);
    rig.files.files["C:\\JK\\larger.snp"] = largest;
    rig.ops.LoadSnapshotFile("C:\\JK", "larger.snp");
    EXPECT_EQ(rig.view.messages.back(),
              (FakeView::Message{"Could not load C:\\JK\\larger.snp: the file is too large.",
                                 "ERROR"}));
    EXPECT_EQ(rig.ops.Snapshot(), before);
}

TEST_F(SnapshotFileTest, LoadRefusesAMissingFileOrNoneSelected) {
    TakeCanyon();
    const LevelSnapshot before = rig.ops.Snapshot();

    rig.ops.LoadSnapshotFile("C:\\JK", "");
    EXPECT_EQ(rig.view.messages.back(), (FakeView::Message{"No File Selected.", "ERROR"}));
    // An empty name is refused before the files are asked for anything.
    EXPECT_TRUE(rig.files.reads.empty());

    rig.ops.LoadSnapshotFile("C:\\JK", "gone.snp");
    EXPECT_EQ(
        rig.view.messages.back(),
        (FakeView::Message{
            "Could not load C:\\JK\\gone.snp: the file cannot be opened (not found).", "ERROR"}));
    EXPECT_EQ(rig.ops.Snapshot(), before);
    EXPECT_EQ(rig.view.dialogCloses, 0);
    // Covers both refusals, as TakeCanyon cleared the label writes of the take.
    EXPECT_TRUE(rig.view.labelWrites.empty());
}

}  // namespace
}  // namespace quellmark
