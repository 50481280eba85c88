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

void tell(FfbWorker& worker, std::ostream& out, const WheelNews& news) {
    worker.context.monitor.note(news.journal);
    if (!news.out.empty())
        out << news.out << std::endl;
    if (!news.tray.empty() && worker.notify)
        worker.notify(news.tray);
}

namespace {

void publish(FfbWorker& worker, WheelStatus status, const std::vector<WheelCandidate>& wheels) {
    WheelReport report{status, worker.life.current, {}};
    for (const WheelCandidate& candidate : wheels)
        report.wheels.push_back(candidate.identity);
    worker.status.wheel_state.store(std::move(report));
}

std::optional<WheelIdentity> wheel_choice(const FfbWorker& worker) {
    return worker.context.settings.in_force()->wheel;
}

// The page's requests, taken by the worker that holds the wheel.
void take_requests(FfbWorker& worker) {
    WheelTasks& tasks = worker.tasks;
    const double now = worker.context.clock.monotonic();
    if (tasks.take_listen())
        listen_for_press(worker, now);
    if (tasks.take_measure())
        start_measure(worker, now);
}

// Without a wheel nothing the page asks of one can be done.
void turn_down_requests(FfbWorker& worker) {
    WheelTasks& tasks = worker.tasks;
    if (tasks.take_listen())
        tasks.end_listen();
    if (tasks.take_measure())
        tasks.report_measure({MeasureStage::failed, std::nullopt, std::string(MEASURE_NO_WHEEL)});
}

// Closes the wheel in use; closing its haptic device also ends its effect. What was asked of it
// ends with it.
void let_go(FfbWorker& worker) {
    fail_measure(worker, MEASURE_WHEEL_LOST);
    drop_buttons(worker);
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
        tell(worker, out,
             {.journal = "Volante recusou o efeito cartesiano; usando o eixo de direcao",
              .out = "volante recusou o efeito cartesiano; usando o eixo de direcao"});
    }
    device.set_gain(60);
    device.run_effect(effect_id);
    const std::string& guid = life.current.guid;
    startup_sweep(device, effect_id, caps, worker.context.clock, life.direction,
                  response_of(worker.context.settings.in_force()->wheel_settings, guid));
    // The ticks start after the sweep: the event detector's references are those after it.
    worker.tick.emplace(worker.context, effect_id);
    worker.tick->wheel_guid = guid;
    life.next_tick = worker.context.clock.monotonic();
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
    WheelReport report = worker.status.wheel_state.load();
    report.status = WheelStatus::lost;
    worker.status.wheel_state.store(std::move(report));
    tell(worker, out,
         {.journal = "Volante desconectado: " + life.current.name,
          .out = "volante desconectado",
          .tray = "Volante desconectado"});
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
            tell(worker, out,
                 {.journal = "Nenhum volante com force feedback encontrado",
                  .out = "nenhum volante com force feedback encontrado",
                  .tray = "Nenhum volante com force feedback encontrado; procurando..."});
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
    const bool was_missing = std::exchange(life.missing, false);
    tell(worker, out,
         {.journal = "Volante encontrado: " + life.current.name,
          .tray = was_missing ? "Volante conectado: " + life.current.name : std::string()});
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
    // From one due time to the next, so that neither the tick's own time nor a pause ending late
    // slows the rate; a worker held up for longer than a period starts again from now rather than
    // catching up in a burst.
    const double period = worker.measure ? TICK_PERIOD : 1.0 / tick.rate;
    const double paused_at = clock.monotonic();
    life.next_tick = std::max(life.next_tick + period, paused_at);
    clock.sleep(life.next_tick - paused_at);
}

void ffb_loop(FfbWorker& worker, std::ostream& out) {
    ffb_start(worker, out);
    for (;;)
        ffb_step(worker, out);
}

}  // namespace ffb
