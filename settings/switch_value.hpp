#pragma once

#include "text/json.hpp"

namespace ffb {

// Truth value of a switch that a hand-edited settings file may have given any JSON type:
// false, null, zero and empty texts, lists and objects are off; everything else is on.
bool switch_truth(const Json& value);

// An effect switch's value. It normally holds a boolean, but keeps whatever JSON value the
// settings file brought, so that it is reported and written back unchanged until its first
// flip. Its truth is worked out once, since the force tick asks for it every time.
class SwitchValue {
  public:
    SwitchValue(bool on = true) : value_(on), on_(on) {}
    explicit SwitchValue(Json value) : value_(std::move(value)), on_(switch_truth(value_)) {}

    bool on() const { return on_; }
    const Json& value() const { return value_; }

    // The boolean opposite of the current truth value.
    SwitchValue flipped() const { return SwitchValue(!on_); }

    bool operator==(const SwitchValue& other) const { return value_ == other.value_; }

  private:
    Json value_;
    bool on_;
};

}  // namespace ffb
