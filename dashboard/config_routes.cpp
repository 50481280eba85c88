#include "dashboard/config_routes.hpp"

#include <memory>
#include <optional>
#include <string>

#include "dashboard/payloads.hpp"
#include "dashboard/settings_table.hpp"
#include "settings/percentage.hpp"
#include "settings/wheel_choice.hpp"

namespace ffb {

namespace {

Reply config_reply(const PlayerActions& actions) {
    return json_reply(get_config_payload(actions.state(), *actions.settings().in_force()));
}

// What a change of a switch or a slider names: its key (empty for none) and its value.
//
// The page names the set of values its change is for, as /config showed it: a profile's name,
// or null for the general values. The game may have switched vehicles since, and a click meant
// for one vehicle must not land on the next. Without the member (scripts, older pages) the
// change goes to whatever is in force; a member that names nothing leaves `meant_for` empty,
// and the change is not made, as for a bad key.
struct Change {
    std::string_view key;
    const Json* value = nullptr;
    std::optional<std::optional<SetName>> meant_for;
};

Change change_of(const Json& body) {
    const Json* key = member_of(body, "key");
    const Json* profile = member_of(body, "profile");
    Change change;
    change.value = member_of(body, "value");
    if (key && key->is_string())
        change.key = key->get_ref<const std::string&>();
    if (!profile)
        change.meant_for.emplace();
    else if (profile->is_string())
        change.meant_for.emplace(profile->get<std::string>());
    else if (profile->is_null())
        change.meant_for.emplace(SetName());
    return change;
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

Reply get_config(PlayerActions& actions, const RouteRequest&) {
    return config_reply(actions);
}

Reply get_settings_table(PlayerActions&, const RouteRequest&) {
    return json_reply(settings_table_payload());
}

Reply post_toggle(PlayerActions& actions, const RouteRequest& request) {
    const Change change = change_of(request.body);
    if (change.key == "enabled") {
        actions.toggle_enabled();
        return config_reply(actions);
    }
    const SwitchKey* effect = find_switch(change.key);
    // With a `value` the switch takes it rather than flipping: a way back to a known state that
    // a flip from the tray meanwhile cannot turn around. A value that is not a boolean changes
    // nothing, as a bad key does.
    if (!effect || !change.meant_for || (change.value && !change.value->is_boolean()))
        return config_reply(actions);
    if (change.value)
        return change_reply(
            actions, actions.set_effect(*effect, change.value->get<bool>(), *change.meant_for));
    return change_reply(actions, actions.toggle_effect(*effect, *change.meant_for));
}

Reply post_reset(PlayerActions& actions, const RouteRequest& request) {
    const Change change = change_of(request.body);
    if (!change.meant_for)
        return config_reply(actions);
    return change_reply(actions, actions.reset_values(*change.meant_for));
}

Reply post_set_slider(PlayerActions& actions, const RouteRequest& request) {
    const Change change = change_of(request.body);
    const SliderKey* slider = find_slider(change.key);
    const std::optional<int> value =
        slider && change.value ? setting_from_json(*slider, *change.value) : std::nullopt;
    if (!value || !change.meant_for)
        return config_reply(actions);
    return change_reply(actions, actions.set_slider(*slider, *value, *change.meant_for));
}

Reply get_wheels(PlayerActions& actions, const RouteRequest&) {
    return json_reply(get_wheels_payload(actions.status(), *actions.settings().in_force()));
}

Reply post_wheel(PlayerActions& actions, const RouteRequest& request) {
    if (const Json* wheel = member_of(request.body, "wheel")) {
        const std::optional<WheelIdentity> choice = wheel_choice_from_json(*wheel);
        if (wheel->is_null() || choice)
            actions.choose_wheel(choice);
    }
    return get_wheels(actions, request);
}

Reply get_autostart(PlayerActions& actions, const RouteRequest&) {
    return autostart_reply(actions, "");
}

Reply post_autostart(PlayerActions& actions, const RouteRequest& request) {
    // Like every other call: a body without a boolean changes nothing and still answers.
    const Json* enabled = member_of(request.body, "enabled");
    std::string error;
    if (enabled && enabled->is_boolean())
        error = actions.set_autostart(enabled->get<bool>());
    return autostart_reply(actions, error);
}

Reply get_settings_notice(PlayerActions& actions, const RouteRequest&) {
    Json payload = Json::object();
    payload["notice"] = actions.settings_notice();
    return json_reply(payload);
}

Reply post_settings_notice_dismiss(PlayerActions& actions, const RouteRequest& request) {
    actions.dismiss_settings_notice();
    return get_settings_notice(actions, request);
}

}  // namespace ffb
