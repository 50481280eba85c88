#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "host/file_replace.hpp"
#include "settings/settings.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

namespace fs = std::filesystem;

const char* const DEFAULT_FILE_LINES[] = {
    "{",
    "  \"use_speed\": true,",
    "  \"use_rpm_vib\": true,",
    "  \"use_engine_off\": true,",
    "  \"use_idle_vib\": true,",
    "  \"use_stuck_vib\": true,",
    "  \"use_pitch_weight\": true,",
    "  \"use_field_texture\": true,",
    "  \"peso_pct\": 15,",
    "  \"retorno_pct\": 86,",
    "  \"ev_ligar\": 10,",
    "  \"ev_desligar\": 10,",
    "  \"ev_marcha\": 5,",
    "  \"ev_engate\": 25,",
    "  \"ev_desengate\": 25,",
    "  \"ev_frenagem\": 5,",
    "  \"ev_freio_motor\": 5,",
    "  \"ev_aceleracao\": 5,",
    "  \"ev_desaceleracao\": 5",
    "}",
};

std::string default_file(const std::string& line_end) {
    std::string text;
    for (const char* line : DEFAULT_FILE_LINES) {
        if (!text.empty())
            text += line_end;
        text += line;
    }
    return text;
}

class Settings : public ::testing::Test {
  protected:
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
    void load(State& state, const std::string& text) {
        write(text);
        load_config(state, path_);
    }

    // The name holds non-ASCII letters, as a player's folder may.
    testing::TempFolder folder_{u8"ffb_settings_\u00e7\u00e3o_"};
    fs::path path_ = folder_ / "config.json";
};

TEST_F(Settings, TheDefaultFileHasTheExactBytesWithEitherLineEnd) {
    const State state;
    EXPECT_EQ(config_file_text(config_snapshot(state), "\n"), default_file("\n"));
    EXPECT_EQ(config_file_text(config_snapshot(state), "\r\n"), default_file("\r\n"));
    save_config(state, path_);
    EXPECT_EQ(read(), default_file(std::string(TEXT_LINE_END)));
    EXPECT_TRUE(others_in_folder().empty());
}

TEST_F(Settings, AChosenWheelIsWrittenAfterTheEighteenAndReadBack) {
    State state;
    state.wheel.store(WheelIdentity{"Volante \xc3\xa9", "030000006d0400004ec2000000000000"});
    save_config(state, path_);
    std::string expected = default_file(std::string(TEXT_LINE_END));
    expected.insert(expected.size() - 1 - TEXT_LINE_END.size(),
                    std::string(",") + std::string(TEXT_LINE_END) + "  \"wheel\": {" +
                        std::string(TEXT_LINE_END) + "    \"name\": \"Volante \\u00e9\"," +
                        std::string(TEXT_LINE_END) +
                        "    \"guid\": \"030000006d0400004ec2000000000000\"" +
                        std::string(TEXT_LINE_END) + "  }");
    EXPECT_EQ(read(), expected);

    State reloaded;
    load_config(reloaded, path_);
    EXPECT_EQ(reloaded.wheel.load(), state.wheel.load());
    // Going back to the first wheel gives the player's file back byte for byte.
    reloaded.wheel.store(std::nullopt);
    save_config(reloaded, path_);
    EXPECT_EQ(read(), default_file(std::string(TEXT_LINE_END)));
}

TEST_F(Settings, AHandEditedOrBrokenWheelChoiceIsIgnored) {
    for (const char* wheel :
         {R"("G29")", "null", R"({"name": "G29"})", R"({"name": "G29", "guid": "xyz"})",
          R"({"name": "", "guid": "030000006d0400004ec2000000000000"})",
          R"({"name": 5, "guid": "030000006d0400004ec2000000000000"})",
          R"([{"name": "G29", "guid": "030000006d0400004ec2000000000000"}])"}) {
        SCOPED_TRACE(wheel);
        State state;
        load(state, std::string(R"({"peso_pct": 40, "wheel": )") + wheel + "}");
        EXPECT_EQ(state.wheel.load(), std::nullopt);
        EXPECT_EQ(state.peso_pct.load(), 40);  // the rest of the file still counts
    }
    State state;
    load(state, R"({"wheel": {"guid": "030000006D0400004EC2000000000000", "name": "G29"}})");
    EXPECT_EQ(state.wheel.load(), (WheelIdentity{"G29", "030000006d0400004ec2000000000000"}));
}

TEST_F(Settings, ASaveSaysWhetherTheFileWasWritten) {
    const State state;
    EXPECT_TRUE(save_config(state, path_));
    // A folder that is gone: nothing written, and the caller is told so.
    EXPECT_FALSE(save_config(state, folder_ / "gone" / "config.json"));
    EXPECT_FALSE(fs::exists(folder_ / "gone"));
}

TEST_F(Settings, NoFileLeavesTheDefaultsAndCreatesNone) {
    State state;
    state.peso_pct.store(40);
    load_config(state, path_);
    EXPECT_EQ(state.peso_pct.load(), 40);
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(Settings, AFileWithOnlyPesoSetsItAndItsCoefficients) {
    State state;
    load(state, R"({"peso_pct": 40})");
    EXPECT_EQ(state.peso_pct.load(), 40);
    EXPECT_DOUBLE_EQ(state.K.load(), peso_from_pct(40).K);
    EXPECT_DOUBLE_EQ(state.MIN_FORCE.load(), peso_from_pct(40).MIN_FORCE);
    EXPECT_EQ(state.retorno_pct.load(), 86);
    EXPECT_EQ(state.ev_engate.load(), 25);
    save_config(state, path_);
    EXPECT_EQ(Json::parse(read()).size(), 18u);
}

TEST_F(Settings, PercentagesAreConvertedClampedAndWrittenBackAsIntegers) {
    State state;
    load(state, R"({"peso_pct": 150, "retorno_pct": -5, "ev_ligar": 57.9,
        "ev_desligar": "33", "ev_marcha": true, "ev_engate": "50.5", "ev_desengate": null,
        "ev_frenagem": [1], "ev_freio_motor": {"v": 1}})");
    EXPECT_EQ(state.peso_pct.load(), 100);
    EXPECT_EQ(state.retorno_pct.load(), 0);
    EXPECT_DOUBLE_EQ(state.K_VEL.load(), retorno_from_pct(0));
    EXPECT_EQ(state.ev_ligar.load(), 57);
    EXPECT_EQ(state.ev_desligar.load(), 33);
    EXPECT_EQ(state.ev_marcha.load(), 1);
    // Values the conversion refuses keep what the key held.
    EXPECT_EQ(state.ev_engate.load(), 25);
    EXPECT_EQ(state.ev_desengate.load(), 25);
    EXPECT_EQ(state.ev_frenagem.load(), 5);
    EXPECT_EQ(state.ev_freio_motor.load(), 5);

    save_config(state, path_);
    const Json saved = Json::parse(read());
    for (const SliderKey& key : SLIDER_KEYS) {
        SCOPED_TRACE(key.name);
        EXPECT_TRUE(saved.at(key.name).is_number_integer());
    }
    EXPECT_EQ(saved["ev_ligar"], 57);
}

TEST_F(Settings, EnabledInTheFileIsIgnoredAndNeverWritten) {
    State state;
    load(state, R"({"enabled": false, "use_speed": false})");
    EXPECT_TRUE(state.enabled.load());
    EXPECT_FALSE(state.use_speed.on());
    save_config(state, path_);
    EXPECT_FALSE(Json::parse(read()).contains("enabled"));
}

TEST_F(Settings, AFaultyFileLeavesEveryDefault) {
    for (const std::string& text :
         {std::string("\xEF\xBB\xBF{\"peso_pct\": 40}"), std::string("{\"peso_pct\": 40,}"),
          std::string("{\"peso_pct\": 40} x"), std::string("{/*c*/\"peso_pct\": 40}"),
          std::string("{\"peso_pct\": 40, \"use_speed\": \"\xff\"}"), std::string("[40]"),
          std::string("40"), std::string(""), std::string("{\"peso_pct\": NaN}")}) {
        SCOPED_TRACE(text);
        State state;
        load(state, text);
        EXPECT_EQ(state.peso_pct.load(), 15);
        EXPECT_TRUE(state.use_speed.on());
        EXPECT_EQ(read(), text);
    }
}

// A folder in the file's place aborted the start; a file of any size was read whole.
TEST_F(Settings, AFolderOrAnOversizedFileInItsPlaceLeavesEveryDefault) {
    State state;
    fs::create_directory(path_);
    load_config(state, path_);
    EXPECT_EQ(state.peso_pct.load(), 15);
    fs::remove(path_);

    std::string text = R"({"peso_pct": 40})";
    text.resize(MAX_SETTINGS_SIZE, ' ');
    load(state, text + " ");
    EXPECT_EQ(state.peso_pct.load(), 15);
    load(state, text);
    EXPECT_EQ(state.peso_pct.load(), 40);
}

// The save once wrote through whatever stood at a fixed temporary name.
TEST_F(Settings, WhatIsLeftAtTheOldTemporaryNameNeitherBlocksASaveNorIsTouched) {
    const fs::path stale = folder_ / "config.json.tmp";
    for (const bool as_folder : {true, false}) {
        SCOPED_TRACE(as_folder ? "a folder" : "a read-only file");
        if (as_folder) {
            fs::create_directory(stale);
        } else {
            std::ofstream(stale, std::ios::binary) << "stale";
            fs::permissions(stale, fs::perms::owner_write, fs::perm_options::remove);
        }
        State state;
        store_slider(state, SLIDER_KEYS[0], as_folder ? 30 : 31);
        save_config(state, path_);
        EXPECT_EQ(read(), config_file_text(config_snapshot(state), TEXT_LINE_END));
        EXPECT_EQ(others_in_folder(), std::vector<std::string>{"config.json.tmp"});
        EXPECT_EQ(fs::is_directory(stale), as_folder);
        if (!as_folder) {
            EXPECT_EQ(fs::file_size(stale), 5u);
        }
        fs::permissions(stale, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(stale);
    }
}

TEST_F(Settings, ASwitchOfAnotherTypeIsKeptUntilItsFirstFlip) {
    State state;
    load(state, R"({"use_speed": 0, "use_rpm_vib": "sim", "use_idle_vib": []})");
    EXPECT_FALSE(state.use_speed.on());
    EXPECT_TRUE(state.use_rpm_vib.on());
    EXPECT_FALSE(state.use_idle_vib.on());

    save_config(state, path_);
    EXPECT_NE(read().find("\"use_speed\": 0,"), std::string::npos);
    EXPECT_NE(read().find("\"use_rpm_vib\": \"sim\","), std::string::npos);
    EXPECT_NE(read().find("\"use_idle_vib\": [],"), std::string::npos);

    state.use_speed.flip();
    save_config(state, path_);
    EXPECT_NE(read().find("\"use_speed\": true,"), std::string::npos);
}

// Found by fuzzing: a switch nested this deep overflowed the stack of the next save.
TEST_F(Settings, NestingBeyondTheBoundLeavesEveryDefault) {
    const auto nested = [](int depth) {
        return R"({"peso_pct": 40, "use_speed": )" + std::string(depth, '[') +
               std::string(depth, ']') + "}";
    };
    State state;
    for (const int depth : {MAX_SETTINGS_DEPTH + 1, 100'000}) {
        load(state, nested(depth));
        EXPECT_EQ(state.peso_pct.load(), 15);
        EXPECT_EQ(state.use_speed.value(), Json(true));
        save_config(state, path_);
        EXPECT_EQ(Json::parse(read())["use_speed"], Json(true));
    }

    load(state, nested(MAX_SETTINGS_DEPTH));
    EXPECT_EQ(state.peso_pct.load(), 40);
    EXPECT_EQ(state.use_speed.value(), Json::parse(nested(MAX_SETTINGS_DEPTH))["use_speed"]);
}

TEST_F(Settings, AReadOnlyFileStaysAsItWasWhileTheChangeHoldsInMemory) {
    write(R"({"peso_pct": 40})");
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    State state;
    load_config(state, path_);
    store_slider(state, SLIDER_KEYS[0], 70);
    save_config(state, path_);
    EXPECT_EQ(read(), R"({"peso_pct": 40})");
    EXPECT_EQ(state.peso_pct.load(), 70);
    EXPECT_TRUE(others_in_folder().empty());
}

TEST_F(Settings, ASaveIntoAMissingFolderIsSwallowed) {
    const State state;
    save_config(state, folder_ / "gone" / "config.json");
    EXPECT_FALSE(fs::exists(folder_ / "gone"));
}

TEST_F(Settings, ConcurrentSavesNeverMixTheirOutput) {
    State state;
    std::vector<std::thread> savers;
    for (int t = 0; t < 4; ++t) {
        savers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                store_slider(state, SLIDER_KEYS[t], (i * 7 + t) % 101);
                (state.*EFFECT_SWITCH_KEYS[t].cell).flip();
                save_config(state, path_);
            }
        });
    }
    for (std::thread& saver : savers)
        saver.join();
    // The last save took its snapshot after every change, so the file matches memory.
    EXPECT_EQ(read(), config_file_text(config_snapshot(state), TEXT_LINE_END));
}

TEST_F(Settings, WhatIsSavedLoadsBackTheSame) {
    State first;
    store_slider(first, SLIDER_KEYS[1], 33);
    store_slider(first, SLIDER_KEYS[10], 99);
    first.use_pitch_weight.flip();
    save_config(first, path_);
    State second;
    load_config(second, path_);
    EXPECT_EQ(config_snapshot(second), config_snapshot(first));
    EXPECT_DOUBLE_EQ(second.K_VEL.load(), retorno_from_pct(33));
}

}  // namespace
}  // namespace ffb
