/*
 * Checks the round trip between the settings in memory and config.json. A test writes text, loads
 * it through ConfigFile into a SettingsDocument, builds a SettingsStore on that, changes values,
 * saves, and compares the bytes on disk with golden text or with what the writer gives for the
 * document in memory. Files that lose something on loading are followed further, to the copy kept
 * beside them and the notice for the user. Those tests hold one ConfigFile from load to save,
 * while many others build a fresh one for each step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/file_replace.hpp"
#include "settings/settings_file.hpp"
#include "tests/support/golden_config.hpp"
#include "tests/support/temp_folder.hpp"
#include "text/plain_text.hpp"

namespace ffb {
namespace {

namespace fs = std::filesystem;

using testing::default_config_file;

// Sets one slider of the values in force.
void set(SettingsStore& settings, const SliderKey& key, int value) {
    // key.member is a pointer to member, and the dot binds tighter than .*, so this assigns the
    // slider the key names. The change lands in the values in force, which are a profile's while
    // its vehicle is driven and the general ones otherwise.
    settings.change([&key, value](SettingValues& values) { values.*key.member = value; });
}

class SettingsFile : public ::testing::Test {
  protected:
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before a test loads them. Binary mode keeps line ends as given on platforms that would
    // translate them.
    void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string read() const { return testing::read_file(path_); }
    // What the folder holds besides the file itself: no temporary file may be left behind.
    std::vector<std::string> others_in_folder() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_.path())) {
            if (entry.path() != path_)
                names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // The ConfigFile lives for this one call. A test about the kept copy cannot use this helper,
    // because it needs the same object for the load and the save that follows.
    SettingsDocument load(const std::string& text) {
        write(text);
        return ConfigFile(path_).load();
    }
    // The file loaded as the program loads it, then saved once: nothing is kept beside it.
    void expect_saved_keeping_nothing() {
        // An empty kept_as means no copy was made. The folder is checked as well, so a copy or a
        // temporary file that went unreported would still show.
        ConfigFile file(path_);
        SettingsStore settings(file.load());
        const SettingsSaved saved = file.save(settings);
        EXPECT_TRUE(saved.written);
        EXPECT_EQ(saved.kept_as, "");
        EXPECT_TRUE(others_in_folder().empty());
    }
    // The expected text comes from the writer itself, so comparing with it shows that disk and
    // memory agree, not that the format is right. The format is pinned by the tests that spell out
    // the lines.
    std::string file_of(const SettingsStore& settings) const {
        return config_file_text(config_snapshot(settings.document()), TEXT_LINE_END);
    }

    // The name holds non-ASCII letters, as a player's folder may.
    testing::TempFolder folder_{u8"ffb_settings_\u00e7\u00e3o_"};
    // Built from folder_, so it has to be declared after it.
    fs::path path_ = folder_ / "config.json";
};

TEST_F(SettingsFile, TheDefaultFileHasTheExactBytesWithEitherLineEnd) {
    const SettingsStore settings;
    // Both line ends are passed by hand here, so each form is checked on every platform; the save
    // below uses the platform's own.
    EXPECT_EQ(config_file_text(config_snapshot(settings.document()), "\n"),
              default_config_file("\n"));
    EXPECT_EQ(config_file_text(config_snapshot(settings.document()), "\r\n"),
              default_config_file("\r\n"));
    ConfigFile(path_).save(settings);
    EXPECT_EQ(read(), default_config_file(TEXT_LINE_END));
    EXPECT_TRUE(others_in_folder().empty());
}

TEST_F(SettingsFile, AChosenWheelIsWrittenAfterTheEighteenAndReadBack) {
    SettingsStore settings;
    settings.choose_wheel(WheelIdentity{"Volante \xc3\xa9", "030000006d0400004ec2000000000000"});
    ConfigFile(path_).save(settings);
    std::string expected = default_config_file(TEXT_LINE_END);
    // The default text ends with a line end and the closing brace, so this position is just behind
    // the last member. With "\n" that is two characters before the end: the comma lands on the
    // last member's line, and the old line end and brace close the longer file.
    expected.insert(expected.size() - 1 - TEXT_LINE_END.size(),
                    std::string(",") + std::string(TEXT_LINE_END) + "  \"wheel\": {" +
                        std::string(TEXT_LINE_END) + "    \"name\": \"Volante \\u00e9\"," +
                        std::string(TEXT_LINE_END) +
                        "    \"guid\": \"030000006d0400004ec2000000000000\"" +
                        std::string(TEXT_LINE_END) + "  }");
    EXPECT_EQ(read(), expected);

    SettingsStore reloaded(ConfigFile(path_).load());
    EXPECT_EQ(reloaded.in_force()->wheel, settings.in_force()->wheel);
    // Going back to the first wheel gives the player's file back byte for byte.
    reloaded.choose_wheel(std::nullopt);
    ConfigFile(path_).save(reloaded);
    EXPECT_EQ(read(), default_config_file(TEXT_LINE_END));
}

TEST_F(SettingsFile, AHandEditedOrBrokenWheelChoiceIsIgnored) {
    // The choice counts only as an object with a non-empty text name and a well-formed GUID. The
    // cases miss that one by one: a bare string, null, no GUID, a bad GUID, an empty name, a
    // number as name, and a good object wrapped in a list.
    for (const char* wheel :
         {R"("G29")", "null", R"({"name": "G29"})", R"({"name": "G29", "guid": "xyz"})",
          R"({"name": "", "guid": "030000006d0400004ec2000000000000"})",
          R"({"name": 5, "guid": "030000006d0400004ec2000000000000"})",
          R"([{"name": "G29", "guid": "030000006d0400004ec2000000000000"}])"}) {
        SCOPED_TRACE(wheel);
        const SettingsDocument document =
            load(std::string(R"({"peso_pct": 40, "wheel": )") + wheel + "}");
        EXPECT_EQ(document.wheel, std::nullopt);
        EXPECT_EQ(document.general.peso_pct, 40);  // the rest of the file still counts
    }
    // The order of the two members does not matter, and an uppercase GUID is brought to lowercase,
    // so it compares equal to the form the program writes.
    const SettingsDocument document =
        load(R"({"wheel": {"guid": "030000006D0400004EC2000000000000", "name": "G29"}})");
    EXPECT_EQ(document.wheel, (WheelIdentity{"G29", "030000006d0400004ec2000000000000"}));
}

TEST_F(SettingsFile, AWheelsOwnSettingsAreWrittenAfterTheEighteenAndReadBack) {
    SettingsStore settings;
    const WheelIdentity g29{"G29 \xc3\xa9", "030000006d0400004ec2000000000000"};
    settings.change_wheel(g29, [](WheelSettings& wheel) {
        wheel.response = {.min_force = 12, .max_force = 80, .curve = 150};
        wheel.ffb_button = 3;
        wheel.tick_rate = 500;
    });
    // A wheel whose values the player set back to the start values is not written.
    settings.change_wheel({"T300", "030000004f04000066b6000000000000"},
                          [](WheelSettings& wheel) { wheel.response.curve = 100; });
    // A kind is written after the rest, and only while one is kept (not for the G29).
    settings.change_wheel({"TS-PC", "030000004f0400006ab6000000000000"},
                          [](WheelSettings& wheel) { wheel.start_from(WHEEL_KINDS[1]); });
    ConfigFile(path_).save(settings);
    // The indent is 2, and the true leaves a comma behind the last of the eighteen because
    // wheel_settings follows.
    std::vector<std::string> lines = testing::config_member_lines({}, 2, true);
    // The TS-PC lines are built from the kinds table, so they follow a change of its numbers. That
    // block stands before the G29's although it was changed later: its GUID, with 4f where the
    // other has 6d, sorts first.
    const WheelResponse& belt = WHEEL_KINDS[1].response;
    for (const std::string& line :
         {std::string("  \"wheel_settings\": {"),
          std::string("    \"030000004f0400006ab6000000000000\": {"),
          std::string("      \"name\": \"TS-PC\","),
          "      \"min_force\": " + std::to_string(belt.min_force) + ",",
          "      \"max_force\": " + std::to_string(belt.max_force) + ",",
          "      \"curve\": " + std::to_string(belt.curve) + ",",
          std::string("      \"ffb_button\": null,"),
          "      \"tick_rate\": " + std::to_string(WHEEL_KINDS[1].tick_rate) + ",",
          "      \"kind\": \"" + std::string(WHEEL_KINDS[1].key) + "\"", std::string("    },")}) {
        lines.push_back(line);
    }
    // This block has no kind line, so tick_rate is its last member and carries no comma. The unset
    // button of the wheel above is written as null, while a set one is a plain number.
    for (const char* line :
         {"    \"030000006d0400004ec2000000000000\": {", "      \"name\": \"G29 \\u00e9\",",
          "      \"min_force\": 12,", "      \"max_force\": 80,", "      \"curve\": 150,",
          "      \"ffb_button\": 3,", "      \"tick_rate\": 500", "    }", "  }", "}"}) {
        lines.push_back(line);
    }
    lines.insert(lines.begin(), "{");
    EXPECT_EQ(read(), testing::file_text(lines, TEXT_LINE_END));

    SettingsStore reloaded(ConfigFile(path_).load());
    // The map is compared whole, so a wheel left out of the file for being at its start values
    // must be missing from the map in memory too.
    EXPECT_EQ(reloaded.document().wheel_settings, settings.document().wheel_settings);
    EXPECT_EQ(reloaded.wheel_settings(g29.guid).response.min_force, 12);
    // A second wheel starts with the start values.
    EXPECT_EQ(reloaded.wheel_settings("030000004f04000066b6000000000000"), WheelSettings{});
    // Back at the start values, the player's file is as it was byte for byte.
    reloaded.change_wheel(g29, [](WheelSettings& wheel) { wheel = {}; });
    // Both wheels have to go back to the start values before the member disappears; one entry left
    // would keep wheel_settings in the file.
    reloaded.change_wheel({"TS-PC", "030000004f0400006ab6000000000000"},
                          [](WheelSettings& wheel) { wheel = {}; });
    ConfigFile(path_).save(reloaded);
    EXPECT_EQ(read(), default_config_file(TEXT_LINE_END));
}

// The fields treat a bad value differently. The two forces and the curve are clamped when an
// integer is out of range, while ffb_button and tick_rate fall back to the start value. A kind has
// to match a known key exactly, so "Correia" does not count as "correia".
TEST_F(SettingsFile, HandEditedWheelSettingsClampWhatIsOutOfRangeAndTakeTheStartOfWhatIsBad) {
    const std::string guid = "030000006d0400004ec2000000000000";
    struct Case {
        const char* entry;
        // Fields left out of the initialisers below hold the start values, so a case names just
        // what its entry really changes.
        WheelSettings expected;
    };
    // In the first case 31 becomes 30, 9 becomes 10, 201 becomes 200, and button -1 is dropped.
    // The second uses numbers beyond 32 bits: cut down to an int before clamping,
    // 18446744073709551615 would turn into -1 and end at 10 instead of the top of the range. The
    // third shows that text, fractions and booleans are no integers here, not even 50.0, unlike
    // the sliders of the general settings.
    const std::vector<Case> cases{
        {R"({"min_force": 31, "max_force": 9, "curve": 201, "ffb_button": -1})",
         {.response = {.min_force = 30, .max_force = 10, .curve = 200}}},
        {R"({"min_force": -4, "max_force": 18446744073709551615, "curve": -9000000000})",
         {.response = {.min_force = 0, .curve = 50}}},
        {R"({"min_force": "12", "max_force": 50.0, "curve": true, "ffb_button": "3"})", {}},
        {R"({"min_force": 12, "max_force": 50, "curve": 100, "ffb_button": 256})",
         {.response = {.min_force = 12, .max_force = 50}}},
        {R"({"name": 7, "min_force": 0, "max_force": 10, "curve": 200, "ffb_button": 0})",
         {.response = {.max_force = 10, .curve = 200}, .ffb_button = 0}},
        {R"({"name": "G29", "min_force": 30, "max_force": null})",
         {.name = "G29", .response = {.min_force = 30}}},
        {R"({"tick_rate": 300})", {}},
        {R"({"tick_rate": "250"})", {}},
        {R"({"tick_rate": 250.0})", {}},
        {R"({"tick_rate": 1000})", {}},
        {R"({"tick_rate": 250})", {.response = {}, .tick_rate = 250}},
        {R"({"kind": "correia"})", {.response = {}, .kind = find_wheel_kind("correia")}},
        {R"({"kind": "belt"})", {}},
        {R"({"kind": "Correia"})", {}},
        {R"({"kind": null})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const SettingsDocument document =
            load(R"({"peso_pct": 40, "wheel_settings": {")" + guid + R"(": )" + c.entry + "}}");
        // An entry that comes out at the start values is not kept at all: {"tick_rate": 300} has
        // to give an empty map, not a map with a default entry.
        const WheelSettingsMap expected =
            c.expected.at_start() ? WheelSettingsMap{} : WheelSettingsMap{{guid, c.expected}};
        EXPECT_EQ(document.wheel_settings, expected);
        EXPECT_EQ(document.general.peso_pct, 40);
    }
    // A member that is not an object is ignored whole, as is an entry under a key that is not a
    // GUID or with a value that is not an object; a hand-typed uppercase GUID still counts.
    for (const char* member :
         {"[1]", "12", "null", R"({"G29": {"min_force": 12}})", R"({"0300": {"min_force": 12}})",
          R"({"030000006d0400004ec2000000000000": [12]})"}) {
        SCOPED_TRACE(member);
        const SettingsDocument document =
            load(std::string(R"({"peso_pct": 40, "wheel_settings": )") + member + "}");
        EXPECT_TRUE(document.wheel_settings.empty());
        EXPECT_EQ(document.general.peso_pct, 40);
    }
    const SettingsDocument document =
        load(R"({"wheel_settings": {"030000006D0400004EC2000000000000": {"min_force": 12}}})");
    // The lookup uses the lowercase GUID although the file spells it in uppercase, and at() throws
    // if the entry is missing instead of adding one.
    EXPECT_EQ(document.wheel_settings.at(guid).response.min_force, 12);
}

TEST_F(SettingsFile, ASaveSaysWhetherTheFileWasWritten) {
    const SettingsStore settings;
    EXPECT_TRUE(ConfigFile(path_).save(settings).written);
    // A folder that is gone: nothing written, and the caller is told so.
    EXPECT_FALSE(ConfigFile(folder_ / "gone" / "config.json").save(settings).written);
    // A save does not make missing parent folders.
    EXPECT_FALSE(fs::exists(folder_ / "gone"));
}

TEST_F(SettingsFile, NoFileLeavesTheDefaultsAndCreatesNone) {
    EXPECT_EQ(ConfigFile(path_).load(), SettingsDocument{});
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(SettingsFile, AFileWithOnlyPesoSetsItAndItsCoefficients) {
    const SettingsStore settings(load(R"({"peso_pct": 40})"));
    const Settings& in_force = *settings.in_force();
    EXPECT_EQ(in_force.peso_pct, 40);
    // K and MIN_FORCE are derived from the percentage, so they are compared with the conversion
    // itself. Were they not worked out again on loading, the slider would read 40 while the force
    // still followed the start value.
    EXPECT_DOUBLE_EQ(in_force.K, peso_from_pct(40).K);
    EXPECT_DOUBLE_EQ(in_force.MIN_FORCE, peso_from_pct(40).MIN_FORCE);
    EXPECT_EQ(in_force.retorno_pct, 86);
    EXPECT_EQ(in_force.ev_engate, 25);
    ConfigFile(path_).save(settings);
    // One member was read but the full set goes out, with no profiles, wheel or wheel_settings
    // member, since none of those holds anything.
    EXPECT_EQ(Json::parse(read()).size(), 18u);
}

TEST_F(SettingsFile, PercentagesAreConvertedClampedAndWrittenBackAsIntegers) {
    // Three rules meet here. Numbers are cut to integers and then held to 0 to 100: 150 gives 100,
    // -5 gives 0, 57.9 gives 57. Text counts if it is a whole number, so "33" is taken and "50.5"
    // is not. A boolean counts as a number, so true gives 1, while null, lists and objects are
    // refused.
    const SettingsStore settings(load(R"({"peso_pct": 150, "retorno_pct": -5, "ev_ligar": 57.9,
        "ev_desligar": "33", "ev_marcha": true, "ev_engate": "50.5", "ev_desengate": null,
        "ev_frenagem": [1], "ev_freio_motor": {"v": 1}})"));
    const Settings& in_force = *settings.in_force();
    EXPECT_EQ(in_force.peso_pct, 100);
    EXPECT_EQ(in_force.retorno_pct, 0);
    EXPECT_DOUBLE_EQ(in_force.K_VEL, retorno_from_pct(0));
    EXPECT_EQ(in_force.ev_ligar, 57);
    EXPECT_EQ(in_force.ev_desligar, 33);
    EXPECT_EQ(in_force.ev_marcha, 1);
    // Values the conversion refuses keep what the key held.
    EXPECT_EQ(in_force.ev_engate, 25);
    EXPECT_EQ(in_force.ev_desengate, 25);
    EXPECT_EQ(in_force.ev_frenagem, 5);
    EXPECT_EQ(in_force.ev_freio_motor, 5);

    ConfigFile(path_).save(settings);
    const Json saved = Json::parse(read());
    // Several of these stood in the file as text, a fraction or a boolean, so this shows that the
    // converted value is saved and not the original one.
    for (const SliderKey& key : SLIDER_KEYS) {
        SCOPED_TRACE(key.name);
        EXPECT_TRUE(saved.at(key.name).is_number_integer());
    }
    EXPECT_EQ(saved["ev_ligar"], 57);
}

TEST_F(SettingsFile, EnabledInTheFileIsIgnoredAndNeverWritten) {
    // use_speed stands beside it to show that the ignored member does not make the loader drop the
    // rest of the file.
    const SettingsStore settings(load(R"({"enabled": false, "use_speed": false})"));
    EXPECT_FALSE(settings.in_force()->use_speed.on());
    ConfigFile(path_).save(settings);
    EXPECT_FALSE(Json::parse(read()).contains("enabled"));
}

TEST_F(SettingsFile, AFaultyFileLeavesEveryDefault) {
    // Each text has one fault: a byte order mark, a trailing comma, text after the end, a comment,
    // a byte that is not UTF-8, a root that is not an object, nothing at all, or NaN. Nothing is
    // salvaged, so the 40 that several of them hold must not show up.
    for (const std::string& text :
         {std::string("\xEF\xBB\xBF{\"peso_pct\": 40}"), std::string("{\"peso_pct\": 40,}"),
          std::string("{\"peso_pct\": 40} x"), std::string("{/*c*/\"peso_pct\": 40}"),
          std::string("{\"peso_pct\": 40, \"use_speed\": \"\xff\"}"), std::string("[40]"),
          std::string("40"), std::string(""), std::string("{\"peso_pct\": NaN}")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(load(text), SettingsDocument{});
        // Loading leaves the bytes alone, so the player can still mend the file by hand.
        EXPECT_EQ(read(), text);
    }
}

// A folder in the file's place aborted the start; a file of any size was read whole.
TEST_F(SettingsFile, AFolderOrAnOversizedFileInItsPlaceLeavesEveryDefault) {
    fs::create_directory(path_);
    EXPECT_EQ(ConfigFile(path_).load().general.peso_pct, 15);
    fs::remove(path_);

    std::string text = R"({"peso_pct": 40})";
    // JSON allows spaces after the value, so the padded text differs from the short one in size
    // alone. Exactly MAX_SETTINGS_SIZE bytes still load and give 40; one more byte leaves the
    // start value 15.
    text.resize(MAX_SETTINGS_SIZE, ' ');
    EXPECT_EQ(load(text + " ").general.peso_pct, 15);
    EXPECT_EQ(load(text).general.peso_pct, 40);
}

// The save once wrote through whatever stood at a fixed temporary name.
// A file that cannot be read starts the program on the start values, but the first change
// wrote over it: three hundred profiles gone without a word.
TEST_F(SettingsFile, AnUnreadableFileIsKeptBesideItBeforeTheFirstSaveAndNeverOverwritten) {
    const std::string good = R"({"peso_pct": 40})";
    // Three separate reasons to refuse a file: its syntax, its size, and a number no double can
    // hold. The oversized one is good JSON otherwise, so its size is what decides.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"trailing comma", R"({"peso_pct": 40, "profiles": {"Fendt": {}},})"},
        {"oversize", good + std::string(MAX_SETTINGS_SIZE, ' ')},
        {"number out of range", R"({"peso_pct": 1e400})"},
    };
    const fs::path kept = folder_ / "config.json.ilegivel";
    const fs::path kept2 = folder_ / "config.json.ilegivel.2";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);
        // This object remembers from the load that the file could not be taken, and its first save
        // acts on that. A fresh one for the save would not have seen the load.
        ConfigFile file(path_);
        SettingsStore settings(file.load());
        EXPECT_EQ(settings.document(), SettingsDocument{});
        // Nothing moves before a save would write over the file.
        EXPECT_EQ(read(), c.text);
        EXPECT_FALSE(fs::exists(kept));

        set(settings, SLIDER_KEYS[0], 55);
        const SettingsSaved first = file.save(settings);
        EXPECT_TRUE(first.written);
        EXPECT_EQ(first.kept_as, "config.json.ilegivel");
        EXPECT_EQ(testing::read_file(kept), c.text);
        EXPECT_EQ(read(), file_of(settings));
        const std::string told = "config.json ilegivel: guardado como config.json.ilegivel";
        EXPECT_EQ(file.notice(), told);
        // Kept once: later saves only write, and the notice stays until dismissed.
        set(settings, SLIDER_KEYS[0], 56);
        // The file now holds what the first save wrote, so there is nothing left to rescue. A
        // second copy here would store the program's own output as if it were the player's.
        const SettingsSaved second = file.save(settings);
        EXPECT_TRUE(second.written);
        EXPECT_EQ(second.kept_as, "");
        EXPECT_EQ(testing::read_file(kept), c.text);
        EXPECT_EQ(file.notice(), told);
        file.dismiss_notice();
        EXPECT_EQ(file.notice(), "");
        // A later save must not bring back a notice the user has dismissed.
        file.save(settings);
        EXPECT_EQ(file.notice(), "");

        // Broken again on the next start: the earlier copy stays, the next number is taken.
        write(c.text + " ");
        // A new object stands for a new start of the program. The extra space leaves the text just
        // as unreadable but makes it differ by one byte from the first copy, so the two checks
        // below can tell which file holds which.
        ConfigFile again(path_);
        SettingsStore next(again.load());
        EXPECT_EQ(again.save(next).kept_as, "config.json.ilegivel.2");
        EXPECT_EQ(again.notice(), "config.json ilegivel: guardado como config.json.ilegivel.2");
        EXPECT_EQ(testing::read_file(kept), c.text);
        EXPECT_EQ(testing::read_file(kept2), c.text + " ");
        // The next case expects the plain name to be free before its first save, so both copies
        // have to go.
        fs::remove(kept);
        fs::remove(kept2);
    }

    // A missing file or one that reads changes nothing of the kind.
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(), std::optional(good)}) {
        // The empty optional is the case of no file, so what the loop before left behind has to be
        // removed first.
        fs::remove(path_);
        if (text)
            write(*text);
        expect_saved_keeping_nothing();
    }
}

// A file that reads but whose settings cannot be carried whole lost those members at the first
// change without a copy or a word: it is kept as an unreadable one is. What the loading rules
// change by design keeps nothing.
TEST_F(SettingsFile, AFileThatLosesAMemberOnLoadingIsKeptBeforeTheFirstSave) {
    const std::string guid = "030000006d0400004ec2000000000000";
    const std::string wheel = R"("wheel_settings": {")" + guid + R"(": {"min_force": 12}})";
    // Ends in a comma and a space so that a member can follow directly. Its peso_pct is what shows
    // that the rest of the file was still taken.
    const std::string head = R"({"peso_pct": 40, "ev_marcha": 9, )";
    // Each member holds something the loaded document cannot give back: a wrong shape, an unknown
    // name such as "nota", or two keys that become one once spaces are trimmed or the GUID is
    // lowercased. A value changed inside wheel_settings counts as a loss too, so a min_force of
    // 35, clamped to 30, is enough. So does trimming a lone profile name.
    const char* const losing[] = {
        R"("profiles": [{"Fendt": {}}])",
        R"("profiles": {"Fendt": 5})",
        R"("profiles": {"Fendt": {"peso_pct": 30}, " Fendt": {"peso_pct": 60}})",
        R"("profiles": {" Fendt ": {}})",
        R"("profiles": {"Fendt": {"use_speed": 0}})",
        R"("profiles": {"Fendt": {"peso_pct": 30, "nota": "meu"}})",
        R"("wheel_settings": "G29")",
        R"("wheel_settings": {"G29": {"min_force": 12}})",
        R"("wheel_settings": {"030000006d0400004ec2000000000000": {"min_force": 12},
            "030000006D0400004EC2000000000000": {"min_force": 20}})",
        R"("wheel_settings": {"030000006d0400004ec2000000000000": {"min_force": 35}})",
        R"("wheel_settings": {"030000006d0400004ec2000000000000": {"ffb_button": 256}})",
        R"("wheel_settings": {"030000006d0400004ec2000000000000": {"kind": "gear"}})",
        R"("wheel": {"name": "G29", "guid": "nao"})",
        R"("nota": "guardar")",
    };
    const fs::path kept = folder_ / "config.json.ilegivel";
    for (const char* member : losing) {
        SCOPED_TRACE(member);
        const std::string text = head + member + "}";
        write(text);
        ConfigFile file(path_);
        SettingsStore settings(file.load());
        // What could be taken is in force all the same.
        EXPECT_EQ(settings.document().general.peso_pct, 40);
        EXPECT_EQ(read(), text);
        set(settings, SLIDER_KEYS[0], 55);
        // The copy takes the text as it stood, and the save then writes what was carried plus the
        // change. The lost member lives on in the copy alone.
        const SettingsSaved first = file.save(settings);
        EXPECT_TRUE(first.written);
        EXPECT_EQ(first.kept_as, "config.json.ilegivel");
        EXPECT_EQ(testing::read_file(kept), text);
        EXPECT_EQ(read(), file_of(settings));
        EXPECT_EQ(file.save(settings).kept_as, "");  // once
        fs::remove(kept);
    }

    // These load changed or not at all, yet count as no loss: sliders converted, clamped or left
    // at their defaults, the ignored "enabled", and empty or null members. A use_speed of 0 passes
    // here because the general settings keep it as written; inside a profile it is among the
    // losses above.
    const char* const carried[] = {
        R"("ev_frenagem": 150, "retorno_pct": "33", "ev_ligar": 57.9, "ev_engate": null)",
        R"("enabled": false, "use_speed": 0, "use_rpm_vib": [1, {"a": null}])",
        R"("profiles": {"Fendt": {"peso_pct": 57.9, "retorno_pct": "x", "use_speed": false}})",
        R"("profiles": {"Fendt": {}, "Claas": {"ev_marcha": 150}}, "wheel": null)",
        R"("profiles": {}, "wheel_settings": {})",
        R"("wheel": {"name": "G29", "guid": "030000006d0400004ec2000000000000"}, )",
    };
    for (const std::string members : carried) {
        SCOPED_TRACE(members);
        std::string text = head + members;
        // The last entry ends in a comma, which asks for the wheel_settings member to be added
        // behind it. The others are just closed.
        text += text.ends_with(", ") ? wheel + "}" : "}";
        write(text);
        expect_saved_keeping_nothing();
    }
}

// Better no save than a save over the only copy of the player's settings.
TEST_F(SettingsFile, AnUnreadableFileThatCannotBeKeptIsNotWrittenOver) {
    write("{,}");
    ConfigFile file(path_);
    SettingsStore settings(file.load());
    // Every name taken: a folder at the first, files at the others.
    fs::create_directory(folder_ / "config.json.ilegivel");
    // Together with the folder at the plain name this takes a thousand names, and the search for a
    // free one has to give up rather than reuse one.
    for (int number = 2; number <= 1000; ++number)
        folder_.write("config.json.ilegivel." + std::to_string(number), "earlier");
    const SettingsSaved saved = file.save(settings);
    EXPECT_FALSE(saved.written);
    EXPECT_EQ(saved.kept_as, "");
    EXPECT_EQ(read(), "{,}");
    // The last name of the run still holds its old text, so no earlier copy was given up to make
    // room.
    EXPECT_EQ(testing::read_file(folder_ / "config.json.ilegivel.1000"), "earlier");
}

TEST_F(SettingsFile, WhatIsLeftAtTheOldTemporaryNameNeitherBlocksASaveNorIsTouched) {
    const fs::path stale = folder_ / "config.json.tmp";
    // A folder at this name would stop a save from opening it as a file, and so would a read-only
    // file, which makes both good proof that the save does not go through that name.
    for (const bool as_folder : {true, false}) {
        SCOPED_TRACE(as_folder ? "a folder" : "a read-only file");
        if (as_folder) {
            fs::create_directory(stale);
        } else {
            std::ofstream(stale, std::ios::binary) << "stale";
            fs::permissions(stale, fs::perms::owner_write, fs::perm_options::remove);
        }
        // The two rounds set 30 and 31, so the second cannot pass on the file the first one left.
        SettingsStore settings;
        set(settings, SLIDER_KEYS[0], as_folder ? 30 : 31);
        ConfigFile(path_).save(settings);
        EXPECT_EQ(read(), file_of(settings));
        EXPECT_EQ(others_in_folder(), std::vector<std::string>{"config.json.tmp"});
        EXPECT_EQ(fs::is_directory(stale), as_folder);
        if (!as_folder) {
            // Five bytes is the length of "stale", so the file was neither emptied nor added to.
            EXPECT_EQ(fs::file_size(stale), 5u);
        }
        // Some platforms refuse to remove a read-only file, so the permission comes back first.
        fs::permissions(stale, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(stale);
    }
}

TEST_F(SettingsFile, ASwitchOfAnotherTypeIsKeptUntilItsFirstFlip) {
    // The switch keeps the value as it stood and answers on() by its truth: 0 and an empty list
    // are off, a non-empty text is on.
    SettingsStore settings(load(R"({"use_speed": 0, "use_rpm_vib": "sim", "use_idle_vib": []})"));
    EXPECT_FALSE(settings.in_force()->use_speed.on());
    EXPECT_TRUE(settings.in_force()->use_rpm_vib.on());
    EXPECT_FALSE(settings.in_force()->use_idle_vib.on());

    ConfigFile(path_).save(settings);
    // The trailing comma is part of the search, so the whole value is compared and not just its
    // beginning.
    EXPECT_NE(read().find("\"use_speed\": 0,"), std::string::npos);
    EXPECT_NE(read().find("\"use_rpm_vib\": \"sim\","), std::string::npos);
    EXPECT_NE(read().find("\"use_idle_vib\": [],"), std::string::npos);

    // The flip goes by what the switch means, not by its type: 0 is off, so it becomes a real
    // true, and the original form is gone from then on.
    settings.change([](SettingValues& values) { values.use_speed = values.use_speed.flipped(); });
    ConfigFile(path_).save(settings);
    EXPECT_NE(read().find("\"use_speed\": true,"), std::string::npos);
}

// Found by fuzzing: a switch nested this deep overflowed the stack of the next save.
TEST_F(SettingsFile, NestingBeyondTheBoundLeavesEveryDefault) {
    // Gives a list inside a list, depth times: nested(3) holds [[[]]]. The count is of the
    // brackets alone and leaves out the object around them.
    const auto nested = [](int depth) {
        return R"({"peso_pct": 40, "use_speed": )" + std::string(depth, '[') +
               std::string(depth, ']') + "}";
    };
    // The first depth is one past the bound and pins where it lies. The second is deep enough to
    // exhaust the stack of code that goes down one call per level.
    for (const int depth : {MAX_SETTINGS_DEPTH + 1, 100'000}) {
        const SettingsStore settings(load(nested(depth)));
        // The whole file is dropped and not just the deep member, so peso_pct is 15 and not the 40
        // that stands before it.
        EXPECT_EQ(settings.in_force()->peso_pct, 15);
        EXPECT_EQ(settings.in_force()->use_speed.value(), Json(true));
        ConfigFile(path_).save(settings);
        EXPECT_EQ(Json::parse(read())["use_speed"], Json(true));
    }

    // Right at the bound the file loads, and the switch holds the nested value unchanged.
    const SettingsDocument document = load(nested(MAX_SETTINGS_DEPTH));
    EXPECT_EQ(document.general.peso_pct, 40);
    EXPECT_EQ(document.general.use_speed.value(),
              Json::parse(nested(MAX_SETTINGS_DEPTH))["use_speed"]);
}

TEST_F(SettingsFile, AReadOnlyFileStaysAsItWasWhileTheChangeHoldsInMemory) {
    write(R"({"peso_pct": 40})");
    // On POSIX a rename over a file asks for write permission on the folder, not on the file. A
    // save that swaps in a new file could therefore replace this one unless the file's own
    // permission is heeded.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    SettingsStore settings(ConfigFile(path_).load());
    set(settings, SLIDER_KEYS[0], 70);
    ConfigFile(path_).save(settings);
    EXPECT_EQ(read(), R"({"peso_pct": 40})");
    EXPECT_EQ(settings.in_force()->peso_pct, 70);
    EXPECT_TRUE(others_in_folder().empty());
}

TEST_F(SettingsFile, ASaveIntoAMissingFolderIsSwallowed) {
    const SettingsStore settings;
    // The result is left unread on purpose of the check: what counts is that no exception leaves
    // the save.
    ConfigFile(folder_ / "gone" / "config.json").save(settings);
    EXPECT_FALSE(fs::exists(folder_ / "gone"));
}

TEST_F(SettingsFile, ConcurrentSavesNeverMixTheirOutput) {
    SettingsStore settings;
    ConfigFile file(path_);
    std::vector<std::thread> savers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run; the
        // shared objects are captured by reference and outlive the joins below.
        savers.emplace_back([&, t] {
            // Each thread has its own slider and switch, so the end values do not depend on how
            // the threads interleave. The formula stays within 0 to 100: for thread 0 the last
            // round gives 343 % 101, which is 40. Fifty flips leave a switch where it began.
            for (int i = 0; i < 50; ++i) {
                set(settings, SLIDER_KEYS[t], (i * 7 + t) % 101);
                const SwitchKey& key = EFFECT_SWITCH_KEYS[t];
                settings.change([&key](SettingValues& values) {
                    values.*key.member = (values.*key.member).flipped();
                });
                file.save(settings);
            }
        });
    }
    // A saver still running could replace the file between the read and the comparison, so all
    // four are joined first.
    for (std::thread& saver : savers)
        saver.join();
    // The last save took its snapshot after every change, so the file matches memory.
    EXPECT_EQ(read(), file_of(settings));
}

TEST_F(SettingsFile, WhatIsSavedLoadsBackTheSame) {
    SettingsStore first;
    set(first, SLIDER_KEYS[1], 33);
    set(first, SLIDER_KEYS[10], 99);
    first.change(
        [](SettingValues& values) { values.use_pitch_weight = values.use_pitch_weight.flipped(); });
    ConfigFile(path_).save(first);
    const SettingsStore second(ConfigFile(path_).load());
    EXPECT_EQ(second.document(), first.document());
    // K_VEL is derived from retorno_pct, so it is checked apart from the document: it has to be
    // worked out again from the 33 that was loaded.
    EXPECT_DOUBLE_EQ(second.in_force()->K_VEL, retorno_from_pct(33));
}

// --- the vehicles' profiles in the file -----------------------------------------------------

class ProfileFile : public SettingsFile {
  protected:
    // Drives `vehicle` and saves a profile for it from the values in force.
    static void save_for(SettingsStore& settings, const std::string& vehicle) {
        // The vehicle has to be followed first, since save_profile without a name takes the one
        // being driven.
        settings.follow_vehicle(vehicle);
        // A failed ASSERT returns from this helper and not from the test that called it, so the
        // test goes on with the failure recorded.
        ASSERT_EQ(settings.save_profile(std::nullopt), ProfileRefusal::none);
    }
};

TEST_F(ProfileFile, ProfilesAreWrittenAfterTheEighteenWithTheSameWriter) {
    SettingsStore settings;
    set(settings, SLIDER_KEYS[0], 40);
    save_for(settings, "Fendt 942");
    set(settings, SLIDER_KEYS[0], 80);  // lands in the profile
    ConfigFile(path_).save(settings);
    std::vector<std::string> lines{"{"};
    for (std::string& line : testing::config_member_lines({{"peso_pct", "40"}}, 2, true))
        lines.push_back(std::move(line));
    lines.push_back("  \"profiles\": {");
    lines.push_back("    \"Fendt 942\": {");
    // Indented by 6 as members of the inner object, and without a comma at the end since nothing
    // follows them there. The 80 appears here and the general value stays 40, because the slider
    // moved after the profile was in force.
    for (std::string& line : testing::config_member_lines({{"peso_pct", "80"}}, 6))
        lines.push_back(std::move(line));
    lines.insert(lines.end(), {"    }", "  }", "}"});
    EXPECT_EQ(read(), testing::file_text(lines, TEXT_LINE_END));
}

TEST_F(ProfileFile, NamesWithAnyCharactersGoOutEscapedAndComeBackTheSame) {
    // Between them the names need two, three and four bytes per character in UTF-8, plus the
    // quote, backslash and tab that JSON has to escape.
    const std::vector<std::string> names = {
        "Trator S\xc3\xa3o Jo\xc3\xa3o",                             // ã
        "\xd0\x9a\xd0\xb8\xd1\x80\xd0\xbe\xd0\xb2\xd0\xb5\xd1\x86",  // Кировец
        "\xf0\x9f\x9a\x9c Fendt",                                    // a tractor beyond U+FFFF
        "Aspas \" barra \\ tab\tfim",
        "\xe5\xb1\xb1\xe5\x8f\xa3",  // 山口
    };
    SettingsStore settings;
    int peso = 20;
    // The profiles get 20, 21, 22 and so on, so a mix-up between names would show in the values.
    for (const std::string& name : names) {
        save_for(settings, name);
        set(settings, SLIDER_KEYS[0], peso++);
    }
    settings.follow_vehicle("");
    ConfigFile(path_).save(settings);

    const std::string text = read();
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass
    // the comparison.
    for (const char c : text)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    EXPECT_NE(text.find(R"("Trator S\u00e3o Jo\u00e3o": {)"), std::string::npos);
    // A character beyond U+FFFF takes two escapes. For U+1F69C, taking away 0x10000 leaves 0xF69C;
    // its upper bits give 0xD800 + 0x3D and its lower ten 0xDC00 + 0x29C, which are d83d and de9c.
    EXPECT_NE(text.find(R"("\ud83d\ude9c Fendt": {)"), std::string::npos);
    EXPECT_NE(text.find(R"("Aspas \" barra \\ tab\tfim": {)"), std::string::npos);

    SettingsStore reloaded(ConfigFile(path_).load());
    const SettingsDocument saved = reloaded.document();
    // An ASSERT, because the loop below indexes the profiles by the number of names.
    ASSERT_EQ(saved.profiles.size(), names.size());
    peso = 20;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(saved.profiles[i].name, names[i]);
        EXPECT_EQ(saved.profiles[i].values.peso_pct, peso++);
    }
    EXPECT_EQ(saved, settings.document());
    // And the names are found again when the vehicle comes back.
    reloaded.follow_vehicle(names[2]);
    EXPECT_EQ(reloaded.in_force()->profile, names[2]);
    // The third name got 20 + 2.
    EXPECT_EQ(reloaded.in_force()->peso_pct, 22);
}

TEST_F(ProfileFile, AFileOfTheEighteenLoadsAndIsWrittenBackByteForByte) {
    // use_engine_off is a number instead of a boolean on purpose: a byte-for-byte match needs it
    // written back as 0 and not as false.
    const std::string old = testing::config_file({{"use_speed", "false"},
                                                  {"use_engine_off", "0"},
                                                  {"peso_pct", "42"},
                                                  {"retorno_pct", "70"},
                                                  {"ev_desligar", "11"},
                                                  {"ev_desaceleracao", "99"}},
                                                 TEXT_LINE_END);
    SettingsStore settings(load(old));
    EXPECT_EQ(settings.in_force()->peso_pct, 42);
    ConfigFile(path_).save(settings);
    EXPECT_EQ(read(), old);

    // A profile made and deleted again leaves the player's file as it was.
    save_for(settings, "Fendt 942");
    set(settings, SLIDER_KEYS[0], 90);
    ConfigFile(path_).save(settings);
    // The 18 stand first, unchanged, for an older copy of the program.
    EXPECT_EQ(read().substr(0, old.size() - 1 - TEXT_LINE_END.size()),
              old.substr(0, old.size() - 1 - TEXT_LINE_END.size()));
    ASSERT_EQ(settings.delete_profile("Fendt 942"), ProfileRefusal::none);
    ConfigFile(path_).save(settings);
    EXPECT_EQ(read(), old);
    // The 90 went to the profile and left with it, so the general 42 is in force again.
    EXPECT_EQ(settings.in_force()->peso_pct, 42);
}

TEST_F(ProfileFile, ABrokenProfilesMemberIsIgnoredWithoutTouchingTheEighteen) {
    for (const char* member : {"5", "null", "true", R"("Fendt 942")", R"([{"peso_pct": 80}])"}) {
        SCOPED_TRACE(member);
        const SettingsStore settings(load(
            std::string(R"({"peso_pct": 40, "use_speed": false, "profiles": )") + member + "}"));
        EXPECT_EQ(settings.in_force()->peso_pct, 40);
        EXPECT_FALSE(settings.in_force()->use_speed.on());
        EXPECT_TRUE(settings.document().profiles.empty());
        ConfigFile(path_).save(settings);
        // With no profiles there is no member at all, not an empty object, which is what keeps
        // such a file equal to one of the eighteen alone.
        EXPECT_FALSE(Json::parse(read()).contains("profiles"));
    }
}

TEST(ProfileValues, AnEmptyProfileHoldsTheStartValuesOfTheRegistry) {
    // An empty object and a value that is no object end the same way, so a caller that needs to
    // tell them apart has to look before converting.
    EXPECT_EQ(profile_values_from_json(Json::object()), SettingValues{});
    EXPECT_EQ(profile_values_from_json(Json(5)), SettingValues{});
}

TEST_F(ProfileFile, AHandEditedProfileKeepsEachBadValuesDefault) {
    // Of the six entries one is left. The empty and the blank name are dropped, as are the two
    // that are not objects. "Trator " is trimmed and comes first in the file, so it wins over
    // "Trator"; taken in sorted order, the entry with 3 would have won.
    write(R"({"peso_pct": 40, "profiles": {
        "": {"peso_pct": 1}, "   ": {"peso_pct": 2}, "Sem valores": 5, "Lista": [1],
        "Trator ": {"peso_pct": "77", "retorno_pct": 57.9, "ev_ligar": 150, "ev_marcha": "x",
                    "ev_engate": null, "use_speed": 0, "use_rpm_vib": false, "enabled": false,
                    "outro": 1},
        "Trator": {"peso_pct": 3}}})");
    const SettingsDocument document = ConfigFile(path_).load();
    EXPECT_EQ(document.general.peso_pct, 40);
    ASSERT_EQ(document.profiles.size(), 1u);
    // The name without its trailing space; the later entry of the same name is dropped.
    EXPECT_EQ(document.profiles[0].name, "Trator");
    // "77" is taken as a number, 57.9 is cut to 57 and 150 is held to 100. A switch in a profile
    // has to be a real boolean, so use_speed at 0 is refused although the general settings would
    // accept it.
    SettingValues expected;
    expected.peso_pct = 77;
    expected.retorno_pct = 57;
    expected.ev_ligar = 100;
    expected.use_rpm_vib = false;
    // ev_marcha, ev_engate and use_speed: their defaults
    EXPECT_EQ(document.profiles[0].values, expected);
}

TEST_F(ProfileFile, AtMostFiveHundredProfilesAndNamesOfAtMostTwoHundredCharacters) {
    // The largest file there can be: every name 200 characters beyond U+FFFF, each written as
    // a surrogate pair.
    std::string tractors;
    // 198 of these and two letters make 200 characters. That is 794 bytes in UTF-8, but 2378 in
    // the file, where each tractor takes twelve.
    for (int i = 0; i < 198; ++i)
        tractors += "\xf0\x9f\x9a\x9c";
    Json profiles = Json::object();
    for (int i = 0; i < 501; ++i) {
        std::string name = tractors;
        // The two letters make the names unique, for example "Bb" for 27. The last, 500, gives
        // "Tg", so both stay within the alphabet.
        name += static_cast<char>('A' + i / 26);
        name += static_cast<char>('a' + i % 26);
        ASSERT_EQ(character_count(name), 200u);
        profiles[name] = Json::object({{"peso_pct", i % 101}});
    }
    Json document = Json::object();
    document["peso_pct"] = 40;
    document["profiles"] = profiles;
    const SettingsStore settings(load(document.dump()));
    EXPECT_EQ(settings.document().profiles.size(), MAX_PROFILES);  // the first 500

    ConfigFile(path_).save(settings);
    // The names alone come to 500 times 2378 bytes, or 1,189,000, which is already past one
    // mebibyte. The limit on a file has to stay well above that, or the program would refuse to
    // load what it had saved itself.
    EXPECT_GT(read().size(), 1024u * 1024u);
    EXPECT_LE(read().size(), MAX_SETTINGS_SIZE / 2);
    SettingsStore reloaded(ConfigFile(path_).load());
    EXPECT_EQ(reloaded.document(), settings.document());

    // A 501st is refused; the 500 can still be saved again.
    reloaded.follow_vehicle("Valtra T254");
    EXPECT_EQ(reloaded.save_profile(std::nullopt), ProfileRefusal::too_many);
    // A refused save leaves the vehicle on the general values and adds nothing.
    EXPECT_EQ(reloaded.in_force()->profile, std::nullopt);
    // Saving for a vehicle that already has a profile adds no entry, so the limit does not stand
    // in its way.
    reloaded.follow_vehicle(reloaded.document().profiles.front().name);
    EXPECT_EQ(reloaded.save_profile(std::nullopt), ProfileRefusal::none);

    // 200 characters are a name; 201 are not, from the telemetry or from the file.
    SettingsStore fresh;
    const std::string two_hundred(200, 'x');
    fresh.follow_vehicle(two_hundred + "x");
    EXPECT_EQ(fresh.save_profile(std::nullopt), ProfileRefusal::name_too_long);
    // Length is measured after trimming: 202 characters come in, 200 remain, and the name is
    // accepted.
    fresh.follow_vehicle(two_hundred + "  ");
    EXPECT_EQ(fresh.save_profile(std::nullopt), ProfileRefusal::none);
    EXPECT_EQ(fresh.in_force()->profile, two_hundred);
    // The 201-character name comes first in the file and is skipped by itself, so the good one
    // behind it still loads.
    const SettingsDocument from_file =
        load(R"({"profiles": {")" + two_hundred + R"(y": {}, ")" + two_hundred + R"(": {}}})");
    ASSERT_EQ(from_file.profiles.size(), 1u);
    EXPECT_EQ(from_file.profiles[0].name, two_hundred);
}

}  // namespace
}  // namespace ffb
