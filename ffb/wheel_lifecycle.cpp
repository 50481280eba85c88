#include "ffb/wheel_lifecycle.hpp"

#include <algorithm>
#include <ostream>
#include <utility>

#include "ffb/force_loop.hpp"
#include "ffb/self_test.hpp"

namespace ffb {

bool LossWatch::gone(bool attached, bool update_ok, double now) {
    if (!attached)
        return true;
    if (update_ok) {
        failing_since_.reset();
        return false;
    }
    if (!failing_since_)
        failing_since_ = now;
    return now - *failing_since_ >= WHEEL_LOSS_TIME;
}

namespace {

void publish(FfbWorker& worker, WheelStatus status, const std::vector<WheelCandidate>& wheels) {
    WheelReport report{status, worker.life.current, {}};
    for (const WheelCandidate& candidate : wheels)
        report.wheels.push_back(candidate.identity);
    worker.state.wheel_state.store(std::move(report));
}

void tell(FfbWorker& worker, const std::string& message) {
    if (worker.notify)
        worker.notify(message);
}

// The journal keeps every coming and going, also those the tray does not announce.
void journal(FfbWorker& worker, const std::string& text) {
    if (worker.monitor)
        worker.monitor->journal.add(text);
}

// Closes the wheel in use; closing its haptic device also ends its effect.
void let_go(FfbWorker& worker) {
    worker.wheel.close_haptic();
    worker.wheel.close_joystick();
    worker.event_detector.reset();
    worker.life.in_use = false;
}

void take(FfbWorker& worker, unsigned caps, std::ostream& out) {
    Wheel& wheel = worker.wheel;
    // Opening from the joystick leaves the device's own centring spring as it was (on Linux it
    // stays on), and it would pull against the weight the player set.
    if ((caps & HAPTIC_AUTOCENTER) != 0)
        wheel.set_autocenter(0);
    worker.direction = DirectionType::cartesian;
    worker.effect_id = wheel.new_effect(worker.direction);
    if (worker.effect_id < 0) {
        // Some wheels refuse a three-axis direction and take only their one axis.
        worker.direction = DirectionType::steering_axis;
        worker.effect_id = wheel.new_effect(worker.direction);
        out << "volante recusou o efeito cartesiano; usando o eixo de direcao" << std::endl;
    }
    wheel.set_gain(60);
    wheel.run_effect(worker.effect_id);
    self_test(wheel, worker.effect_id, wheel.query(), worker.clock, worker.direction);
    worker.last_pos = 0;
    worker.update_ok = true;
    // Its reference values are those after the sweep.
    worker.event_detector.emplace(worker.state, worker.clock);
    worker.glide = Glide(worker.state.connection_epoch.close_read());
}

// While a wheel is in use: a new joystick count or a new choice lists the wheels again; the
// wheel in use is let go when the player chose another one (or one that is absent).
void look_again(FfbWorker& worker) {
    WheelLife& life = worker.life;
    const int joysticks = worker.wheel.joystick_count();
    std::optional<WheelIdentity> choice = worker.state.wheel.load();
    if (joysticks == life.joysticks_seen && choice == life.choice_seen)
        return;
    life.joysticks_seen = joysticks;
    life.choice_seen = choice;
    const std::vector<WheelCandidate> wheels = list_wheels(worker.wheel, joysticks);
    const std::optional<std::size_t> pick = pick_wheel(wheels, choice);
    // Without a choice the wheel in use stays, even when another one comes in before it.
    if (!choice || (pick && wheels[*pick].identity == life.current)) {
        publish(worker, WheelStatus::in_use, wheels);
        return;
    }
    let_go(worker);
    life.next_search = worker.clock.now();
}

}  // namespace

bool ffb_search(FfbWorker& worker, std::ostream& out) {
    Wheel& wheel = worker.wheel;
    WheelLife& life = worker.life;
    life.next_search = worker.clock.now() + WHEEL_SEARCH_PERIOD;
    wheel.update();
    const int joysticks = wheel.joystick_count();
    const std::vector<WheelCandidate> wheels = list_wheels(wheel, joysticks);
    const std::optional<WheelIdentity> choice = worker.state.wheel.load();
    const std::optional<std::size_t> pick = pick_wheel(wheels, choice);
    const std::optional<unsigned> caps =
        pick ? open_wheel(wheel, wheels[*pick].index) : std::nullopt;
    const bool first_search = !life.searched;
    life.searched = true;

    if (!caps) {
        const WheelStatus status = !wheels.empty() && choice ? WheelStatus::waiting
                                   : life.lost               ? WheelStatus::lost
                                                             : WheelStatus::searching;
        publish(worker, status, wheels);
        if (first_search && wheels.empty()) {
            out << "nenhum volante com force feedback encontrado" << std::endl;
            tell(worker, "Nenhum volante com force feedback encontrado; procurando...");
            journal(worker, "Nenhum volante com force feedback encontrado");
        }
        life.missing = true;
        return false;
    }

    life.current = wheels[*pick].identity;
    life.joysticks_seen = joysticks;
    life.choice_seen = choice;
    take(worker, *caps, out);
    life.in_use = true;
    life.lost = false;
    life.loss = LossWatch{};
    life.next_check = worker.clock.now() + WHEEL_SEARCH_PERIOD;
    publish(worker, WheelStatus::in_use, wheels);
    journal(worker, "Volante encontrado: " + life.current.name);
    if (std::exchange(life.missing, false))
        tell(worker, "Volante conectado: " + life.current.name);
    return true;
}

void ffb_step(FfbWorker& worker, std::ostream& out) {
    WheelLife& life = worker.life;
    Clock& clock = worker.clock;
    if (!life.in_use) {
        const double now = clock.now();
        // Never longer than one period, even if the wall clock is set back meanwhile.
        if (now < life.next_search)
            clock.sleep(std::min(life.next_search - now, WHEEL_SEARCH_PERIOD));
        else
            ffb_search(worker, out);
        return;
    }

    ffb_tick(worker);
    const double now = clock.now();
    // Updates of an effect that was never created fail from the start; that wheel is not gone.
    if (life.loss.gone(worker.wheel.attached(), worker.effect_id < 0 || worker.update_ok, now)) {
        let_go(worker);
        life.lost = true;
        life.missing = true;
        life.next_search = now + WHEEL_SEARCH_PERIOD;
        WheelReport report = worker.state.wheel_state.load();
        report.status = WheelStatus::lost;
        worker.state.wheel_state.store(std::move(report));
        out << "volante desconectado" << std::endl;
        tell(worker, "Volante desconectado");
        journal(worker, "Volante desconectado: " + life.current.name);
        return;
    }
    if (now >= life.next_check) {
        life.next_check = now + WHEEL_SEARCH_PERIOD;
        look_again(worker);
        if (!life.in_use)
            return;
    }
    clock.sleep(0.008);
}

}  // namespace ffb
