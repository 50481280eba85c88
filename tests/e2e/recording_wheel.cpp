// The wheel of the test build ffb_tray_test_wheel: one force-feedback wheel whose axis
// position is read from the file named by FFB_TEST_WHEEL_AXIS (a decimal integer; until it
// holds one, the wheel rests at 0; the word "absent" unplugs it until a number comes back) and
// which appends every update of its effect to the file named by FFB_TEST_WHEEL_LOG, one line
// each: "cartesian|polar|steering DIRECTION LEVEL", followed by " NANOSECONDS" of the monotonic
// clock when FFB_TEST_WHEEL_TIMES is set (for a benchmark that times the level against its
// own writes).
//
// Its buttons are held down as the file named by FFB_TEST_WHEEL_BUTTONS lists them (button
// numbers separated by spaces; none when it is missing or empty). With FFB_TEST_WHEEL_BREAKAWAY
// set to a level, the wheel has friction: below that level in magnitude it stands still, and at
// or above it turns by itself, 2 units at each reading (slowly, as a wheel just broken away
// does), pushed away from the level's side (a positive level toward negative positions, as the
// centring spring pulls). The axis file then places it only when its number changes.
//
// With FFB_TEST_WHEEL_RIM naming a kind ("gear", "belt", "direct" or "direct-light") the wheel
// is a rim with mass (tests/support/rim_model.h) resting at the centre: each update drives its
// motor (a positive level from +x pushes toward negative positions; a cartesian direction of -1
// or a polar one past 180 degrees flips it), the device gain scales it, and the rim is
// integrated on the monotonic clock up to each reading of the axis, which reports the rim. The
// axis file then only plugs and unplugs the wheel. A hand takes the rim as the file named by
// FFB_TEST_WHEEL_HAND says, whenever its line changes:
//   hold DEG            held still at DEG degrees from the centre (positive: positive positions)
//   turn DEG DEG_PER_S  taken at DEG and turned steadily at DEG_PER_S
//   free                let go, to go on from where it is at the speed it had (also when the
//                       file is missing)
// and every reading appends "SECONDS DEGREES held|free" to the file named by
// FFB_TEST_WHEEL_RIM_LOG, the monotonic clock's time and the rim's angle, for the test to judge
// the motion by.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "ffb/wheel.hpp"
#include "tests/support/rim_model.h"

namespace ffb {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

double monotonic_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const WheelIdentity RECORDING_WHEEL{"Volante de teste", "03000000746500007777000000000000"};

// The one wheel; its device is opened at most once at a time but may be looked at while in use.
class RecordingWheel final : public Wheel {
  public:
    RecordingWheel()
        : axis_path_(environment("FFB_TEST_WHEEL_AXIS")),
          buttons_path_(environment("FFB_TEST_WHEEL_BUTTONS")),
          log_(environment("FFB_TEST_WHEEL_LOG"), std::ios::app),
          timed_(!environment("FFB_TEST_WHEEL_TIMES").empty()) {
        const std::string breakaway = environment("FFB_TEST_WHEEL_BREAKAWAY");
        if (!breakaway.empty())
            breakaway_ = std::stoi(breakaway);
        const std::string kind = environment("FFB_TEST_WHEEL_RIM");
        if (const RimKind* named = rim_kind_named(kind.c_str())) {
            rim_.emplace();
            rim_init(&*rim_, named, 0.0, monotonic_seconds());
            hand_path_ = environment("FFB_TEST_WHEEL_HAND");
            rim_log_.open(environment("FFB_TEST_WHEEL_RIM_LOG"), std::ios::app);
        }
    }

    void init() override {}
    void update() override { read_file(); }
    int joystick_count() override { return present_ ? 1 : 0; }
    std::unique_ptr<WheelDevice> open(int /*index*/) override {
        return present_ ? std::make_unique<Device>(*this) : nullptr;
    }

  private:
    class Device final : public WheelDevice {
      public:
        explicit Device(RecordingWheel& wheel) : wheel_(wheel) {}
        WheelIdentity identity() override { return RECORDING_WHEEL; }
        unsigned capabilities() override { return HAPTIC_CONSTANT; }
        bool attached() override { return wheel_.present_; }
        void set_autocenter(int /*autocenter*/) override {}

        int new_effect(DirectionType type) override {
            type_ = type;
            dir0_ = 1;
            return 0;
        }
        void set_gain(int gain) override {
            if (wheel_.rim_)
                rim_set_gain(&*wheel_.rim_, gain);
        }
        void run_effect(int /*effect_id*/) override {}

        std::int16_t read_axis() override {
            wheel_.read_file();
            if (wheel_.rim_)
                return wheel_.read_rim();
            if (wheel_.breakaway_ && std::abs(level_) >= *wheel_.breakaway_) {
                const int turned = wheel_.position_ + (level_ > 0 ? -2 : 2);
                wheel_.position_ = static_cast<std::int16_t>(std::clamp(turned, -32768, 32767));
            }
            return wheel_.position_;
        }
        WheelButtons buttons() override {
            WheelButtons down;
            std::ifstream file(wheel_.buttons_path_);
            int button = 0;
            while (file >> button) {
                if (button >= 0 && button < static_cast<int>(down.size()))
                    down.set(static_cast<std::size_t>(button));
            }
            return down;
        }
        bool update_level(int /*effect_id*/, std::int16_t level) override {
            level_ = level;
            write(level);
            drive_rim();
            return true;
        }
        void update_direction(int /*effect_id*/, DirectionType type, std::int32_t dir0,
                              std::int16_t level) override {
            type_ = type;
            dir0_ = dir0;
            level_ = level;
            write(level);
            drive_rim();
        }

      private:
        void drive_rim() {
            if (!wheel_.rim_)
                return;
            const bool west = (type_ == DirectionType::cartesian && dir0_ < 0) ||
                              (type_ == DirectionType::polar && dir0_ > 18000);
            rim_set_level(&*wheel_.rim_, west ? -level_ : level_, monotonic_seconds());
        }

        void write(std::int16_t level) {
            static constexpr const char* NAMES[] = {"polar ", "cartesian ", "steering "};
            wheel_.log_ << NAMES[static_cast<int>(type_)] << dir0_ << ' ' << level;
            if (wheel_.timed_)
                wheel_.log_ << ' '
                            << std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
            wheel_.log_ << std::endl;
        }

        RecordingWheel& wheel_;
        DirectionType type_ = DirectionType::cartesian;
        std::int32_t dir0_ = 1;
        std::int16_t level_ = 0;
    };

    // A file caught half written keeps the last position and presence.
    void read_file() {
        std::ifstream file(axis_path_);
        std::string word;
        if (!(file >> word))
            return;
        if (word == "absent") {
            present_ = false;
            return;
        }
        // With friction the wheel moves by itself: the file places it only when it changes.
        if (breakaway_ && word == placed_ && present_)
            return;
        placed_ = word;
        try {
            const int position = std::stoi(word);
            if (position >= -32768 && position <= 32767) {
                position_ = static_cast<std::int16_t>(position);
                present_ = true;
            }
        } catch (const std::exception&) {
        }
    }

    // The hand's line as it last changed, then the rim up to now, as the axis reports it.
    std::int16_t read_rim() {
        std::ifstream file(hand_path_);
        std::string line;
        if (!std::getline(file, line))
            line = "free";
        const double now = monotonic_seconds();
        if (line != hand_) {
            hand_ = line;
            std::istringstream words(line);
            std::string verb;
            double degrees = 0.0;
            double speed = 0.0;
            words >> verb;
            if (verb == "free")
                rim_let_go(&*rim_, now);
            else if (verb == "hold" && words >> degrees)
                rim_hold(&*rim_, degrees, 0.0, now);
            else if (verb == "turn" && words >> degrees >> speed)
                rim_hold(&*rim_, degrees, speed, now);
        }
        rim_advance(&*rim_, now);
        rim_log_ << std::fixed << std::setprecision(6) << now << ' ' << std::setprecision(3)
                 << rim_degrees(&*rim_) << ' ' << (rim_->hand == RIM_HELD ? "held" : "free")
                 << std::endl;
        position_ = static_cast<std::int16_t>(rim_axis(&*rim_));
        return position_;
    }

    std::string axis_path_;
    std::string buttons_path_;
    std::optional<int> breakaway_;
    std::string placed_;
    std::ofstream log_;
    bool timed_;
    std::int16_t position_ = 0;
    bool present_ = true;
    // The rim, its hand and its log: touched only through the device, on the force worker.
    std::optional<Rim> rim_;
    std::string hand_path_;
    std::string hand_ = "free";
    std::ofstream rim_log_;
};

}  // namespace

std::unique_ptr<Wheel> make_wheel() {
    return std::make_unique<RecordingWheel>();
}

}  // namespace ffb
