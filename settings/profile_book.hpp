#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "text/json.hpp"

namespace ffb {

// The settings per vehicle and which of them is in force. The record's settings cells always
// hold the values in force: the general ones ("Geral") or the profile of the vehicle driven.
// The book holds everybody else's: every profile but the one in force, and the general values
// while a profile is in force. Only state/profiles.cpp reads or writes it, under `mutex`.
struct ProfileBook {
    mutable std::mutex mutex;
    // Vehicle name to its values (the members of CONFIG_KEYS), in the order of creation; the
    // entry of the profile in force is stale until it leaves force.
    Json profiles = Json::object();
    // The general values while a profile is in force; null while they are in the cells.
    Json general;
    // The vehicle whose profile is in force; none for "Geral".
    std::optional<std::string> active;
};

}  // namespace ffb
