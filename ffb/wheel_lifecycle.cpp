#include "ffb/wheel_lifecycle.hpp"

#include <algorithm>
#include <ostream>
#include <string_view>
#include <utility>

#include "ffb/startup_sweep.hpp"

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
    worker.context.state.wheel_state.store(std::move(report));
}

void tell(FfbWorker& worker, const std::string& message) {
    if (worker.notify)
        worker.notify(message);
}

std::optional<WheelIdentity> wheel_choice(const FfbWorker& worker) {
    return worker.context.settings.in_force()->wheel;
}

// The button bound on the wheel in use; read every tick, so nothing is copied but the number.
std::optional<int> bound_button(const FfbWorker& worker) {
    const std::shared_ptr<const Settings> settings = worker.context.settings.in_force();
    const auto found = settings->wheel_settings.find(worker.life.current.guid);
    return found == settings->wheel_settings.end() ? std::nullopt : found->second.ffb_button;
}

void end_measure(FfbWorker& worker, MeasureReport report) {
    worker.measure.reset();
    if (worker.tick) {
        // The measurement left the wheel at 0: the force comes back from there.
        worker.tick->glide.begin_again(0);
        worker.tick->event_detector.begin_again();
    }
    worker.context.monitor.note(report.stage == MeasureStage::done
                                    ? "Forca minima medida: " + std::to_string(*report.min_force) +
                                          " %"
                                    : "Medicao da forca minima falhou: " + report.message);
    worker.context.state.wheel_tasks.report_measure(std::move(report));
}

MeasureReport failed(std::string_view message) {
    return {MeasureStage::failed, std::nullopt, std::string(message)};
}

// A measurement over: what it found is stored as the wheel's minimum force, within its range.
void measure_over(FfbWorker& worker) {
    const MinForceMeasure& measure = *worker.measure;
    switch (measure.outcome()) {
        case MeasureOutcome::running:
            return;
        case MeasureOutcome::not_moved:
            return end_measure(worker, failed(MEASURE_NOT_MOVED));
        case MeasureOutcome::timed_out:
            return end_measure(worker, failed(MEASURE_TOO_LONG));
        case MeasureOutcome::found:
            break;
    }
    const int found = measure.min_force();
    const int highest = WHEEL_RESPONSE_KEYS[0].max;
    static_assert(WHEEL_RESPONSE_KEYS[0].name == "min_force");
    MeasureReport report{MeasureStage::done, found, {}};
    if (found > highest)
        report.message = "Forca minima medida: " + std::to_string(found) + " %; guardada como " +
                         std::to_string(highest) + " %, o maximo";
    if (worker.actions)
        worker.actions->change_wheel_settings(
            [stored = std::min(found, highest)](WheelSettings& s) {
                s.response.min_force = stored;
            });
    end_measure(worker, std::move(report));
}

// One tick of a measurement, in place of the normal tick: the level comes from the measurement
// alone, neither glided nor shaped by the response, which would hide the wheel's own floor.
// The master switch still cuts it.
void measure_tick(FfbWorker& worker) {
    const FfbContext& context = worker.context;
    TickState& tick = *worker.tick;
    WheelDevice& device = *worker.life.device;
    const int pos = device.read_axis();
    const int velocity = pos - tick.last_pos;
    tick.last_pos = pos;
    const bool enabled = context.state.enabled.load();
    const std::int16_t level = enabled ? worker.measure->step(pos, context.clock.monotonic()) : 0;
    tick.update_ok = device.update_level(tick.effect_id, level);
    record_tick(context, pos, velocity, enabled, ForceTerms{}, level);
    if (!enabled)
        end_measure(worker, failed(MEASURE_SWITCHED_OFF));
    else
        measure_over(worker);
}

// The page's requests, taken by the worker that holds the wheel.
void take_requests(FfbWorker& worker) {
    const FfbContext& context = worker.context;
    WheelTasks& tasks = context.state.wheel_tasks;
    const double now = context.clock.monotonic();
    if (tasks.take_listen())
        worker.buttons.listen.emplace(now);
    if (tasks.take_measure()) {
        if (!context.state.enabled.load())
            tasks.report_measure(failed(MEASURE_SWITCHED_OFF));
        else
            worker.measure.emplace(
                response_of(context.settings.in_force()->wheel_settings, worker.life.current.guid)
                    .max_force,
                now);
    }
}

// Without a wheel nothing the page asks of one can be done.
void turn_down_requests(FfbWorker& worker) {
    WheelTasks& tasks = worker.context.state.wheel_tasks;
    if (tasks.take_listen())
        tasks.end_listen();
    if (tasks.take_measure())
        tasks.report_measure(failed("Nenhum volante em uso"));
}

// After the tick: a press of the bound button flips the master switch, as the tray's menu does;
// while listening, the first press of any button is bound instead.
void follow_buttons(FfbWorker& worker, double now) {
    ButtonFollow& buttons = worker.buttons;
    const WheelButtons down = worker.life.device->buttons();
    WheelTasks& tasks = worker.context.state.wheel_tasks;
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

// Closes the wheel in use; closing its haptic device also ends its effect. What was asked of it
// ends with it.
void let_go(FfbWorker& worker) {
    if (worker.measure)
        end_measure(worker, failed(MEASURE_WHEEL_LOST));
    if (std::exchange(worker.buttons.listen, std::nullopt))
        worker.context.state.wheel_tasks.end_listen();
    worker.buttons = ButtonFollow{};
    worker.tick.reset();
    worker.life.device.reset();
}

void take(FfbWorker& worker, std::unique_ptr<WheelDevice> taken, std::ostream& out) {
    WheelLife& life = worker.life;
    WheelDevice& device = *taken;
    life.device = std::move(taken);
    const unsigned caps = device.capabilities();
    // Opening from the joystick leaves the device's own centring spring as it was (on Linux it
    // stays on), and it would pull against the weight the player set.
    if ((caps & HAPTIC_AUTOCENTER) != 0)
        device.set_autocenter(0);
    life.direction = DirectionType::cartesian;
    int effect_id = device.new_effect(life.direction);
    if (effect_id < 0) {
        // Some wheels refuse a three-axis direction and take only their one axis.
        life.direction = DirectionType::steering_axis;
        effect_id = device.new_effect(life.direction);
        out << "volante recusou o efeito cartesiano; usando o eixo de direcao" << std::endl;
    }
    device.set_gain(60);
    device.run_effect(effect_id);
    const std::string& guid = life.current.guid;
    startup_sweep(device, effect_id, caps, worker.context.clock, life.direction,
                  response_of(worker.context.settings.in_force()->wheel_settings, guid));
    // The ticks start after the sweep: the event detector's references are those after it.
    worker.tick.emplace(worker.context, effect_id);
    worker.tick->wheel_guid = guid;
}

// While a wheel is in use: a new joystick count or a new choice lists the wheels again; the
// wheel in use is let go when the player chose another one (or one that is absent).
void look_again(FfbWorker& worker) {
    WheelLife& life = worker.life;
    const int joysticks = worker.wheel.joystick_count();
    std::optional<WheelIdentity> choice = wheel_choice(worker);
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
    life.next_search = worker.context.clock.monotonic();
}

// The wheel in use went away.
void lose(FfbWorker& worker, double now, std::ostream& out) {
    WheelLife& life = worker.life;
    let_go(worker);
    life.lost = true;
    life.missing = true;
    life.next_search = now + WHEEL_SEARCH_PERIOD;
    State& state = worker.context.state;
    WheelReport report = state.wheel_state.load();
    report.status = WheelStatus::lost;
    state.wheel_state.store(std::move(report));
    out << "volante desconectado" << std::endl;
    tell(worker, "Volante desconectado");
    worker.context.monitor.note("Volante desconectado: " + life.current.name);
}

}  // namespace

bool ffb_start(FfbWorker& worker, std::ostream& out) {
    worker.wheel.init();
    return ffb_search(worker, out);
}

bool ffb_search(FfbWorker& worker, std::ostream& out) {
    Wheel& wheel = worker.wheel;
    WheelLife& life = worker.life;
    life.next_search = worker.context.clock.monotonic() + WHEEL_SEARCH_PERIOD;
    wheel.update();
    const int joysticks = wheel.joystick_count();
    const std::vector<WheelCandidate> wheels = list_wheels(wheel, joysticks);
    const std::optional<WheelIdentity> choice = wheel_choice(worker);
    const std::optional<std::size_t> pick = pick_wheel(wheels, choice);
    std::unique_ptr<WheelDevice> device = pick ? open_wheel(wheel, wheels[*pick].index) : nullptr;
    const bool first_search = !life.searched;
    life.searched = true;

    if (!device) {
        const WheelStatus status = !wheels.empty() && choice ? WheelStatus::waiting
                                   : life.lost               ? WheelStatus::lost
                                                             : WheelStatus::searching;
        publish(worker, status, wheels);
        if (first_search && wheels.empty()) {
            out << "nenhum volante com force feedback encontrado" << std::endl;
            tell(worker, "Nenhum volante com force feedback encontrado; procurando...");
            worker.context.monitor.note("Nenhum volante com force feedback encontrado");
        }
        life.missing = true;
        return false;
    }

    life.current = wheels[*pick].identity;
    life.joysticks_seen = joysticks;
    life.choice_seen = choice;
    take(worker, std::move(device), out);
    life.lost = false;
    life.loss = LossWatch{};
    life.next_check = worker.context.clock.monotonic() + WHEEL_SEARCH_PERIOD;
    publish(worker, WheelStatus::in_use, wheels);
    worker.context.monitor.note("Volante encontrado: " + life.current.name);
    if (std::exchange(life.missing, false))
        tell(worker, "Volante conectado: " + life.current.name);
    return true;
}

void ffb_step(FfbWorker& worker, std::ostream& out) {
    WheelLife& life = worker.life;
    Clock& clock = worker.context.clock;
    if (!life.device) {
        turn_down_requests(worker);
        const double now = clock.monotonic();
        if (now < life.next_search)
            clock.sleep(life.next_search - now);
        else
            ffb_search(worker, out);
        return;
    }

    TickState& tick = *worker.tick;
    take_requests(worker);
    if (worker.measure)
        measure_tick(worker);
    else
        ffb_tick(worker.context, *life.device, tick);
    const double now = clock.monotonic();
    // Updates of an effect that was never created fail from the start; that wheel is not gone.
    if (life.loss.gone(life.device->attached(), tick.effect_id < 0 || tick.update_ok, now)) {
        lose(worker, now, out);
        return;
    }
    follow_buttons(worker, now);
    if (now >= life.next_check) {
        life.next_check = now + WHEEL_SEARCH_PERIOD;
        look_again(worker);
        if (!life.device)
            return;
    }
    clock.sleep(0.008);
}

void ffb_loop(const FfbContext& context, Wheel& wheel, std::ostream& out,
              std::function<void(const std::string&)> notify, PlayerActions& actions) {
    FfbWorker worker{context, wheel, std::move(notify), &actions};
    ffb_start(worker, out);
    for (;;)
        ffb_step(worker, out);
}

}  // namespace ffb
