#include "dashboard/profile_routes.hpp"

#include <utility>

#include "settings/settings_file.hpp"

namespace ffb {

namespace {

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

const Json* text_member(const Json& body, const char* name) {
    const auto found = body.find(name);
    return found != body.end() && found->is_string() ? &*found : nullptr;
}

ProfilesReply answer(const SettingsStore& settings, const std::string& error) {
    ProfilesReply reply{error.empty() ? 200u : 400u, get_profiles_payload(settings)};
    reply.payload["error"] = error;
    return reply;
}

}  // namespace

Json get_profiles_payload(const SettingsStore& settings) {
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

std::optional<ProfilesReply> post_profiles(PlayerActions& actions, const std::string& path,
                                           const Json& body) {
    ProfileRefusal refusal;
    if (path == "/profiles/save") {
        const Json* vehicle = text_member(body, "vehicle");
        refusal = actions.save_profile(
            vehicle ? std::optional<std::string_view>(vehicle->get_ref<const std::string&>())
                    : std::nullopt);
    } else if (path == "/profiles/delete") {
        const Json* name = text_member(body, "name");
        if (!name)
            return answer(actions.settings(), "Pedido sem o nome do perfil");
        refusal = actions.delete_profile(name->get_ref<const std::string&>());
    } else {
        return std::nullopt;
    }
    return answer(actions.settings(), refusal_text(refusal));
}

}  // namespace ffb
