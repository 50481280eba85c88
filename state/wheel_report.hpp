#pragma once

#include <string>
#include <vector>

namespace ffb {

// How the program tells one wheel from another: SDL's joystick name and its GUID as 32
// lowercase hexadecimal digits. Two wheels of one model share both; the first of them wins.
struct WheelIdentity {
    std::string name;
    std::string guid;
    bool operator==(const WheelIdentity&) const = default;
};

// Where the force-feedback worker stands with its wheel.
enum class WheelStatus {
    searching,  // no wheel qualifies yet; searched again every 2 s
    in_use,     // `current` is held and driven
    lost,       // the wheel in use went away; searched again every 2 s
    waiting,    // wheels qualify, but not the one the player chose
};

// What the force-feedback worker publishes for the tray and the dashboard.
struct WheelReport {
    WheelStatus status = WheelStatus::searching;
    WheelIdentity current;              // the wheel in use, or the one last lost
    std::vector<WheelIdentity> wheels;  // the qualifying wheels of the last search, in index order
};

const char* wheel_status_name(WheelStatus status);

}  // namespace ffb
