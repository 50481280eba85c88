#include "telemetry/telemetry_message.hpp"

#include <algorithm>

#include "telemetry/value_conversions.hpp"

namespace ffb {

namespace {

template <auto Key>
void set_real(State& state, std::string_view value) {
    if (const auto real = real_from_text(value))
        (state.*Key).store(*real);
}

template <auto Key>
void set_integer(State& state, std::string_view value) {
    if (const auto integer = integer_from_text(value))
        (state.*Key).store(*integer);
}

template <auto Key>
void set_boolean(State& state, std::string_view value) {
    (state.*Key).store(boolean_from_text(value));
}

template <auto Key>
void set_text(State& state, std::string_view value) {
    (state.*Key).store(std::string(text_from_value(value)));
}

// A maximum of zero or below would divide the RPM vibration by nothing.
void set_rpm_max(State& state, std::string_view value) {
    if (const auto real = real_from_text(value); real && *real > 0.0)
        state.rpm_max.store(*real);
}

// Splits at every §, empty parts included.
class FieldSplitter {
  public:
    explicit FieldSplitter(std::string_view text) : rest_(text) {}
    bool done() const { return done_; }
    std::string_view next() {
        const std::size_t at = rest_.find(FIELD_SEPARATOR);
        if (at == std::string_view::npos) {
            done_ = true;
            return rest_;
        }
        const std::string_view part = rest_.substr(0, at);
        rest_.remove_prefix(at + FIELD_SEPARATOR.size());
        return part;
    }

  private:
    std::string_view rest_;
    bool done_ = false;
};

}  // namespace

const std::array<TelemetrySetter, 18> TELEMETRY_SETTERS{{
    {"Speed", &set_real<&State::speed>},
    {"RPM", &set_real<&State::rpm>},
    {"IsEngineStarted", &set_boolean<&State::engine_started>},
    {"RPMMax", &set_rpm_max},
    {"Pitch", &set_real<&State::pitch>},
    {"Mass", &set_real<&State::mass>},
    {"TotalMass", &set_real<&State::total_mass>},
    {"WheelSlip", &set_real<&State::wheel_slip>},
    {"IsOnField", &set_boolean<&State::is_on_field>},
    {"IsHandBrakeOn", &set_boolean<&State::handbrake>},
    {"AttachedImplementsCount", &set_integer<&State::implement_count>},
    {"Gear", &set_integer<&State::gear>},
    {"FieldId", &set_integer<&State::field_id>},
    {"VehicleName", &set_text<&State::vehicle_name>},
    {"ImplementName", &set_text<&State::implement_name>},
    {"CargoFillType", &set_text<&State::cargo_fill_type>},
    {"CargoFillLevel", &set_real<&State::cargo_fill_level>},
    {"CargoFillCapacity", &set_real<&State::cargo_fill_capacity>},
}};

const TelemetrySetter* find_telemetry_setter(std::string_view field) {
    const auto found = std::find_if(TELEMETRY_SETTERS.begin(), TELEMETRY_SETTERS.end(),
                                    [field](const TelemetrySetter& s) { return s.field == field; });
    return found == TELEMETRY_SETTERS.end() ? nullptr : &*found;
}

HeaderFields apply_telemetry_message(State& state, std::string_view message,
                                     HeaderFields header_fields) {
    FieldSplitter parts(message);
    const std::string_view kind = parts.next();
    if (kind == "HEADER") {
        std::vector<std::string> names;
        while (!parts.done())
            names.emplace_back(parts.next());
        return names;
    }
    if (kind != "BODY" || !header_fields)
        return header_fields;
    for (const std::string& name : *header_fields) {
        if (parts.done())
            break;
        const std::string_view value = parts.next();
        if (const TelemetrySetter* setter = find_telemetry_setter(name)) {
            setter->set(state, value.substr(0, value.find(SUB_VALUE_SEPARATOR)));
        }
    }
    return header_fields;
}

}  // namespace ffb
