// d88info --check on images the writer builds with one fault each: the line that names it, and
// the exit status (2 for an anomaly, 0 when only notes are found, 3 when Disk A is not cut in
// full, 4 for a file that is not a D88 image).
#include "InfoSupport.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace testsupport;
using d88w::Disk;
namespace fs = std::filesystem;

namespace {

// A compact Disk A (tracks 72 to 75 and 79, 16 sectors of 256 bytes each) and what follows it.
struct Fixture {
    // Each test starts from one undamaged disk. A case may change it, add more disks or clear the
    // list, and First(), FirstBytes(), FirstSize() and Offset() call front(), so none of them may
    // be used once the list is empty.
    std::vector<Disk> disks{d88w::CompactSetDisk('A')};
    Bytes after; // bytes after the last disk

    Disk& First() { return disks.front(); }
    // The disk is written out anew at each call, from its fields as they stand at that moment, so
    // the result depends on whether it is asked for before or after a damage step.
    Bytes FirstBytes() const { return d88w::WriteDisk(disks.front()); }
    // This is the length of the bytes written, not the size the header states: a case that
    // overrides diskSize still gets the real length here.
    std::string FirstSize() const { return std::to_string(FirstBytes().size()); }
    // The offset is read back out of the written bytes, so once trackOffsets has an override for
    // the track, the override is what comes back. A case that needs the original offset must read
    // it before it assigns.
    std::uint32_t Offset(int track) const { return TrackOffsetIn(FirstBytes(), track); }
};

// r is the sector's R, not its place in the track: R 7 is what the report calls sector 6. The
// result of FindSector is dereferenced unchecked, so the sector must exist, and after a case
// changes R the same arguments no longer lead to it.
d88w::Sector& At(Fixture& f, int track, int r) {
    return *d88w::FindSector(f.First(), track, r);
}

// One row of the table. The expected text is a function and not a string because sizes and offsets
// in it come from the fixture, and only after the damage has been done.
struct CheckCase {
    const char* what;
    // Edits the fixture in memory, once, before the image is written; nothing is patched in the
    // file afterwards.
    std::function<void(Fixture&)> damage;
    // The line expected, from the damaged fixture; where no other finding may stand beside it,
    // the lines on to the count.
    std::function<std::string(const Fixture&)> line;
    // Where a fault also keeps a Disk A file from being cut in full, 3 is expected in place of 2,
    // and it is expected even when the line checked is only a note, as in the C and H cases.
    int status;
};

D88CUT_PRINTS_AS_WHAT(CheckCase)

std::string Is(const char* line) {
    return line;
}

class InfoCheck : public ::testing::TestWithParam<CheckCase> {
protected:
    // GoogleTest builds a new fixture object for each case, so each one writes its image.d88 into
    // a directory of its own.
    ScratchDir m_dir;
};

TEST_P(InfoCheck, NamesTheFaultAndSetsTheStatus) {
    const CheckCase& c = GetParam();
    Fixture fixture;
    c.damage(fixture);
    Bytes image = d88w::WriteImage(fixture.disks);
    image.insert(image.end(), fixture.after.begin(), fixture.after.end());
    const std::string path = m_dir.Write("image.d88", image);
    const RunResult info = RunInfo({"--check", path}, m_dir.Path().string());
    EXPECT_EQ(info.status, c.status);
    const std::string out = Text(info.out);
    const std::string line = "\ncheck: " + c.line(fixture) + "\n";
    EXPECT_NE(out.find(line), std::string::npos) << "wanted" << line << "in\n" << out;
    EXPECT_TRUE(info.err.empty()) << Text(info.err);
    // One fault leaves a damaged D88 image, never one that is not a D88 image; but a file with
    // no disk header is none.
    if ((c.status & 8) == 0) {
        EXPECT_EQ(out.find("not a D88 image"), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InfoCheck,
    ::testing::Values(
        CheckCase{"clean", [](Fixture&) {},
                  [](const Fixture&) { return Is("0 anomalies, 0 notes"); }, 0},
        CheckCase{"bytes after the last disk", [](Fixture& f) { f.after.assign(100, 0xE5); },
                  [](const Fixture& f) {
                      return "anomaly: image: 100 bytes after the last disk (from offset " +
                             f.FirstSize() + ")";
                  },
                  2},
        // Disk A and 64 disks of a header alone: the index stops at its 64 disks, and the 65th
        // header is said to be there, unread.
        CheckCase{"more disks than are read", [](Fixture& f) { f.disks.resize(65); },
                  [](const Fixture& f) {
                      return "anomaly: image: more disks follow from offset " +
                             std::to_string(f.FirstBytes().size() + 63 * d88w::kHeaderSize) +
                             "; only the first 64 are read\ncheck: 1 anomaly, 0 notes";
                  },
                  2},
        // 64 disks and fewer bytes after them than a header: those bytes, no disk.
        CheckCase{"64 disks and bytes after them",
                  [](Fixture& f) {
                      f.disks.resize(64);
                      f.after.assign(d88w::kHeaderSize - 1, 0);
                  },
                  [](const Fixture& f) {
                      return "anomaly: image: " + std::to_string(d88w::kHeaderSize - 1) +
                             " bytes after the last disk (from offset " +
                             std::to_string(f.FirstBytes().size() + 63 * d88w::kHeaderSize) + ")";
                  },
                  2},
        CheckCase{"size past the end of the file",
                  [](Fixture& f) {
                      f.First().diskSize = static_cast<std::uint32_t>(f.FirstBytes().size() + 1000);
                  },
                  [](const Fixture& f) {
                      return "anomaly: disk 0: stated size " +
                             std::to_string(*f.disks[0].diskSize) +
                             " runs 1000 bytes past the end of the file";
                  },
                  2},
        CheckCase{"size smaller than the header", [](Fixture& f) { f.First().diskSize = 0; },
                  [](const Fixture& f) {
                      // Its 63 repeats at the same offset add nothing.
                      std::string lines = "anomaly: disk 0: stated size 0 is smaller than its "
                                          "header (688 bytes): the disks after it repeat it";
                      for (const int track : {72, 73, 74, 75, 79}) {
                          lines += "\ncheck: anomaly: disk 0: track " + std::to_string(track) +
                                   ": offset " + std::to_string(f.Offset(track)) +
                                   " leaves no sector inside the disk's size 0";
                      }
                      return lines + "\ncheck: 6 anomalies, 0 notes";
                  },
                  2},
        CheckCase{"size smaller than the header, not 0",
                  [](Fixture& f) { f.First().diskSize = 100; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: stated size 100 is smaller than its header (688 "
                                "bytes)");
                  },
                  2},
        CheckCase{"a later disk's size past the end of the file",
                  [](Fixture& f) {
                      f.disks.push_back(d88w::CompactSetDisk('B'));
                      f.disks[1].diskSize =
                          static_cast<std::uint32_t>(d88w::WriteDisk(f.disks[1]).size() + 1000);
                  },
                  [](const Fixture& f) {
                      return "anomaly: disk 1: stated size " +
                             std::to_string(*f.disks[1].diskSize) +
                             " runs 1000 bytes past the end of the file";
                  },
                  2},
        CheckCase{"160-entry track table", [](Fixture& f) { f.First().trackTableEntries = 160; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: the first track starts at 0x2A0: a table of 160 "
                                "entries, whose entries 160 to 163 hold track data\n"
                                "check: 1 anomaly, 0 notes");
                  },
                  2},
        CheckCase{
            "negative track offset", [](Fixture& f) { f.First().trackOffsets[10] = 0xFFFFFF00u; },
            [](const Fixture&) { return Is("anomaly: disk 0: track 10: offset -256 is negative"); },
            2},
        CheckCase{"track offset past the disk",
                  [](Fixture& f) {
                      f.First().trackOffsets[10] =
                          static_cast<std::uint32_t>(f.FirstBytes().size() + 100);
                  },
                  [](const Fixture& f) {
                      return "anomaly: disk 0: track 10: offset " +
                             std::to_string(f.FirstBytes().size() + 100) +
                             " leaves no sector inside the disk's size " + f.FirstSize();
                  },
                  2},
        CheckCase{"track offset less than a header before the disk's end",
                  [](Fixture& f) {
                      f.First().trackOffsets[10] =
                          static_cast<std::uint32_t>(f.FirstBytes().size() - 8);
                  },
                  [](const Fixture& f) {
                      // The reader takes the offset; the file ends within the header.
                      return "anomaly: disk 0: track 10: offset " +
                             std::to_string(f.FirstBytes().size() - 8) +
                             " leaves no sector inside the disk's size " + f.FirstSize() +
                             ": the track counts, and its sectors come from the bytes after the "
                             "disk";
                  },
                  2},
        CheckCase{"track offset at the disk's end, another disk after it",
                  [](Fixture& f) {
                      f.First().trackOffsets[10] =
                          static_cast<std::uint32_t>(f.FirstBytes().size());
                      f.disks.push_back(d88w::CompactSetDisk('B'));
                  },
                  [](const Fixture& f) {
                      // Its records are the next disk's header, read as sector records.
                      return "anomaly: disk 0: track 10: offset " + f.FirstSize() +
                             " leaves no sector inside the disk's size " + f.FirstSize() +
                             ": the track counts, and its sectors come from the bytes after the "
                             "disk";
                  },
                  2},
        CheckCase{"track offset in the header's last 16 bytes",
                  [](Fixture& f) { f.First().trackOffsets[10] = 0x2A1; },
                  [](const Fixture&) {
                      // The reader takes the track, so the check walks it: from the header's
                      // zero bytes on into track 72's first record.
                      return Is("anomaly: disk 0: track 10: offset 0x2A1 points into the disk "
                                "header\ncheck: anomaly: disk 0: track 10: sector 0 (R 0): sector "
                                "count 0: the reader finds no sector in this track");
                  },
                  2},
        // One damaged offset, which the header tests name once: still a D88 image.
        CheckCase{"a later track in the header's last 16 bytes",
                  [](Fixture& f) { f.First().trackOffsets[73] = 0x2A8; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 73: offset 0x2A8 points into the disk "
                                "header");
                  },
                  6},
        CheckCase{"the first track past the disk",
                  [](Fixture& f) {
                      f.First().trackOffsets[72] =
                          static_cast<std::uint32_t>(f.FirstBytes().size() + 100);
                  },
                  [](const Fixture& f) {
                      return "anomaly: disk 0: track 72: offset " +
                             std::to_string(f.FirstBytes().size() + 100) +
                             " leaves no sector inside the disk's size " + f.FirstSize();
                  },
                  6},
        CheckCase{"one stray track at 0x2A0",
                  [](Fixture& f) { f.First().trackOffsets[75] = 0x2A0; },
                  [](const Fixture&) {
                      // Track 72 starts at 0x2B0: no short table. The reader takes the track,
                      // so the check walks it as --tracks lists it: the header's 16 zero bytes
                      // read as a record, then track 72's, into which it runs; no order finding
                      // for the one offset.
                      return Is("anomaly: disk 0: track 75: offset 0x2A0 points into the disk "
                                "header\n"
                                "check: anomaly: disk 0: track 75: sector 0 (R 0): sector count 0: "
                                "the reader finds no sector in this track\n"
                                "check: anomaly: disk 0: track 75: sector 0 (R 0): data size 0 "
                                "where N 0 means 128\n"
                                "check: anomaly: disk 0: track 75: sector 1 (R 1): sector count 16 "
                                "where the track's first header says 0, and 14 more headers "
                                "differ\n"
                                "check: note: disk 0: track 75: sector 0 (R 0): 16 sectors with "
                                "C/H other than the track implies (C 37 H 1), this one C 0 H 0\n"
                                "check: anomaly: disk 0: track 75: records run 4080 bytes into "
                                "track 72\n"
                                "check: anomaly: disk 0: Disk A file MUS02 not cut in full: only "
                                "1280 of 1536 bytes readable\n"
                                "check: 6 anomalies, 1 note");
                  },
                  6},
        CheckCase{"track offsets going backwards",
                  [](Fixture& f) {
                      const std::uint32_t a = f.Offset(73);
                      const std::uint32_t b = f.Offset(74);
                      f.First().trackOffsets[73] = b;
                      f.First().trackOffsets[74] = a;
                  },
                  [](const Fixture& f) {
                      return "anomaly: disk 0: track 74: offset " + std::to_string(f.Offset(74)) +
                             " goes back before track 73's (" + std::to_string(f.Offset(73)) +
                             ")\n"
                             // and their contents, each the other's, stand in the wrong tracks,
                             // with no records running into a neighbour
                             "check: note: disk 0: track 73: sector 0 (R 1): 16 sectors with C/H "
                             "other than the track implies (C 36 H 1), this one C 37 H 0\n"
                             "check: note: disk 0: track 74: sector 0 (R 1): 16 sectors with C/H "
                             "other than the track implies (C 37 H 0), this one C 36 H 1\n"
                             // and the files of Disk A read from the wrong places
                             "check: anomaly: disk 0: Disk A file DRIVER not cut in full: only "
                             "3072 of 3328 bytes readable\n"
                             "check: anomaly: disk 0: Disk A file MUS00 not cut in full: first "
                             "sector unreadable (track 73 C 36 H 1 R 4)\n"
                             "check: anomaly: disk 0: Disk A file MUS01 not cut in full: first "
                             "sector unreadable (track 74 C 37 H 0 R 6)\n"
                             "check: anomaly: disk 0: Disk A file MUS02 not cut in full: first "
                             "sector unreadable (track 74 C 37 H 0 R 12)\n"
                             "check: 5 anomalies, 2 notes";
                  },
                  6},
        CheckCase{"tracks overlapping",
                  [](Fixture& f) { f.First().trackOffsets[75] = f.Offset(74) + 15 * 272; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 74: records run 272 bytes into track 75");
                  },
                  2},
        CheckCase{"two tracks at one offset",
                  [](Fixture& f) { f.First().trackOffsets[75] = f.Offset(74); },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 75: starts where track 74 starts");
                  },
                  6},
        CheckCase{"two tracks at one offset, running into the next",
                  [](Fixture& f) {
                      f.First().trackOffsets[75] = f.Offset(74);
                      f.First().trackOffsets[79] = f.Offset(74) + 15 * 272;
                  },
                  [](const Fixture&) {
                      // The two walk the same records: each runs into track 79.
                      return Is("anomaly: disk 0: track 75: starts where track 74 starts\n"
                                "check: anomaly: disk 0: track 74: records run 272 bytes into "
                                "track 79\n"
                                "check: anomaly: disk 0: track 75: records run 272 bytes into "
                                "track 79");
                  },
                  2},
        CheckCase{"records past the disk's end",
                  [](Fixture& f) {
                      f.First().diskSize = static_cast<std::uint32_t>(f.FirstBytes().size() - 100);
                  },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 79: records run 100 bytes past the disk's "
                                "end");
                  },
                  2},
        CheckCase{"sector counts that differ", [](Fixture& f) { At(f, 74, 4).count = 15; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 74: sector 3 (R 4): sector count 15 where "
                                "the track's first header says 16");
                  },
                  2},
        CheckCase{"byte-swapped sector count",
                  [](Fixture& f) {
                      for (d88w::Sector& s : f.First().tracks[74]->sectors) {
                          s.count = 0x1000;
                      }
                  },
                  [](const Fixture&) {
                      // The reader does not swap it back: its walk runs on through tracks 75
                      // and 79 to the end of the file.
                      return Is("anomaly: disk 0: track 74: sector 0 (R 1): sector count 0x1000 "
                                "looks byte-swapped (16)\n"
                                "check: anomaly: disk 0: track 74: sector 48: header cut off by "
                                "the end of the file\n"
                                "check: anomaly: disk 0: track 74: sector 16 (R 1): sector count "
                                "16 where the track's first header says 4096, and 31 more "
                                "headers differ");
                  },
                  2},
        CheckCase{"first sector count larger than the rest",
                  [](Fixture& f) { At(f, 74, 1).count = 32; },
                  [](const Fixture&) {
                      // The reader, and so the check, stops at R 16, whose count is 16: nothing
                      // runs into track 75.
                      return Is("anomaly: disk 0: track 74: sector 1 (R 2): sector count 16 where "
                                "the track's first header says 32, and 14 more headers "
                                "differ\ncheck: 1 anomaly, 0 notes");
                  },
                  2},
        CheckCase{"sector count 0",
                  [](Fixture& f) {
                      for (d88w::Sector& s : f.First().tracks[75]->sectors) {
                          s.count = 0;
                      }
                  },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 75: sector 0 (R 1): sector count 0: the "
                                "reader finds no sector in this track");
                  },
                  6},
        CheckCase{"data size other than N says", [](Fixture& f) { At(f, 74, 2).data.resize(128); },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 74: sector 1 (R 2): data size 128 where N "
                                "1 means 256");
                  },
                  6},
        CheckCase{"duplicate ID", [](Fixture& f) { At(f, 74, 5).r = 3; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 74: sector 4 (R 3): ID C 37 H 0 R 3 N 1 "
                                "stands twice in the track");
                  },
                  6},
        CheckCase{"one R with two sizes",
                  [](Fixture& f) {
                      d88w::Sector& s = At(f, 74, 5);
                      s.r = 3;
                      s.n = 2;
                      s.data.resize(512);
                  },
                  [](const Fixture&) {
                      // Nothing is wrong with the structure, but MUS00's run meets the 512-byte
                      // R 3 first: d88cut does not cut it whole.
                      return Is("anomaly: disk 0: Disk A file MUS00 not cut in full: only 4352 of "
                                "4608 bytes readable\ncheck: 1 anomaly, 0 notes");
                  },
                  6},
        // A mark on a sector of a Disk A file: that file is not cut in full, beside the anomaly.
        CheckCase{"data CRC error", [](Fixture& f) { At(f, 72, 7).status = 0xB0; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 72: sector 6 (R 7): status 0xB0 data CRC "
                                "error");
                  },
                  6},
        CheckCase{"unknown status", [](Fixture& f) { At(f, 72, 7).status = 0x42; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 72: sector 6 (R 7): status 0x42");
                  },
                  6},
        CheckCase{"deleted mark", [](Fixture& f) { At(f, 73, 9).deleted = 0x10; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 73: sector 8 (R 9): deleted mark 0x10");
                  },
                  6},
        CheckCase{"deleted mark other than 0x10", [](Fixture& f) { At(f, 73, 9).deleted = 0x01; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 73: sector 8 (R 9): deleted mark 0x01");
                  },
                  6},
        // On a sector d88cut does not read, a mark is the anomaly alone.
        CheckCase{"data CRC error on a sector not cut",
                  [](Fixture& f) { At(f, 72, 4).status = 0xB0; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 72: sector 3 (R 4): status 0xB0 data CRC "
                                "error");
                  },
                  2},
        CheckCase{"deleted mark on a sector not cut",
                  [](Fixture& f) { At(f, 75, 2).deleted = 0x10; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 75: sector 1 (R 2): deleted mark 0x10");
                  },
                  2},
        CheckCase{"densities mixed in a track", [](Fixture& f) { At(f, 73, 2).density = 0x40; },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 73: sectors of different densities (0x00 "
                                "and 0x40)\ncheck: 1 anomaly, 0 notes");
                  },
                  2},
        CheckCase{"a track of its own density",
                  [](Fixture& f) {
                      for (d88w::Sector& s : f.First().tracks[72]->sectors) {
                          s.density = 0x40;
                      }
                  },
                  [](const Fixture&) {
                      return Is("note: disk 0: tracks of different densities (0x00 and 0x40)");
                  },
                  0},
        CheckCase{"a track of its own density and a mixed one",
                  [](Fixture& f) {
                      for (d88w::Sector& s : f.First().tracks[72]->sectors) {
                          s.density = 0x40;
                      }
                      At(f, 73, 2).density = 0x40;
                  },
                  [](const Fixture&) {
                      return Is("anomaly: disk 0: track 73: sectors of different densities (0x00 "
                                "and 0x40)\ncheck: note: disk 0: tracks of different densities "
                                "(0x00 and 0x40)\ncheck: 1 anomaly, 1 note");
                  },
                  2},
        CheckCase{"unknown media type", [](Fixture& f) { f.First().mediaType = 0x07; },
                  [](const Fixture&) { return Is("anomaly: disk 0: unknown media type 0x07"); }, 2},
        CheckCase{
            "unknown write-protect byte", [](Fixture& f) { f.First().writeProtect = 0x42; },
            [](const Fixture&) { return Is("anomaly: disk 0: unknown write-protect byte 0x42"); },
            2},
        CheckCase{
            "write-protect byte 0x01", [](Fixture& f) { f.First().writeProtect = 0x01; },
            [](const Fixture&) { return Is("anomaly: disk 0: unknown write-protect byte 0x01"); },
            2},
        CheckCase{"1DD media type", [](Fixture& f) { f.First().mediaType = 0x40; },
                  [](const Fixture&) { return Is("0 anomalies, 0 notes"); }, 0},
        CheckCase{"name without NUL", [](Fixture& f) { f.First().name = "SIXTEEN BYTES..."; },
                  [](const Fixture&) {
                      return Is("note: disk 0: name fills its 16-byte field with no NUL");
                  },
                  0},
        CheckCase{"name of 15 bytes", [](Fixture& f) { f.First().name = "FIFTEEN BYTES.."; },
                  [](const Fixture&) { return Is("0 anomalies, 0 notes"); }, 0},
        CheckCase{"C and H other than the track's", [](Fixture& f) { At(f, 74, 3).c = 9; },
                  [](const Fixture&) {
                      return Is("note: disk 0: track 74: sector 2 (R 3): 1 sector with C/H other "
                                "than the track implies (C 37 H 0), this one C 9 H 0");
                  },
                  6},
        CheckCase{"H other than the track's side", [](Fixture& f) { At(f, 74, 3).h = 1; },
                  [](const Fixture&) {
                      return Is("note: disk 0: track 74: sector 2 (R 3): 1 sector with C/H other "
                                "than the track implies (C 37 H 0), this one C 37 H 1");
                  },
                  6},
        CheckCase{"no disk", [](Fixture& f) { f.disks.clear(), f.after.assign(100, 0); },
                  [](const Fixture&) {
                      return Is("anomaly: image: no complete disk header in the file's 100 bytes");
                  },
                  10}),
    NamedByWhat());

// The project's sample set and both real images check clean; the Hu-BASIC image's 18-byte name
// is a note.
TEST(InfoCheckClean, SampleSetAndRealImages) {
    ScratchDir dir;
    const std::string set = dir.Write(
        "set.d88", d88w::WriteImage({d88w::SetDisk('A'), d88w::SetDisk('B'), d88w::SetDisk('C')}));
    const std::string samples = D88CUT_SAMPLES_DIR;
    // An image and the exact end its report must have.
    struct Clean {
        std::string path;
        std::string tail;
    };
    // The set written above checks the writer and the checker against each other; the other two
    // images do not come from the writer.
    for (const Clean& clean : {
             Clean{set, "\ncheck: 0 anomalies, 0 notes\n"},
             Clean{samples + "/CPM_Format_2D_turboCPM_X1turbo.d88",
                   "\ncheck: 0 anomalies, 0 notes\n"},
             Clean{samples + "/HuBASIC_Format_2D.d88",
                   "\ncheck: note: disk 0: name fills its 16-byte field with no NUL and runs on "
                   "for 2 bytes (18 in all)\ncheck: 0 anomalies, 1 note\n"},
         }) {
        // The samples are read where they lie, and the tool runs with the scratch directory as its
        // working directory.
        const RunResult info = RunInfo({"--check", clean.path}, dir.Path().string());
        EXPECT_EQ(info.status, 0) << clean.path;
        const std::string out = Text(info.out);
        // Without this stop, a report shorter than the tail would make the subtraction below wrap
        // round, and substr would throw.
        ASSERT_GE(out.size(), clean.tail.size());
        // Only the end is compared, since the report has other lines before the check's. The tail
        // begins with a newline and takes in the count line, so the lines in it are matched whole.
        EXPECT_EQ(out.substr(out.size() - clean.tail.size()), clean.tail) << out;
    }
}

// --check walks a track by the reader's rule, each header's own count, as --tracks lists it: a
// first header whose count says 32 in a track of 16 does not make it report records beyond 16.
TEST(InfoCheckWalk, OneRuleWithTheTrackListing) {
    ScratchDir dir;
    Disk disk = d88w::CompactSetDisk('A');
    // Only the first header is changed. R 16 still says 16, and that is the header at which a walk
    // by each record's own count ends.
    d88w::FindSector(disk, 74, 1)->count = 32;
    const std::string path = dir.Write("image.d88", d88w::WriteImage({disk}));
    // Both options are given in one run, so the listing and the check are compared on the same
    // report.
    const RunResult info = RunInfo({"--tracks", "--check", path}, dir.Path().string());
    EXPECT_EQ(info.status, 2);
    const std::string out = Text(info.out);
    EXPECT_NE(out.find("\ndisk 0: track 74: 16 sectors: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"),
              std::string::npos)
        << out;
    // Sectors are counted from 0, so sector 16 would be a seventeenth record, which is really the
    // first of track 75.
    EXPECT_EQ(out.find("track 74: sector 16"), std::string::npos) << out;
    EXPECT_EQ(out.find("into track 75"), std::string::npos) << out;
}

// The README's worked example: the sample set with one DRIVER sector marked data CRC error.
TEST(InfoCheckClean, SampleSetWithACrcError) {
    ScratchDir dir;
    RunOptions writer;
    writer.exe = D88CUT_SAMPLE_SET_PATH;
    ASSERT_EQ(RunTool({"--crc-error", "bad.d88"}, dir.Path().string(), writer).status, 0);
    const RunResult info = RunInfo({"--check", "bad.d88"}, dir.Path().string());
    // DRIVER is cut from a sector marked bad: not cut in full, beside the anomaly.
    EXPECT_EQ(info.status, 4 | 2);
    const std::string out = Text(info.out);
    EXPECT_NE(out.find("disk 0: d88cut: DRIVER: cut, 3328 bytes, but 1 sector marked data CRC "
                       "error (track 72 R 7)\n"
                       "disk 0: d88cut: DRIVER: track 72 R 7: data CRC error\n"
                       "disk 0: d88cut: MUS00: cut, 4608 bytes\n"),
              std::string::npos)
        << out;
    const std::string tail = "\ncheck: anomaly: disk 0: track 72: sector 6 (R 7): status 0xB0 "
                             "data CRC error\ncheck: 1 anomaly, 0 notes\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(tail, out.substr(out.size() - tail.size()));
}

// A file past 2 GiB: the disk index stops where offsets leave 32 bits, not at its 64-disk
// limit, so what follows the last disk read is bytes after it, not more disks. A sparse file, so
// that it takes no room.
TEST(InfoCheckClean, BytesAfterTheLastDiskPastTwoGib) {
    ScratchDir dir;
    // This is 2^31 - 1, the largest value a signed 32-bit offset can hold.
    constexpr std::uint32_t kSecond = 0x7FFFFFFF; // the last offset the index takes
    Disk first = d88w::CompactSetDisk('A');
    // The stated size alone sends the index to kSecond for the next disk; the first disk's own
    // bytes end long before that.
    first.diskSize = kSecond;
    const Bytes head = d88w::WriteDisk(first);
    // The header takes 688 bytes, so a third disk would start at 2147483647 + 688 = 2147484335,
    // beyond the limit.
    Bytes tail = d88w::WriteDisk(Disk{}); // a header alone: the next offset is past 32 bits
    // 1000 bytes are more than a header needs, so it is the offset, and not a lack of bytes, that
    // must keep them from being read as another disk.
    tail.insert(tail.end(), 1000, 0xE5);
    const fs::path path = dir.Path() / "large.d88";
    {
        // The stream lives in a block of its own, so it is flushed and closed before the tool
        // opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()),
                  static_cast<std::streamsize>(head.size()));
        // Seeking past the end and then writing leaves a gap that reads as zeros, which a file
        // system with sparse files does not store.
        out.seekp(kSecond);
        out.write(reinterpret_cast<const char*>(tail.data()),
                  static_cast<std::streamsize>(tail.size()));
        ASSERT_TRUE(out.good()) << "cannot write a 2 GiB sparse file here";
    }
    const RunResult info = RunInfo({"--check", path.string()}, dir.Path().string());
    EXPECT_EQ(info.status, 2);
    const std::string out = Text(info.out);
    // kSecond + tail.size() is the length of the file, so taking off 1000 gives the offset where
    // the 0xE5 bytes begin. The count of 1 shows that neither the gap inside disk 0 nor the empty
    // disk 1 raises a finding.
    const std::string tailLines =
        "\ncheck: anomaly: image: 1000 bytes after the last disk (from offset " +
        std::to_string(std::uint64_t{kSecond} + tail.size() - 1000) +
        ")\ncheck: 1 anomaly, 0 notes\n";
    ASSERT_GE(out.size(), tailLines.size());
    EXPECT_EQ(tailLines, out.substr(out.size() - tailLines.size()));
}

// The sample writer takes no option for a file name: --help and unknown options write nothing.
TEST(SampleSetWriter, TakesNoOptionForAFileName) {
    // onStdout says which stream gets the usage text; the other one must stay empty.
    struct Case {
        std::vector<std::string> args;
        int status;
        bool onStdout;
    };
    // The rows are a request for help, an unknown option before a usable file name, and one file
    // name too many. In the last two a name is there to be written to, which is what makes the
    // empty directory a real test.
    for (const Case& c : {Case{{"--help"}, 0, true}, Case{{"--bogus", "out.d88"}, 1, false},
                          Case{{"a.d88", "b.d88"}, 1, false}}) {
        // A new directory for each row, so the emptiness test at the end judges this run alone.
        ScratchDir dir;
        RunOptions writer;
        writer.exe = D88CUT_SAMPLE_SET_PATH;
        const RunResult run = RunTool(c.args, dir.Path().string(), writer);
        EXPECT_EQ(run.status, c.status) << c.args[0];
        // Help that was asked for goes to stdout with status 0, and the same text goes to stderr
        // with status 1 when the arguments are refused.
        EXPECT_EQ(Text(c.onStdout ? run.out : run.err),
                  "Usage: d88-sample-set [--crc-error] OUTPUT.d88\n");
        EXPECT_TRUE((c.onStdout ? run.err : run.out).empty()) << c.args[0];
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << c.args[0];
    }
}

// 64 disks, each with a chain of empty headers whose count 0xFFFF never ends a track, and 164
// tracks starting one header apart in it: the check reads a bounded number of records a track
// and lists a bounded number of findings a disk, and says how many it left out.
TEST(InfoCheckBounded, HostileChains) {
    // The chain has 300 headers more than there are tracks. With the tracks one header apart, the
    // last starts at header 163 of 464 and still has 301 before it, so the cap of 256 records ends
    // its walk and not the end of the chain.
    const Disk chain = ChainDisk(d88w::kTrackCount + 300, 0xFFFF);
    ScratchDir dir;
    // 64 disks is as many as the index takes, so the bounds are tried at their largest total.
    const std::string path = dir.Write("chain.d88", d88w::WriteImage(std::vector<Disk>(64, chain)));
    double seconds = 0;
    const RunResult info = RunInfoTimed({"--check", path}, dir.Path().string(), seconds);
    // A generous limit, there to catch a walk that grows out of hand and not to measure speed.
    EXPECT_LT(seconds, 60.0);
    EXPECT_EQ(info.status, 2);
    // Some 64 x 164 x 256 findings, of which 100 a disk are listed.
    const std::string out = Text(info.out);
    // Room for 110 lines a disk, the 100 listed findings and a few others, at 120 bytes a line:
    // 844800 bytes in all.
    EXPECT_LT(out.size(), 64u * 110 * 120) << "report of " << out.size() << " bytes";
    // Disk 63 is the last one, so finding its line shows that the disks before it did not use up
    // the listing.
    EXPECT_NE(out.find("\ncheck: anomaly: disk 63: track 0: sector 0 (R 0): sector count 65535 "
                       "is more than any real track holds; 256 records are checked\n"),
              std::string::npos);
    EXPECT_NE(out.find(" not listed: at most 100 are listed a disk)\n"), std::string::npos);
    // A few findings for each of the 256 records checked a track, not one for each of the 65535
    // its count claims: the time limit alone would let a slow but uncapped walk pass.
    const std::size_t summary = out.rfind("\ncheck: ");
    // The count line is the last to start with "check: ", so the search runs from the end. Without
    // a match the position would be npos and the substr below would be meaningless.
    ASSERT_NE(summary, std::string::npos);
    const std::string last = out.substr(summary + 1); // "check: N anomalies, ..."
    // "check: " is 7 characters long, so the number starts at index 7. It must be a digit or stoul
    // would throw, and the cast is needed because isdigit is undefined for negative values.
    ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(last[7]))) << last;
    // stoul stops at the space after the number. The bound allows 4 findings for each of 256
    // records in 164 tracks on 64 disks, 10747904 in all.
    EXPECT_LT(std::stoul(last.substr(7)), 64ul * d88w::kTrackCount * 256 * 4) << last;
    int listed = 0;
    // Each match starts at the newline that ends the line before, so going on from at + 1 steps
    // past this match without skipping the next line.
    for (std::size_t at = out.find("\ncheck: anomaly: disk 63: "); at != std::string::npos;
         at = out.find("\ncheck: anomaly: disk 63: ", at + 1)) {
        ++listed;
    }
    // Exactly 100 and not merely at most: the disk has far more findings than that, so its list
    // must be full.
    EXPECT_EQ(listed, 100);
}

} // namespace
