#include "dashboard/config_routes.hpp"

#include <memory>
#include <optional>
#include <string>

#include "dashboard/payloads.hpp"
#include "settings/percentage.hpp"
#include "settings/wheel_choice.hpp"

namespace ffb {

namespace {

Reply config_reply(const PlayerActions& actions) {
    return json_reply(get_config_payload(actions.state(), *actions.settings().in_force()));
}

// The `key` of a change, empty when it names none.
std::string_view key_of(const Json& body) {
    const Json* key = member_of(body, "key");
    return key && key->is_string() ? std::string_view(key->get_ref<const std::string&>())
                                   : std::string_view();
}

// The page names the set of values its change is for, as /config showed it: a profile's name,
// or null for the general values. The game may have switched vehicles since, and a click meant
// for one vehicle must not land on the next. Without the member (scripts, older pages) the
// change goes to whatever is in force; a member that names nothing gives nothing, and the
// change is not made, as for a bad key.
std::optional<std::optional<SetName>> meant_for(const Json& body) {
    const Json* profile = member_of(body, "profile");
    if (!profile)
        return std::optional<SetName>();
    if (profile->is_string())
        return std::optional<SetName>(profile->get<std::string>());
    if (profile->is_null())
        return std::optional<SetName>(SetName());
    return std::nullopt;
}

// The reply to a change that the action made, or refused because another set of values is in
// force by now: then those values, with the reason.
Reply change_reply(const PlayerActions& actions, const std::shared_ptr<const Settings>& changed) {
    if (changed)
        return json_reply(get_config_payload(actions.state(), *changed));
    Json payload = get_config_payload(actions.state(), *actions.settings().in_force());
    payload["error"] = "O veiculo mudou: confira os valores e tente de novo";
    return json_reply(payload, 409);
}

// What the system holds after the request, so a failed change shows the switch as it was.
Reply autostart_reply(const PlayerActions& actions, const std::string& error) {
    Json payload = Json::object();
    payload["enabled"] = actions.autostart_enabled();
    payload["error"] = error;
    return json_reply(payload);
}

}  // namespace

Reply get_config(const RouteCall& call) {
    return config_reply(call.actions);
}

Reply post_toggle(const RouteCall& call) {
    PlayerActions& actions = call.actions;
    const std::string_view key = key_of(call.body);
    if (key == "enabled") {
        actions.toggle_enabled();
        return config_reply(actions);
    }
    const SwitchKey* effect = find_switch(key);
    const std::optional<std::optional<SetName>> set = meant_for(call.body);
    if (!effect || !set)
        return config_reply(actions);
    return change_reply(actions, actions.toggle_effect(*effect, *set));
}

Reply post_set_slider(const RouteCall& call) {
    PlayerActions& actions = call.actions;
    const SliderKey* slider = find_slider(key_of(call.body));
    const Json* value = member_of(call.body, "value");
    const std::optional<int> converted =
        slider && value ? setting_from_json(*slider, *value) : std::nullopt;
    const std::optional<std::optional<SetName>> set = meant_for(call.body);
    if (!converted || !set)
        return config_reply(actions);
    return change_reply(actions, actions.set_slider(*slider, *converted, *set));
}

Reply get_wheels(const RouteCall& call) {
    const PlayerActions& actions = call.actions;
    return json_reply(get_wheels_payload(actions.state(), *actions.settings().in_force()));
}

Reply post_wheel(const RouteCall& call) {
    if (const Json* wheel = member_of(call.body, "wheel")) {
        const std::optional<WheelIdentity> choice = wheel_choice_from_json(*wheel);
        if (wheel->is_null() || choice)
            call.actions.choose_wheel(choice);
    }
    return get_wheels(call);
}

Reply get_autostart(const RouteCall& call) {
    return autostart_reply(call.actions, "");
}

Reply post_autostart(const RouteCall& call) {
    // Like every other call: a body without a boolean changes nothing and still answers.
    const Json* enabled = member_of(call.body, "enabled");
    std::string error;
    if (enabled && enabled->is_boolean())
        error = call.actions.set_autostart(enabled->get<bool>());
    return autostart_reply(call.actions, error);
}

Reply get_settings_notice(const RouteCall& call) {
    Json payload = Json::object();
    payload["notice"] = call.actions.state().settings_notice.load();
    return json_reply(payload);
}

Reply post_settings_notice_dismiss(const RouteCall& call) {
    call.actions.dismiss_settings_notice();
    return get_settings_notice(call);
}

}  // namespace ffb
