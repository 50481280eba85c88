/*
 * Drives the recorder through its life: start() arms it, an open connection begins the file, each
 * read is stored with its offset from the opening, and the close ends it. Time comes from a fake
 * clock and the files go to a temporary folder, from which they are read back with
 * RecordingReader. One test goes through telemetry_attempt instead, to begin a recording in the
 * middle of a connection. The rest cover the ways a recording is refused or cut short: size,
 * duration, number of files and a disk that fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "telemetry/recording_format.hpp"
#include "telemetry/telemetry_loop.hpp"
#include "telemetry/telemetry_recorder.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_telemetry_endpoint.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

using testing::FakeClock;
using testing::TempFolder;

// Owns its bytes, so it outlives the file text it was parsed from. The defaulted comparison lets a
// test compare a whole list at once.
struct Read {
    std::uint64_t micros;
    std::string bytes;
    bool operator==(const Read&) const = default;
};

class RecorderTest : public ::testing::Test {
  protected:
    // The one recording in the folder, read back.
    std::vector<Read> recorded() {
        const std::optional<std::vector<FolderFile>> files = folder_.list();
        EXPECT_TRUE(files && files->size() == 1);
        // A fatal assertion needs a function returning void, so the failure is noted above and
        // this return keeps front() from being called on an empty list.
        if (!files || files->size() != 1)
            return {};
        const std::string text = testing::read_file(folder_.path_of(files->front().name));
        RecordingReader reader(text);
        std::vector<Read> reads;
        while (const std::optional<RecordedRead> read = reader.next())
            reads.push_back({read->micros, std::string(read->bytes)});
        // next() gives nothing both at the end and at a bad record; broken() tells the two apart.
        EXPECT_FALSE(reader.broken());
        return reads;
    }
    bool journal_has(std::string_view text) {
        for (const JournalEvent& event : monitor_.journal().events()) {
            if (event.text.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    // Stands for a connection on which nothing came before, so the recording has nothing to put
    // ahead of its first read.
    static std::string nothing_in_force() { return ""; }

    TempFolder temp_;
    // Built from the path of temp_, and used by the recorder below, so the order of these members
    // matters.
    RecordingFolder folder_{temp_ / "gravacoes"};
    FakeClock clock_;
    Monitor monitor_{clock_};
    TelemetryRecorder recorder_{folder_, monitor_};
};

TEST_F(RecorderTest, AskedForWithoutAGameItRecordsTheNextConnectionReadByRead) {
    EXPECT_EQ(recorder_.start(), "");
    EXPECT_TRUE(recorder_.waiting());
    EXPECT_NE(recorder_.start(), "") << "one recording at a time";

    const double opened = clock_.time;
    recorder_.connection_opened(opened);
    EXPECT_FALSE(recorder_.waiting());
    EXPECT_TRUE(recorder_.writing());
    // Enough to be written out to the file while the connection lasts.
    const std::string large(TelemetryRecorder::FLUSH_BYTES, 'x');
    // Times are passed as absolute seconds and stored as microseconds since the opening: 0.25 s
    // later becomes 250'000.
    recorder_.read(opened + 0.25, "HEADER\xC2\xA7Speed", nothing_in_force);
    recorder_.read(opened + 0.5, large, nothing_in_force);
    recorder_.read(opened + 0.508,
                   "BODY\xC2\xA7"
                   "3",
                   nothing_in_force);
    recorder_.connection_closed();
    // Comes after the close, so it must be missing from the list below.
    recorder_.read(opened + 1, "after the end", nothing_in_force);

    EXPECT_FALSE(recorder_.active());
    EXPECT_EQ(recorded(), (std::vector<Read>{{250'000, "HEADER\xC2\xA7Speed"},
                                             {500'000, large},
                                             {508'000,
                                              "BODY\xC2\xA7"
                                              "3"}}));
    EXPECT_TRUE(journal_has("Gravacao iniciada: "));
    EXPECT_TRUE(journal_has("Gravacao terminada (fim da conexao)"));
}

// Asked for in the middle of a drive, through the worker itself: what the game sent before
// (the header, half a body) is recorded first, so the file alone brings the values back.
TEST_F(RecorderTest, BegunMidConnectionTheRecordingPlaysOnItsOwn) {
    State state;
    SettingsStore settings;
    testing::FakeTelemetryEndpoint endpoint;
    endpoint.reads = {"HEADER\xC2\xA7Speed\xC2\xA7Gear",
                      "BODY\xC2\xA7"
                      "3\xC2\xA7"
                      "1BODY\xC2\xA7"
                      "4",
                      "\xC2\xA7"
                      "2BODY\xC2\xA7"};
    int reads = 0;
    endpoint.before_read = [&] {
        // By now two reads have gone by: the header, one whole body and the start of another,
        // "BODY§4". The third read brings the rest, "§2", and the marker that completes it.
        if (++reads == 3) {
            EXPECT_EQ(recorder_.start(), "");
        }
    };
    telemetry_attempt({state, settings, monitor_, nullptr, &recorder_}, endpoint, clock_);

    const std::vector<Read> reads_recorded = recorded();
    // What was already in force and the read that began the recording go into one record, at one
    // offset.
    ASSERT_EQ(reads_recorded.size(), 1u);
    State played;
    // A fresh State and connection, so the values can come from nowhere but the file.
    TelemetryConnection connection({played, settings, monitor_}, "", clock_.time);
    connection.receive(reads_recorded[0].bytes, clock_.time);
    EXPECT_EQ(played.speed.load(), 4.0);
    EXPECT_EQ(played.gear.load(), 2);
}

TEST_F(RecorderTest, ARecordingEndsAtItsLimitsWithoutTheReadThatPassesThem) {
    const struct {
        // Seconds after the connection opened; each large read of a case gets the same time.
        double at;
        std::size_t read_size;
        int reads;
        const char* why;
    } cases[] = {
        {RECORDING_MAX_SECONDS + 0.001, 10, 1, "limite de 30 minutos"},
        {1.0, 1024 * 1024, 64, "limite de 64 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Removes the file of the previous case, since recorded() expects exactly one. An empty
        // name gives the path of the folder itself.
        std::filesystem::remove_all(folder_.path_of(""));
        ASSERT_EQ(recorder_.start(), "");
        recorder_.connection_opened(clock_.time);
        const std::string bytes(c.read_size, 'b');
        recorder_.read(clock_.time + 1.0, "first", nothing_in_force);
        for (int i = 0; i < c.reads; ++i)
            recorder_.read(clock_.time + c.at, bytes, nothing_in_force);
        EXPECT_FALSE(recorder_.active());
        EXPECT_TRUE(journal_has(c.why));
        const std::vector<Read> reads = recorded();
        // In the time case the one late read is left out and "first" remains: 1. In the size case
        // 64 reads of 1 MiB would fill the 64 MiB alone, but the first line, "first" and the
        // record heads need room too, so the last is left out: 63 + 1 = 64.
        ASSERT_EQ(reads.size(), static_cast<std::size_t>(c.reads));
        EXPECT_EQ(reads.front().bytes, "first");
        const std::vector<FolderFile> files = *folder_.list();
        EXPECT_LE(files.front().bytes, RECORDING_MAX_BYTES);
        // The recording is over but the connection is not. Closing it makes the next start() wait
        // for a new one.
        recorder_.connection_closed();
    }
}

TEST_F(RecorderTest, The51stRecordingIsRefusedAndNoneIsDeleted) {
    for (int i = 0; i < static_cast<int>(MAX_RECORDINGS); ++i)
        ASSERT_TRUE(folder_.create(clock_.time + i * 60));
    const std::string refusal = recorder_.start();
    EXPECT_NE(refusal.find("Limite de 50 gravacoes"), std::string::npos) << refusal;
    // A refused start() must not leave the recorder armed: the connection and the read that follow
    // create no file.
    recorder_.connection_opened(clock_.time);
    recorder_.read(clock_.time, "x", nothing_in_force);
    EXPECT_EQ(folder_.list()->size(), MAX_RECORDINGS);
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenStopsTheRecordingAndSaysSo) {
    // The folder cannot be made: a file stands in its place.
    temp_.write("gravacoes", "");
    ASSERT_EQ(recorder_.start(), "A pasta de gravacoes nao pode ser lida");
    std::filesystem::remove(temp_ / "gravacoes");

    // A folder that does not exist yet is no obstacle, unlike one that cannot be listed.
    ASSERT_EQ(recorder_.start(), "");
    recorder_.connection_opened(clock_.time);
    recorder_.read(clock_.time, "x", nothing_in_force);
    // The folder goes away under the recording.
    std::filesystem::remove_all(temp_ / "gravacoes");
    // Two flush periods later, so this read forces a write and the loss is noticed; sooner, "y"
    // might just wait in memory.
    recorder_.read(clock_.time + 2 * TelemetryRecorder::FLUSH_SECONDS, "y", nothing_in_force);
    EXPECT_FALSE(recorder_.active());
    EXPECT_TRUE(journal_has("Gravacao interrompida: nao foi possivel escrever"));
    recorder_.read(clock_.time + 3, "z", nothing_in_force);
    recorder_.connection_closed();
    // Neither the failed write nor the later calls may bring the folder back.
    EXPECT_FALSE(std::filesystem::exists(temp_ / "gravacoes"));
}

// A disk with room for `room` more bytes: a write beyond it puts in what fits and fails, as a
// full disk does.
class FullDisk final : public RecordingFolder {
  public:
    using RecordingFolder::RecordingFolder;
    bool append(std::string_view name, std::string_view bytes) const override {
        // With room 4 and a longer text, four bytes reach the file and the result is false,
        // leaving a partial write for the recorder to deal with.
        const std::size_t fits = std::min(room, bytes.size());
        room -= fits;
        return RecordingFolder::append(name, bytes.substr(0, fits)) && fits == bytes.size();
    }
    // Mutable because append() is const in the base class. A test sets it before each recording,
    // and writes use it up.
    mutable std::size_t room = 0;
};

// A "Gravar" on a full disk left a file of 0 bytes, or one without its first line: listed,
// refused when played, counted toward the limit.
TEST_F(RecorderTest, ARecordingWhoseFirstLineCannotBeWrittenIsRemovedAtOnce) {
    FullDisk disk{temp_ / "gravacoes"};
    TelemetryRecorder recorder{disk, monitor_};
    // No room leaves an empty file and 4 bytes leave a piece of the first line; both must be
    // removed.
    for (const std::size_t room : {std::size_t{0}, std::size_t{4}}) {
        SCOPED_TRACE(room);
        disk.room = room;
        // Arming writes nothing, so it succeeds even on a full disk; the failure comes once the
        // connection opens.
        ASSERT_EQ(recorder.start(), "");
        recorder.connection_opened(clock_.time);
        recorder.read(clock_.time + 2, "x", nothing_in_force);
        recorder.connection_closed();
        EXPECT_FALSE(recorder.active());
        // An empty list, not a missing one: the folder is still there and can be read.
        EXPECT_EQ(disk.list(), std::vector<FolderFile>{});
        EXPECT_TRUE(journal_has("Gravacao nao iniciada: o disco nao aceitou o inicio de"));
    }
    // Room for the first line only: the recording begins, and what it holds still plays once
    // the disk fills.
    disk.room = recording_header().size();
    ASSERT_EQ(recorder.start(), "");
    recorder.connection_opened(clock_.time);
    // The first line has used up the room, so the write of this record fails and ends the
    // recording.
    recorder.read(clock_.time + 2, "x", nothing_in_force);
    EXPECT_FALSE(recorder.active());
    EXPECT_TRUE(journal_has("Gravacao interrompida: nao foi possivel escrever"));
    const std::vector<FolderFile> files = *disk.list();
    ASSERT_EQ(files.size(), 1u);
    // A first line without records still counts as a recording, of zero seconds.
    EXPECT_EQ(recording_seconds(testing::read_file(disk.path_of(files[0].name))), 0.0);
}

}  // namespace
}  // namespace ffb
