/* A steering wheel's rim with mass, for the test wheels: inertia, viscous damping, Coulomb
 * friction with stiction, end stops, and a motor whose torque follows the constant force's level
 * a latency after each update. Written in C so that the fake host SDL2 under Wine and the C++
 * test wheels share one model.
 *
 * Signs: a positive level pushes the rim toward negative positions (the force comes from +x);
 * the caller turns a direction into that sign. Time is the caller's, in seconds: the state is
 * integrated in steps of at most RIM_STEP up to the time of each reading, so the motion does
 * not depend on how often it is read. */
#ifndef FFB_RIM_MODEL_H
#define FFB_RIM_MODEL_H

#ifdef __cplusplus
extern "C" {
#endif

#define RIM_STEP 0.0001       /* seconds, the longest integration step */
#define RIM_PENDING_MAX 64    /* level updates on their way to the motor */
#define RIM_AXIS_SPAN 65536.0 /* axis units over the rotation range */

typedef struct RimKind {
    const char* name;
    double peak_torque; /* N m at level 32767 and gain 100 % */
    double friction;    /* N m, Coulomb; also the torque the rim needs to break away */
    double inertia;     /* kg m^2 */
    double damping;     /* N m s / rad, viscous */
    double latency;     /* seconds from an update to the motor's torque */
    double rotation;    /* degrees from one end stop to the other */
} RimKind;

/* The usual kinds of wheel: gear-driven, belt-driven, and direct drive at both ends of its
 * torque range. */
extern const RimKind RIM_GEAR;
extern const RimKind RIM_BELT;
extern const RimKind RIM_DIRECT;
extern const RimKind RIM_DIRECT_LIGHT;
/* NULL for a name that is none of "gear", "belt", "direct", "direct-light". */
const RimKind* rim_kind_named(const char* name);

typedef struct RimPending {
    double at;
    double level;
} RimPending;

typedef enum RimHand { RIM_FREE, RIM_HELD } RimHand;

typedef struct Rim {
    RimKind kind;
    double gain;     /* the device gain, 0..1 */
    double angle;    /* radians from the centre, positive toward positive positions */
    double velocity; /* radians a second */
    double time;     /* integrated up to */
    double level;    /* the level the motor is driven by now */
    RimPending pending[RIM_PENDING_MAX];
    int pending_count;
    RimHand hand;
    double hand_angle; /* where the hand held the rim at hand_since */
    double hand_velocity;
    double hand_since;
} Rim;

/* A rim at rest at `angle` degrees, the motor at level 0, free. */
void rim_init(Rim* rim, const RimKind* kind, double angle_degrees, double now);
/* The device gain in percent, as SDL_HapticSetGain takes it. */
void rim_set_gain(Rim* rim, int gain_percent);
/* An update of the level: the motor follows it from now + latency. Updates closer together
 * than the motor can follow replace the last one still on its way once the queue is full. */
void rim_set_level(Rim* rim, double level, double now);
/* Integrates up to `now` (a time before the last one changes nothing). */
void rim_advance(Rim* rim, double now);
/* The position as the wheel's first axis reports it, -32768..32767. */
int rim_axis(const Rim* rim);
double rim_degrees(const Rim* rim);
/* A hand takes the rim at `angle` degrees and turns it at `degrees_per_second` from now on. */
void rim_hold(Rim* rim, double angle_degrees, double degrees_per_second, double now);
/* The hand lets go: the rim goes on from where it is, at the speed the hand gave it. */
void rim_let_go(Rim* rim, double now);
/* The level at which the motor's torque just overcomes the friction, as a share of full scale
 * in percent: friction / (peak torque x gain). */
double rim_breakaway_percent(const Rim* rim);

#ifdef __cplusplus
}
#endif

#endif
