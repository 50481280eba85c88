/*
 * Lists, saves and deletes vehicle profiles over HTTP. PlayerActions does the work and gives back
 * a ProfileRefusal, which becomes a message for the player; the reply then carries the whole list
 * along with that message. An empty message stands for success throughout.
 */
#include "dashboard/profile_routes.hpp"

#include <utility>

#include "settings/settings_file.hpp"

namespace ffb {

namespace {

// `none` leaves the switch for the empty text, which answer() takes as success. A new refusal
// needs its own case, or it would reach the page as a 200.
std::string refusal_text(ProfileRefusal refusal) {
    switch (refusal) {
        case ProfileRefusal::no_vehicle:
            return "Nenhum veiculo na telemetria: entre em um veiculo no jogo para salvar o perfil";
        case ProfileRefusal::vehicle_changed:
            return "O veiculo mudou: confira os valores e salve de novo";
        case ProfileRefusal::name_too_long:
            return "Nome do veiculo longo demais: mais de " + std::to_string(MAX_PROFILE_NAME) +
                   " caracteres";
        case ProfileRefusal::too_many:
            return "Limite de " + std::to_string(MAX_PROFILES) +
                   " perfis atingido: apague um perfil para salvar outro";
        case ProfileRefusal::not_found:
            return "Perfil nao encontrado";
        case ProfileRefusal::none:
            break;
    }
    return "";
}

Json get_profiles_payload(const SettingsStore& settings) {
    // The list, the active profile and the vehicle are all taken from this one picture, not asked
    // for separately, so they belong to the same reading.
    const SettingsStore::Picture picture = settings.picture();
    Json list = Json::array();
    for (const VehicleProfile& profile : picture.document.profiles) {
        Json entry = Json::object();
        entry["name"] = profile.name;
        entry["values"] = setting_values_json(profile.values);
        list.push_back(std::move(entry));
    }
    Json payload = Json::object();
    payload["active"] = picture.active ? Json(*picture.active) : Json(nullptr);
    payload["vehicle"] = picture.vehicle;
    payload["profiles"] = std::move(list);
    payload["max_profiles"] = MAX_PROFILES;
    payload["max_name"] = MAX_PROFILE_NAME;
    return payload;
}

// Call it after the action: the payload is read here, so a saved profile is already in the list
// and a deleted one is gone.
Reply answer(const SettingsStore& settings, const std::string& error) {
    Json payload = get_profiles_payload(settings);
    payload["error"] = error;
    return json_reply(payload, error.empty() ? 200 : 400);
}

}  // namespace

Reply get_profiles(PlayerActions& actions, const RouteRequest&) {
    return json_reply(get_profiles_payload(actions.settings()));
}

Reply post_profiles_save(PlayerActions& actions, const RouteRequest& request) {
    const Json* vehicle = member_of(request.body, "vehicle");
    // A missing vehicle, or one that is not a string, is passed on as "not told" and is no error
    // here; an empty string is passed on as a string. The view points into the request's body,
    // which outlives the call.
    const ProfileRefusal refusal = actions.save_profile(
        vehicle && vehicle->is_string()
            ? std::optional<std::string_view>(vehicle->get_ref<const std::string&>())
            : std::nullopt);
    return answer(actions.settings(), refusal_text(refusal));
}

Reply post_profiles_delete(PlayerActions& actions, const RouteRequest& request) {
    const Json* name = member_of(request.body, "name");
    // The type is checked before get_ref, which throws when the value is not a string. Unlike a
    // save, a delete has nothing to act on without the name.
    if (!name || !name->is_string())
        return answer(actions.settings(), "Pedido sem o nome do perfil");
    const ProfileRefusal refusal = actions.delete_profile(name->get_ref<const std::string&>());
    return answer(actions.settings(), refusal_text(refusal));
}

}  // namespace ffb
