#include "dashboard/profile_routes.hpp"

#include <utility>

#include "settings/profiles.hpp"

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

ProfilesReply answer(const State& state, const std::string& error) {
    ProfilesReply reply{error.empty() ? 200u : 400u, get_profiles_payload(state)};
    reply.payload["error"] = error;
    return reply;
}

}  // namespace

Json get_profiles_payload(const State& state) {
    SavedProfiles saved = saved_profiles(state);
    Json list = Json::array();
    for (auto& [name, values] : saved.profiles.items()) {
        Json entry = Json::object();
        entry["name"] = name;
        entry["values"] = std::move(values);
        list.push_back(std::move(entry));
    }
    Json payload = Json::object();
    payload["active"] = saved.active ? Json(*saved.active) : Json(nullptr);
    payload["vehicle"] = profile_name(state.vehicle_name.load());
    payload["profiles"] = std::move(list);
    payload["max_profiles"] = MAX_PROFILES;
    payload["max_name"] = MAX_PROFILE_NAME;
    return payload;
}

std::optional<ProfilesReply> post_profiles(State& state, const std::string& path, const Json& body,
                                           const std::function<void()>& save_config) {
    ProfileRefusal refusal;
    if (path == "/profiles/save") {
        const Json* vehicle = text_member(body, "vehicle");
        refusal = save_vehicle_profile(
            state, vehicle ? std::optional<std::string_view>(vehicle->get_ref<const std::string&>())
                           : std::nullopt);
    } else if (path == "/profiles/delete") {
        const Json* name = text_member(body, "name");
        if (!name)
            return answer(state, "Pedido sem o nome do perfil");
        refusal = delete_profile(state, name->get_ref<const std::string&>());
    } else {
        return std::nullopt;
    }
    if (refusal == ProfileRefusal::none)
        save_config();
    return answer(state, refusal_text(refusal));
}

}  // namespace ffb
