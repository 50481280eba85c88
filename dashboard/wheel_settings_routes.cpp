/*
 * Answers the requests that read and change the settings of the wheel in use, and those that start
 * a measurement or listen for a button. Both successes and refusals carry the full current state,
 * built by wheel_settings_payload, so one reply is enough to redraw from. A change is first
 * gathered into a WheelChange while its values are checked, and is applied in one call once all of
 * them have passed. The measurement and the button are handed on through the player's actions,
 * which answer with an empty text or a reason to refuse.
 */
#include "dashboard/wheel_settings_routes.hpp"

#include <utility>

#include "ffb/wheel_response.hpp"
#include "settings/wheel_choice.hpp"

namespace ffb {

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a stage is added. A value outside the enumeration reads as "idle".
const char* measure_stage_name(MeasureStage stage) {
    switch (stage) {
        case MeasureStage::running:
            return "running";
        case MeasureStage::done:
            return "done";
        case MeasureStage::failed:
            return "failed";
        case MeasureStage::idle:
            break;
    }
    return "idle";
}

Json wheel_settings_payload(const PlayerActions& actions) {
    const std::optional<WheelIdentity> wheel = actions.wheel_in_use();
    // With no wheel in use the payload has the same members, filled from default settings, and
    // `wheel` is null to tell the two cases apart.
    const WheelSettings settings =
        wheel ? actions.settings().wheel_settings(wheel->guid) : WheelSettings{};
    Json payload = Json::object();
    payload["wheel"] = wheel ? wheel_identity_json(*wheel) : Json(nullptr);
    for (const WheelResponseKey& key : WHEEL_RESPONSE_KEYS)
        payload[std::string(key.name)] = settings.response.*key.member;
    payload["ffb_button"] = settings.ffb_button ? Json(*settings.ffb_button) : Json(nullptr);
    payload["tick_rate"] = settings.tick_rate;
    payload["kind"] = settings.kind ? Json(std::string(settings.kind->key)) : Json(nullptr);
    const WheelTasks& tasks = actions.wheel_tasks();
    // Taken once, so that the state, force and message below come from the same report.
    const MeasureReport report = tasks.measure();
    Json measure = Json::object();
    measure["state"] = measure_stage_name(report.stage);
    measure["min_force"] = report.min_force ? Json(*report.min_force) : Json(nullptr);
    measure["message"] = report.message.empty() ? Json(nullptr) : Json(report.message);
    payload["measure"] = std::move(measure);
    payload["listening"] = tasks.listening();
    payload["listen_seconds"] = BUTTON_LISTEN_TIME;
    // The force the wheel receives for each computed force from 0 to 100 %, as the tick sends
    // it, so the page's plot draws the program's own response.
    Json curve = Json::array();
    // The bound is inclusive, giving RESPONSE_CURVE_STEPS + 1 points from exactly 0.0 to exactly
    // 1.0. With 4 steps they would be 0, 0.25, 0.5, 0.75 and 1; without the cast, integer division
    // would make all but the last 0.
    for (int i = 0; i <= RESPONSE_CURVE_STEPS; ++i)
        curve.push_back(
            response_force(static_cast<double>(i) / RESPONSE_CURVE_STEPS, settings.response));
    payload["response_curve"] = std::move(curve);
    return payload;
}

Reply wheel_settings_reply(const PlayerActions& actions) {
    return json_reply(wheel_settings_payload(actions));
}

// Sends status 400 with the settings as they stand plus an `error`, so the page can put back a
// value that was turned down.
Reply refuse(const PlayerActions& actions, std::string error) {
    Json payload = wheel_settings_payload(actions);
    payload["error"] = std::move(error);
    return json_reply(payload, 400);
}

std::string range_text(const WheelResponseKey& key) {
    return "Valor invalido para " + std::string(key.name) + ": use um numero inteiro de " +
           std::to_string(key.min) + " a " + std::to_string(key.max);
}

// The members a request changes, every one checked before any is applied.
struct WheelChange {
    // An entry counts only where `given` holds true at the same index; the rest are defaults and
    // must not be applied.
    WheelResponse values;
    bool given[WHEEL_RESPONSE_KEYS.size()] = {};
    // Two levels tell three cases apart: an empty outer value means the request did not name the
    // button, an empty inner one means it sent null to clear it, and a number sets it.
    std::optional<std::optional<int>> ffb_button;
    std::optional<int> tick_rate;
    // A kind whose values the wheel starts from, or null to forget the kind.
    std::optional<const WheelKind*> kind;
};

// Lists the keys from the registry, so the message follows it: kinds "a" and "b" would read "a,
// b", the separator being skipped while the text is empty.
std::string kinds_text() {
    std::string text;
    for (const WheelKind& kind : WHEEL_KINDS)
        text += (text.empty() ? "" : ", ") + std::string(kind.key);
    return "Valor invalido para kind: use " + text + " ou null";
}

// A request handed to the force-feedback worker: refused with the action's message.
Reply asked(PlayerActions& actions, const std::string& refusal) {
    // The reply to a success shows the state just after the request was handed over, not its
    // outcome; that is read later from `measure` or `listening`.
    if (!refusal.empty())
        return refuse(actions, refusal);
    return wheel_settings_reply(actions);
}

}  // namespace

Reply get_wheel_settings(PlayerActions& actions, const RouteRequest&) {
    return wheel_settings_reply(actions);
}

// The body must be an object, but its members are not read.
Reply post_wheel_settings_measure(PlayerActions& actions, const RouteRequest& request) {
    if (!request.body.is_object())
        return refuse(actions, "Pedido invalido: use {}");
    return asked(actions, actions.measure_min_force());
}

Reply post_wheel_settings_button(PlayerActions& actions, const RouteRequest& request) {
    const Json* listen = member_of(request.body, "listen");
    // Only a literal true is taken. The type is checked before the value is read, so a number or a
    // string is refused rather than converted; false is refused as well.
    if (!listen || !listen->is_boolean() || !listen->get<bool>())
        return refuse(actions, "Pedido invalido: use {\"listen\": true}");
    return asked(actions, actions.listen_for_button());
}

Reply post_wheel_settings(PlayerActions& actions, const RouteRequest& request) {
    const Json& body = request.body;
    // Asked first, so that a request without a wheel gets this reason even if its values are wrong
    // too.
    if (!actions.wheel_in_use())
        return refuse(actions, "Nenhum volante em uso");

    WheelChange change;
    bool any = false;
    if (const Json* kind = member_of(body, "kind")) {
        // The string is read only after its type is known. A null and an unknown name both leave
        // `named` null, and the next check separates them.
        const WheelKind* named =
            kind->is_string() ? find_wheel_kind(kind->get_ref<const std::string&>()) : nullptr;
        if (!kind->is_null() && !named)
            return refuse(actions, kinds_text());
        // Sets the outer optional even when `named` is null, which is how a request to forget the
        // kind differs from one that does not mention it.
        change.kind = named;
        any = true;
    }
    for (std::size_t i = 0; i < WHEEL_RESPONSE_KEYS.size(); ++i) {
        const WheelResponseKey& key = WHEEL_RESPONSE_KEYS[i];
        const Json* member = member_of(body, key.name);
        if (!member)
            continue;
        // One bad value refuses the whole request, including the good values read before it, since
        // nothing has been applied yet.
        const std::optional<int> value = wheel_response_value(key, *member);
        if (!value)
            return refuse(actions, range_text(key));
        change.values.*key.member = *value;
        change.given[i] = any = true;
    }
    if (const Json* button = member_of(body, "ffb_button")) {
        const std::optional<int> value = wheel_button_value(*button);
        if (!button->is_null() && !value)
            return refuse(actions,
                          "Valor invalido para ffb_button: use o numero de um botao "
                          "de 0 a " +
                              std::to_string(MAX_WHEEL_BUTTON) + " ou null");
        // An empty value gets this far only when the request sent null, and assigning it leaves
        // the outer optional set with nothing inside: clear the button.
        change.ffb_button = value;
        any = true;
    }
    if (const Json* rate = member_of(body, "tick_rate")) {
        change.tick_rate = tick_rate_value(*rate);
        if (!change.tick_rate)
            return refuse(actions, "Valor invalido para tick_rate: use 125, 250 ou 500");
        any = true;
    }
    // An empty object ends here, and so does one whose members all have names not looked up above.
    if (!any)
        return refuse(actions, "Pedido sem valores do volante");

    // A body with a kind and a tick_rate of 250 ends at 250 whatever rate the kind brings, because
    // the rate is written after it.
    const bool changed = actions
                             .change_wheel_settings([&change](WheelSettings& settings) {
                                 // The kind first: values given beside it refine its own.
                                 if (change.kind && *change.kind)
                                     settings.start_from(**change.kind);
                                 else if (change.kind)
                                     settings.kind = nullptr;
                                 // Copies the named values alone, so the settings the request left
                                 // out keep what they had or what the kind has just given them.
                                 for (std::size_t i = 0; i < WHEEL_RESPONSE_KEYS.size(); ++i) {
                                     const auto member = WHEEL_RESPONSE_KEYS[i].member;
                                     if (change.given[i])
                                         settings.response.*member = change.values.*member;
                                 }
                                 // Unwraps one level, so a null from the request empties the
                                 // stored button.
                                 if (change.ffb_button)
                                     settings.ffb_button = *change.ffb_button;
                                 if (change.tick_rate)
                                     settings.tick_rate = *change.tick_rate;
                             })
                             .has_value();
    // The wheel went between the check and the change.
    if (!changed)
        return refuse(actions, "Nenhum volante em uso");
    // Built anew after the change, so the reply shows the settings as now held, with the response
    // curve that follows from them.
    return wheel_settings_reply(actions);
}

}  // namespace ffb
