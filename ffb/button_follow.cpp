#include "ffb/button_follow.hpp"

#include <memory>
#include <utility>

#include "ffb/ffb_worker.hpp"

namespace ffb {

namespace {

// The button bound on the wheel in use; read every tick, so nothing is copied but the number.
std::optional<int> bound_button(const FfbWorker& worker) {
    const std::shared_ptr<const Settings> settings = worker.context.settings.in_force();
    const auto found = settings->wheel_settings.find(worker.life.current.guid);
    return found == settings->wheel_settings.end() ? std::nullopt : found->second.ffb_button;
}

}  // namespace

void listen_for_press(FfbWorker& worker, double now) {
    worker.buttons.listen.emplace(now);
}

void follow_buttons(FfbWorker& worker, double now) {
    ButtonFollow& buttons = worker.buttons;
    const WheelButtons down = worker.life.device->buttons();
    WheelTasks& tasks = worker.tasks;
    if (buttons.listen) {
        const std::optional<int> press = buttons.listen->press(down);
        if (!press && !buttons.listen->timed_out(now))
            return;
        buttons.listen.reset();
        if (press && worker.actions)
            worker.actions->change_wheel_settings(
                [index = *press](WheelSettings& s) { s.ffb_button = index; });
        tasks.end_listen();
        // The button just bound is still down: that press binds it and flips nothing.
        buttons.press.forget();
        buttons.bound = press ? press : buttons.bound;
    }
    const std::optional<int> bound = bound_button(worker);
    if (bound != buttons.bound) {
        buttons.bound = bound;
        buttons.press.forget();
    }
    if (bound && buttons.press.pressed(down[static_cast<std::size_t>(*bound)]) && worker.actions)
        worker.actions->toggle_enabled();
}

void drop_buttons(FfbWorker& worker) {
    if (std::exchange(worker.buttons.listen, std::nullopt))
        worker.tasks.end_listen();
    worker.buttons = ButtonFollow{};
}

}  // namespace ffb
