/*
 * Moves a simulated wheel rim through time under a motor, friction and a hand. Levels wait in a
 * queue until their latency has passed; rim_advance takes them out as they fall due and integrates
 * the motion between those moments. The calls that change the level or the hand first advance to
 * their own time, so what went before is computed under the old conditions. Readings do not
 * advance the rim, so the caller does that first.
 */
#include "rim_model.h"

#include <math.h>
#include <string.h>

/* The values go by position, in the order of RimKind's fields: peak torque, friction, inertia,
   damping, latency, rotation. */
const RimKind RIM_GEAR = {"gear", 2.2, 0.1, 0.02, 0.01, 0.004, 900.0};
const RimKind RIM_BELT = {"belt", 5.0, 0.08, 0.03, 0.006, 0.003, 900.0};
const RimKind RIM_DIRECT = {"direct", 20.0, 0.03, 0.03, 0.002, 0.002, 900.0};
const RimKind RIM_DIRECT_LIGHT = {"direct-light", 8.0, 0.03, 0.04, 0.002, 0.001, 900.0};

static const double PI = 3.14159265358979323846;

const RimKind* rim_kind_named(const char* name) {
    const RimKind* kinds[] = {&RIM_GEAR, &RIM_BELT, &RIM_DIRECT, &RIM_DIRECT_LIGHT};
    for (unsigned i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
        if (name && strcmp(name, kinds[i]->name) == 0)
            return kinds[i];
    }
    return NULL;
}

static double radians(double degrees) {
    return degrees * PI / 180.0;
}

/* The centre is angle 0, so the stops lie at plus and minus this: 900 degrees give about 7.854
   radians to each side. */
static double half_range(const Rim* rim) {
    return radians(rim->kind.rotation) / 2.0;
}

void rim_init(Rim* rim, const RimKind* kind, double angle_degrees, double now) {
    memset(rim, 0, sizeof *rim);
    rim->kind = *kind;
    rim->gain = 1.0;
    rim->angle = radians(angle_degrees);
    rim->time = now;
    rim->hand = RIM_FREE;
}

void rim_set_gain(Rim* rim, int gain_percent) {
    rim->gain = (gain_percent < 0 ? 0 : gain_percent > 100 ? 100 : gain_percent) / 100.0;
}

void rim_set_level(Rim* rim, double level, double now) {
    rim_advance(rim, now);
    /* With the queue full, the newest waiting entry gives up its slot, and the update written
       there brings its own later arrival time. The entries stay in order of time, which
       take_pending relies on. */
    if (rim->pending_count == RIM_PENDING_MAX)
        --rim->pending_count;
    rim->pending[rim->pending_count].at = now + rim->kind.latency;
    rim->pending[rim->pending_count].level = level;
    ++rim->pending_count;
}

/* The levels that reached the motor by `t`. */
static void take_pending(Rim* rim, double t) {
    int taken = 0;
    while (taken < rim->pending_count && rim->pending[taken].at <= t)
        rim->level = rim->pending[taken++].level;
    if (taken > 0) {
        memmove(rim->pending, rim->pending + taken,
                sizeof rim->pending[0] * (unsigned)(rim->pending_count - taken));
        rim->pending_count -= taken;
    }
}

static void step(Rim* rim, double dt) {
    const RimKind* k = &rim->kind;
    /* The minus makes a positive level push toward negative angles. For the gear rim at level
       32767 and full gain this is -2.2 N m. */
    const double motor = -(rim->level / 32767.0) * rim->gain * k->peak_torque;
    const double driving = motor - k->damping * rim->velocity;
    double velocity = rim->velocity;
    if (velocity == 0.0) {
        /* Stiction: the rim stays until the torque overcomes the friction. */
        if (fabs(driving) <= k->friction)
            return;
        /* Only the torque beyond the friction accelerates the rim. The gear rim at rest under -2.2
           N m keeps -2.1, which over 0.02 kg m^2 is -105 rad/s^2, or -0.0105 rad/s after a step of
           0.0001 s. */
        velocity += (driving - copysign(k->friction, driving)) / k->inertia * dt;
    } else {
        const double next =
            velocity + (driving - copysign(k->friction, velocity)) / k->inertia * dt;
        /* Friction stops the rim; it never turns it back. */
        velocity = (next > 0.0) == (velocity > 0.0) ? next : 0.0;
    }
    /* The new velocity moves the angle, not the one the step began with. */
    double angle = rim->angle + velocity * dt;
    const double stop = half_range(rim);
    /* An end stop takes all the speed that runs into it. */
    if ((angle >= stop && velocity > 0.0) || (angle <= -stop && velocity < 0.0)) {
        angle = angle > 0.0 ? stop : -stop;
        velocity = 0.0;
    }
    rim->angle = angle;
    rim->velocity = velocity;
}

void rim_advance(Rim* rim, double now) {
    if (rim->hand == RIM_HELD) {
        take_pending(rim, now);
        if (now > rim->time) {
            const double stop = half_range(rim);
            /* Computed from where the hand took hold rather than added up step by step, so the
               number of readings brings in no rounding drift. */
            double angle = rim->hand_angle + rim->hand_velocity * (now - rim->hand_since);
            angle = angle > stop ? stop : angle < -stop ? -stop : angle;
            rim->angle = angle;
            rim->velocity = rim->hand_velocity;
            rim->time = now;
        }
        return;
    }
    while (rim->time < now) {
        /* A step never spans the moment a level reaches the motor. */
        double until = now;
        if (rim->pending_count > 0 && rim->pending[0].at < until)
            until = rim->pending[0].at;
        if (until - rim->time > RIM_STEP)
            until = rim->time + RIM_STEP;
        /* Levels due at the start of the step must be in force before it is integrated. */
        take_pending(rim, rim->time);
        step(rim, until - rim->time);
        rim->time = until;
    }
    /* A level due exactly at the end is taken here, so rim->level is up to date on return. */
    take_pending(rim, rim->time);
}

int rim_axis(const Rim* rim) {
    /* Adding 0.5 before floor rounds to the nearest unit: 90 of 900 degrees is 6553.6, read as
       6554. The right stop gives 32768, one more than the axis can report, hence the limit below. */
    const double units = floor(rim->angle / radians(rim->kind.rotation) * RIM_AXIS_SPAN + 0.5);
    return units > 32767.0 ? 32767 : units < -32768.0 ? -32768 : (int)units;
}

double rim_degrees(const Rim* rim) {
    return rim->angle * 180.0 / PI;
}

void rim_hold(Rim* rim, double angle_degrees, double degrees_per_second, double now) {
    rim_advance(rim, now);
    rim->hand = RIM_HELD;
    rim->hand_angle = radians(angle_degrees);
    rim->hand_velocity = radians(degrees_per_second);
    rim->hand_since = now;
    rim->angle = rim->hand_angle;
    rim->velocity = rim->hand_velocity;
}

void rim_let_go(Rim* rim, double now) {
    /* Advanced while still held, so the rim starts its free motion from the hand's latest angle
       and speed. */
    rim_advance(rim, now);
    rim->hand = RIM_FREE;
}

double rim_breakaway_percent(const Rim* rim) {
    /* The gear rim at full gain gives 100 x 0.1 / 2.2, about 4.5 percent; half the gain doubles
       it. */
    return 100.0 * rim->kind.friction / (rim->kind.peak_torque * rim->gain);
}
