// The tests a first disk header is put to: one damaged field fails one test and leaves a D88
// image; two fail two and make it none.
#include "D88Plausibility.h"
#include "TestSupport.h"

#include <functional>

using namespace testsupport;
using d88w::Disk;

namespace {

using d88::HeaderTest;

struct HeaderCase {
    const char* what;
    std::function<void(Disk&)> damage;
    std::vector<HeaderTest> failed;
};

D88CUT_PRINTS_AS_WHAT(HeaderCase)

using Plausibility = CaseTable<::testing::Test, HeaderCase>;

TEST_P(Plausibility, FailsTheTestsOfTheDamagedFields) {
    const HeaderCase& c = GetParam();
    Disk disk = d88w::CompactSetDisk('A');
    c.damage(disk);
    const Bytes bytes = d88w::WriteDisk(disk);
    const d88::HeaderPlausibility judged =
        d88::JudgeFirstDiskHeader(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    std::uint32_t expected = 0;
    for (const HeaderTest test : c.failed) {
        expected |= 1u << static_cast<unsigned>(test);
    }
    EXPECT_EQ(judged.failed, expected);
    EXPECT_EQ(judged.failures, static_cast<std::int32_t>(c.failed.size()));
    EXPECT_EQ(judged.IsD88(), c.failed.size() < 2);
    for (int i = 0; i < d88::kHeaderTestCount; ++i) {
        const auto test = static_cast<HeaderTest>(i);
        char text[128];
        d88::DescribeFailure(judged, test, text, sizeof text);
        EXPECT_EQ(text[0] != '\0', judged.Failed(test)) << d88::HeaderTestKey(test);
        EXPECT_EQ(std::string(text).find(','), std::string::npos) << text;
    }
}

const std::uint32_t kHuge = 0x68656C6C; // "lleh": what a text file puts there

INSTANTIATE_TEST_SUITE_P(
    Cases, Plausibility,
    ::testing::Values(
        HeaderCase{"clean", [](Disk&) {}, {}},
        HeaderCase{"160-entry table", [](Disk& d) { d.trackTableEntries = 160; }, {}},
        // An old writer's short table with two tracks' entries swapped: the offsets fall, and
        // the first track in index order is no longer the one at 0x2A0.
        HeaderCase{"160-entry table, tracks out of order",
                   [](Disk& d) {
                       d.trackTableEntries = 160;
                       std::uint32_t track72 = 0;
                       for (const d88w::Sector& sector : d.tracks[72]->sectors) {
                           track72 += static_cast<std::uint32_t>(16 + sector.data.size());
                       }
                       d.trackOffsets[72] = 0x2A0 + track72;
                       d.trackOffsets[73] = 0x2A0;
                   },
                   {HeaderTest::TrackOrder}},
        HeaderCase{"header alone", [](Disk& d) { d = Disk{}; }, {}},
        HeaderCase{"cut short a little",
                   [](Disk& d) {
                       d.diskSize = static_cast<std::uint32_t>(d88w::WriteDisk(d).size() + 1000);
                   },
                   {}},
        HeaderCase{"size 0", [](Disk& d) { d.diskSize = 0; }, {HeaderTest::DiskSize}},
        HeaderCase{
            "size under the header", [](Disk& d) { d.diskSize = 0x2AF; }, {HeaderTest::DiskSize}},
        HeaderCase{
            "size far past the file", [](Disk& d) { d.diskSize = kHuge; }, {HeaderTest::DiskSize}},
        HeaderCase{"track in the header",
                   [](Disk& d) { d.trackOffsets[72] = 0x2A5; },
                   {HeaderTest::FirstTrack}},
        HeaderCase{"negative track offset",
                   [](Disk& d) { d.trackOffsets[74] = 0x80000000u; },
                   {HeaderTest::FirstTrack}},
        // One offset that the first-track test names is not the order test's too, wherever it
        // points: into the header's last 16 bytes, past the disk, or further up the disk.
        HeaderCase{"a later track in the header's last 16 bytes",
                   [](Disk& d) { d.trackOffsets[73] = 0x2A8; },
                   {HeaderTest::FirstTrack}},
        HeaderCase{"a later track at 0x2A1",
                   [](Disk& d) { d.trackOffsets[79] = 0x2A1; },
                   {HeaderTest::FirstTrack}},
        HeaderCase{"first track past the disk",
                   [](Disk& d) {
                       d.trackOffsets[72] =
                           static_cast<std::uint32_t>(d88w::WriteDisk(d).size()) + 100;
                   },
                   {HeaderTest::FirstTrack}},
        HeaderCase{"first track moved up the disk",
                   [](Disk& d) {
                       const Bytes bytes = d88w::WriteDisk(d);
                       d.trackOffsets[72] = TrackOffsetIn(bytes, 75);
                   },
                   {HeaderTest::FirstTrack}},
        HeaderCase{"a later track past the disk",
                   [](Disk& d) {
                       d.trackOffsets[73] =
                           static_cast<std::uint32_t>(d88w::WriteDisk(d).size()) + 100;
                   },
                   {HeaderTest::TrackOrder}},
        HeaderCase{"stray track at 0x2A0",
                   [](Disk& d) { d.trackOffsets[75] = 0x2A0; },
                   {HeaderTest::TrackOrder}},
        HeaderCase{"offsets fall",
                   [](Disk& d) { d.trackOffsets[79] = 0x2B0 + 16; },
                   {HeaderTest::TrackOrder}},
        // A track is present to these tests when its entry is not 0, wherever it points: a
        // disk size cut down below every track's offset fails no test of the tracks.
        HeaderCase{"every track past a smaller disk size", [](Disk& d) { d.diskSize = 1000; }, {}},
        HeaderCase{"no track in a larger disk",
                   [](Disk& d) {
                       d = Disk{};
                       d.trailer.assign(100, 0);
                   },
                   {HeaderTest::Tracks}},
        HeaderCase{"media type", [](Disk& d) { d.mediaType = 0x07; }, {HeaderTest::MediaType}},
        HeaderCase{"write-protect byte",
                   [](Disk& d) { d.writeProtect = 0x01; },
                   {HeaderTest::WriteProtect}},
        HeaderCase{"media type and write-protect byte",
                   [](Disk& d) {
                       d.mediaType = 0xE5;
                       d.writeProtect = 0xE5;
                   },
                   {HeaderTest::MediaType, HeaderTest::WriteProtect}},
        HeaderCase{"size and first track",
                   [](Disk& d) {
                       d.diskSize = kHuge;
                       d.trackOffsets[72] = kHuge;
                   },
                   {HeaderTest::DiskSize, HeaderTest::FirstTrack}}),
    NamedByWhat());

} // namespace
