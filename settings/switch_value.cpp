/*
 * Reduces a JSON value of any type to on or off, checking the type first so that each typed read
 * matches what is stored.
 */
#include "settings/switch_value.hpp"

namespace ffb {

bool switch_truth(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return false;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
            return value.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned:
            return value.get<std::uint64_t>() != 0;
        case Json::value_t::number_float:
            return value.get<double>() != 0.0;
        case Json::value_t::string:
            // Only length counts: the texts "false" and "0" are on.
            return !value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
        case Json::value_t::binary:
            // Members are not looked into: [false] is on.
            return !value.empty();
        case Json::value_t::discarded:
            return false;
    }
    return false;
}

}  // namespace ffb
