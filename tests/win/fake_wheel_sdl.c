/* A stand-in for the host's libSDL2-2.0.so.0 that Wine's joystick driver (winebus.sys) loads by
 * name: it presents one force-feedback wheel, so the Windows program under Wine reaches a wheel
 * through the very path a player's copy takes (SDL2's DirectInput haptics, Wine's HID
 * force-feedback reports, winebus), and it records every haptic call that arrives.
 *
 * Built as a native Linux library with the soname libSDL2-2.0.so.0 and found first on the
 * LD_LIBRARY_PATH of the process that starts the Wine server. It reads and writes two files in
 * the folder named by FFB_FAKE_WHEEL_DIR:
 *   wheel       "absent", or the wheel's position (a decimal integer, -32768..32767) while it is
 *               plugged in; a missing or unreadable file counts as absent. Read every 20 ms; the
 *               wheel is placed there whenever the number changes.
 *   buttons     the numbers of the buttons held down (0..15, separated by spaces); none when
 *               missing. Read every 20 ms.
 *   breakaway   a level: when the file exists the wheel has friction. It stands still while the
 *               constant force's level is below this in magnitude, and at or above it turns by
 *               itself, 2 units every 20 ms (slowly, as a wheel just broken away does), pushed
 *               away from the level's side (a force toward +x moves it toward negative
 *               positions, as the centring spring pulls).
 *   rim         a kind of rim with mass ("gear", "belt", "direct" or "direct-light", as
 *               tests/support/rim_model.h names them); read every 20 ms. While it names one, the
 *               wheel file only plugs the wheel in and out: the axis is the rim, which the
 *               constant force's motor turns (the device gain scales it), integrated on the
 *               monotonic clock up to every report of the axis (every 2 ms, when it moved) and
 *               every SDL_JoystickGetAxis. A new kind takes over the rim where it is.
 *   hand        how a hand takes the rim, applied whenever its line changes; read every 20 ms:
 *               "hold DEG" (held still at DEG degrees from the centre, positive toward positive
 *               positions), "turn DEG DEG_PER_S" (taken at DEG and turned steadily), or "free"
 *               (let go; also when the file is missing).
 *   rim.log     with a rim, one line each time it is read, appended: "SECONDS DEGREES
 *               held|free", the monotonic clock's time and the rim's angle.
 *   haptic.log  one line per haptic call, appended:
 *               new|update ID constant|other polar|cartesian|spherical|steering DIR0 LEVEL NS
 *               (NS: the monotonic clock in nanoseconds, for timing a level against its cause)
 *               gain N, run ID ITERATIONS, stop ID, stopall, destroy ID, autocenter N, pause,
 *               unpause, open, close; and "plugged" / "unplugged" when the wheel's presence
 *               changes as winebus learns of it.
 *
 * winebus resolves every function below (it drops SDL altogether if one is missing) and calls
 * them from several threads, so every one takes the one lock. */

#include <SDL.h>

#include "tests/support/rim_model.h"

#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Only the addresses matter to winebus; it never looks inside. */
struct fake_device {
    int unused;
};
static struct fake_device joystick_object, haptic_object;
#define JOYSTICK ((SDL_Joystick*)&joystick_object)
#define HAPTIC ((SDL_Haptic*)&haptic_object)

#define WHEEL_NAME "Ostravik Test Wheel"
#define POLL_MS 20
#define RIM_POLL_MS 2
#define MAX_PUSHED 16
#define BUTTONS 16
#define TURN_PER_POLL 2

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t pushed_cond = PTHREAD_COND_INITIALIZER;
static SDL_Event pushed[MAX_PUSHED];
static int pushed_count;
static Uint32 next_user_event = SDL_USEREVENT;

/* What winebus has been told: whether the wheel is plugged in, its instance id (new for every
 * arrival, as SDL gives) and its position. */
static int announced_present;
static int announced_position;
static int placed_position; /* the wheel file's number last applied */
static unsigned announced_buttons;
/* The constant force's level as the last update gave it, signed toward +x. */
static int force_level;
static SDL_JoystickID instance_id = -1;
static SDL_JoystickID next_instance_id;
static Uint32 last_poll_ms;
/* The rim, while the rim file names a kind; the gain and level that drive it are kept without
 * one too, so that a rim mounted later starts from them. */
static int rim_mounted;
static Rim rim;
static char rim_name[32];
static char hand_line[128];
static Uint32 last_rim_ms;
static int device_gain = 100;
static int next_effect_id;

static Uint32 now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (Uint32)(now.tv_sec * 1000u + now.tv_nsec / 1000000);
}

static long long now_ns(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

static double now_seconds(void) {
    return (double)now_ns() / 1e9;
}

static const char* folder(void) {
    const char* dir = getenv("FFB_FAKE_WHEEL_DIR");
    return dir ? dir : ".";
}

static void record(const char* format, ...) {
    char path[4096];
    snprintf(path, sizeof path, "%s/haptic.log", folder());
    FILE* log = fopen(path, "a");
    if (!log)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(log, format, args);
    va_end(args);
    fputc('\n', log);
    fclose(log);
}

/* Present: 1 and the position; absent: 0. */
static int read_wheel(int* position) {
    char path[4096];
    snprintf(path, sizeof path, "%s/wheel", folder());
    FILE* file = fopen(path, "r");
    if (!file)
        return 0;
    long value = 0;
    const int read = fscanf(file, "%ld", &value);
    fclose(file);
    if (read != 1 || value < -32768 || value > 32767)
        return 0;
    *position = (int)value;
    return 1;
}

/* The buttons held down, as bits; none when the file is missing. */
static unsigned read_buttons(void) {
    char path[4096];
    snprintf(path, sizeof path, "%s/buttons", folder());
    FILE* file = fopen(path, "r");
    if (!file)
        return 0;
    unsigned down = 0;
    int button = 0;
    while (fscanf(file, "%d", &button) == 1) {
        if (button >= 0 && button < BUTTONS)
            down |= 1u << button;
    }
    fclose(file);
    return down;
}

/* The breakaway level; 0 without friction. */
static int read_breakaway(void) {
    char path[4096];
    snprintf(path, sizeof path, "%s/breakaway", folder());
    FILE* file = fopen(path, "r");
    if (!file)
        return 0;
    int level = 0;
    if (fscanf(file, "%d", &level) != 1)
        level = 0;
    fclose(file);
    return level > 0 ? level : 0;
}

/* The first line of the file `name` in the folder, without its end; "" when missing. */
static void read_line(const char* name, char* line, size_t size) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder(), name);
    line[0] = '\0';
    FILE* file = fopen(path, "r");
    if (!file)
        return;
    if (!fgets(line, (int)size, file))
        line[0] = '\0';
    fclose(file);
    line[strcspn(line, "\r\n")] = '\0';
}

/* Mounts, swaps or takes away the rim as its file says, and gives it to the hand as the hand
 * file says; called with the lock held. */
static void read_rim_files(void) {
    char name[sizeof rim_name];
    read_line("rim", name, sizeof name);
    const RimKind* kind = rim_kind_named(name);
    const double now = now_seconds();
    if (!kind) {
        rim_mounted = 0;
        rim_name[0] = '\0';
        return;
    }
    if (!rim_mounted || strcmp(name, rim_name) != 0) {
        const double degrees =
            rim_mounted ? rim_degrees(&rim) : announced_position * kind->rotation / RIM_AXIS_SPAN;
        rim_init(&rim, kind, degrees, now);
        rim_set_gain(&rim, device_gain);
        rim_set_level(&rim, force_level, now);
        rim_mounted = 1;
        snprintf(rim_name, sizeof rim_name, "%s", name);
        strcpy(hand_line, "free");
    }
    char hand[sizeof hand_line];
    read_line("hand", hand, sizeof hand);
    if (!hand[0])
        strcpy(hand, "free");
    if (strcmp(hand, hand_line) == 0)
        return;
    strcpy(hand_line, hand);
    double degrees = 0.0, speed = 0.0;
    if (strcmp(hand, "free") == 0)
        rim_let_go(&rim, now);
    else if (sscanf(hand, "hold %lf", &degrees) == 1)
        rim_hold(&rim, degrees, 0.0, now);
    else if (sscanf(hand, "turn %lf %lf", &degrees, &speed) == 2)
        rim_hold(&rim, degrees, speed, now);
}

/* The rim's position now, logged; called with the lock held while it is mounted. */
static int rim_position(void) {
    const double now = now_seconds();
    rim_advance(&rim, now);
    char path[4096];
    snprintf(path, sizeof path, "%s/rim.log", folder());
    FILE* log = fopen(path, "a");
    if (log) {
        fprintf(log, "%.6f %.3f %s\n", now, rim_degrees(&rim),
                rim.hand == RIM_HELD ? "held" : "free");
        fclose(log);
    }
    return rim_axis(&rim);
}

/* The wheel's axis moved to `position`, if it did; called with the lock held. */
static int axis_event(SDL_Event* event, int position) {
    if (position == announced_position)
        return 0;
    announced_position = position;
    memset(event, 0, sizeof *event);
    event->jaxis.type = SDL_JOYAXISMOTION;
    event->jaxis.which = instance_id;
    event->jaxis.axis = 0;
    event->jaxis.value = (Sint16)position;
    return 1;
}

/* The next event the wheel's files or its rim call for, if any; called with the lock held. */
static int wheel_event(SDL_Event* event) {
    const Uint32 now = now_ms();
    if (now - last_poll_ms < POLL_MS) {
        /* Between the reads of the files a rim still reports its motion. */
        if (!rim_mounted || !announced_present || now - last_rim_ms < RIM_POLL_MS)
            return 0;
        last_rim_ms = now;
        return axis_event(event, rim_position());
    }
    last_poll_ms = now;
    int position = 0;
    const int present = read_wheel(&position);
    memset(event, 0, sizeof *event);
    if (present && !announced_present) {
        announced_present = 1;
        announced_position = placed_position = position;
        announced_buttons = 0;
        instance_id = next_instance_id++;
        event->jdevice.type = SDL_JOYDEVICEADDED;
        event->jdevice.which = 0; /* the device index */
        record("plugged");
        return 1;
    }
    if (!present && announced_present) {
        announced_present = 0;
        event->jdevice.type = SDL_JOYDEVICEREMOVED;
        event->jdevice.which = instance_id;
        record("unplugged");
        return 1;
    }
    if (!present)
        return 0;
    const unsigned buttons = read_buttons();
    if (buttons != announced_buttons) {
        /* One change per event: the lowest button that changed. */
        int button = 0;
        while (!(((buttons ^ announced_buttons) >> button) & 1u))
            ++button;
        announced_buttons ^= 1u << button;
        const int down = (int)((buttons >> button) & 1u);
        event->jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event->jbutton.which = instance_id;
        event->jbutton.button = (Uint8)button;
        event->jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        return 1;
    }
    read_rim_files();
    const int breakaway = read_breakaway();
    if (rim_mounted) {
        last_rim_ms = now;
        position = rim_position();
    } else if (position != placed_position) {
        placed_position = position;
    } else if (breakaway > 0 && abs(force_level) >= breakaway) {
        position = announced_position + (force_level > 0 ? -TURN_PER_POLL : TURN_PER_POLL);
        position = position < -32768 ? -32768 : position > 32767 ? 32767 : position;
    }
    return axis_event(event, position);
}

static const char* direction_name(Uint8 type) {
    switch (type) {
        case SDL_HAPTIC_POLAR:
            return "polar";
        case SDL_HAPTIC_CARTESIAN:
            return "cartesian";
        case SDL_HAPTIC_SPHERICAL:
            return "spherical";
        case SDL_HAPTIC_STEERING_AXIS:
            return "steering";
        default:
            return "unknown";
    }
}

static void record_effect(const char* what, int id, const SDL_HapticEffect* effect) {
    if (effect->type == SDL_HAPTIC_CONSTANT) {
        record("%s %d constant %s %d %d %lld", what, id,
               direction_name(effect->constant.direction.type),
               (int)effect->constant.direction.dir[0], (int)effect->constant.level, now_ns());
    } else {
        record("%s %d other %d", what, id, (int)effect->type);
    }
}

/* Library and events. */

const char* SDL_GetError(void) {
    return "";
}

int SDL_Init(Uint32 flags) {
    (void)flags;
    return 0;
}

Uint32 SDL_GetTicks(void) {
    return now_ms();
}

Uint32 SDL_RegisterEvents(int count) {
    pthread_mutex_lock(&lock);
    const Uint32 first = next_user_event;
    next_user_event += (Uint32)count;
    pthread_mutex_unlock(&lock);
    return first;
}

int SDL_PushEvent(SDL_Event* event) {
    pthread_mutex_lock(&lock);
    const int queued = pushed_count < MAX_PUSHED;
    if (queued) {
        pushed[pushed_count++] = *event;
        pthread_cond_signal(&pushed_cond);
    }
    pthread_mutex_unlock(&lock);
    return queued ? 1 : -1;
}

int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    const Uint32 deadline = now_ms() + (Uint32)(timeout < 0 ? 0 : timeout);
    pthread_mutex_lock(&lock);
    int found = 0;
    for (;;) {
        if (pushed_count > 0) {
            *event = pushed[0];
            memmove(pushed, pushed + 1, sizeof pushed[0] * (size_t)--pushed_count);
            found = 1;
            break;
        }
        if (wheel_event(event)) {
            found = 1;
            break;
        }
        const Uint32 now = now_ms();
        if ((Sint32)(deadline - now) <= 0)
            break;
        struct timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        const Uint32 poll_ms = rim_mounted ? RIM_POLL_MS : POLL_MS;
        const Uint32 wait_ms =
            (Sint32)(deadline - now) < (Sint32)poll_ms ? deadline - now : poll_ms;
        until.tv_nsec += (long)wait_ms * 1000000L;
        until.tv_sec += until.tv_nsec / 1000000000L;
        until.tv_nsec %= 1000000000L;
        pthread_cond_timedwait(&pushed_cond, &lock, &until);
    }
    pthread_mutex_unlock(&lock);
    return found;
}

/* Joystick. */

int SDL_JoystickEventState(int state) {
    return state == SDL_QUERY ? SDL_ENABLE : state;
}

SDL_Joystick* SDL_JoystickOpen(int device_index) {
    pthread_mutex_lock(&lock);
    const int present = device_index == 0 && announced_present;
    pthread_mutex_unlock(&lock);
    return present ? JOYSTICK : NULL;
}

void SDL_JoystickClose(SDL_Joystick* joystick) {
    (void)joystick;
}

SDL_JoystickGUID SDL_JoystickGetGUID(SDL_Joystick* joystick) {
    (void)joystick;
    SDL_JoystickGUID guid;
    for (int i = 0; i < 16; ++i)
        guid.data[i] = (Uint8)(0xf0 + i);
    return guid;
}

void SDL_JoystickGetGUIDString(SDL_JoystickGUID guid, char* text, int size) {
    if (size <= 0)
        return;
    text[0] = '\0';
    for (int i = 0; i < 16 && 2 * i + 2 < size; ++i)
        snprintf(text + 2 * i, 3, "%02x", guid.data[i]);
}

SDL_JoystickID SDL_JoystickInstanceID(SDL_Joystick* joystick) {
    (void)joystick;
    pthread_mutex_lock(&lock);
    const SDL_JoystickID id = instance_id;
    pthread_mutex_unlock(&lock);
    return id;
}

const char* SDL_JoystickName(SDL_Joystick* joystick) {
    (void)joystick;
    return WHEEL_NAME;
}

SDL_JoystickType SDL_JoystickGetType(SDL_Joystick* joystick) {
    (void)joystick;
    return SDL_JOYSTICK_TYPE_WHEEL;
}

Uint16 SDL_JoystickGetVendor(SDL_Joystick* joystick) {
    (void)joystick;
    return 0x1209;
}

Uint16 SDL_JoystickGetProduct(SDL_Joystick* joystick) {
    (void)joystick;
    return 0xffb0;
}

Uint16 SDL_JoystickGetProductVersion(SDL_Joystick* joystick) {
    (void)joystick;
    return 1;
}

const char* SDL_JoystickGetSerial(SDL_Joystick* joystick) {
    (void)joystick;
    return "FFB0001";
}

/* The steering axis and a pedal, which rests at 0. Wine's driver gives the wheel two force
 * axes and DirectInput drives an axis only if the device has it: with one axis the effect has
 * a single axis, whose direction DirectInput under Wine drops, so both sides of the sweep
 * would arrive alike. */
int SDL_JoystickNumAxes(SDL_Joystick* joystick) {
    (void)joystick;
    return 2;
}

int SDL_JoystickNumButtons(SDL_Joystick* joystick) {
    (void)joystick;
    return BUTTONS;
}

Uint8 SDL_JoystickGetButton(SDL_Joystick* joystick, int button) {
    (void)joystick;
    pthread_mutex_lock(&lock);
    const Uint8 down = button >= 0 && button < BUTTONS && ((announced_buttons >> button) & 1u);
    pthread_mutex_unlock(&lock);
    return down;
}

int SDL_JoystickNumBalls(SDL_Joystick* joystick) {
    (void)joystick;
    return 0;
}

int SDL_JoystickNumHats(SDL_Joystick* joystick) {
    (void)joystick;
    return 0;
}

Sint16 SDL_JoystickGetAxis(SDL_Joystick* joystick, int axis) {
    (void)joystick;
    pthread_mutex_lock(&lock);
    const int position = axis != 0 ? 0 : rim_mounted ? rim_position() : announced_position;
    pthread_mutex_unlock(&lock);
    return (Sint16)position;
}

Uint8 SDL_JoystickGetHat(SDL_Joystick* joystick, int hat) {
    (void)joystick;
    (void)hat;
    return SDL_HAT_CENTERED;
}

int SDL_JoystickIsHaptic(SDL_Joystick* joystick) {
    (void)joystick;
    return 1;
}

/* No rumble: a wheel's force goes through the physical effects alone. */
int SDL_JoystickRumble(SDL_Joystick* joystick, Uint16 low, Uint16 high, Uint32 duration_ms) {
    (void)joystick;
    (void)low;
    (void)high;
    (void)duration_ms;
    return -1;
}

int SDL_JoystickRumbleTriggers(SDL_Joystick* joystick, Uint16 left, Uint16 right,
                               Uint32 duration_ms) {
    (void)joystick;
    (void)left;
    (void)right;
    (void)duration_ms;
    return -1;
}

/* Game controller: the wheel is none. */

SDL_bool SDL_IsGameController(int joystick_index) {
    (void)joystick_index;
    return SDL_FALSE;
}

SDL_GameController* SDL_GameControllerOpen(int joystick_index) {
    (void)joystick_index;
    return NULL;
}

void SDL_GameControllerClose(SDL_GameController* controller) {
    (void)controller;
}

Sint16 SDL_GameControllerGetAxis(SDL_GameController* controller, SDL_GameControllerAxis axis) {
    (void)controller;
    (void)axis;
    return 0;
}

Uint8 SDL_GameControllerGetButton(SDL_GameController* controller, SDL_GameControllerButton button) {
    (void)controller;
    (void)button;
    return 0;
}

const char* SDL_GameControllerName(SDL_GameController* controller) {
    (void)controller;
    return NULL;
}

int SDL_GameControllerEventState(int state) {
    return state == SDL_QUERY ? SDL_ENABLE : state;
}

int SDL_GameControllerAddMapping(const char* mapping) {
    (void)mapping;
    return 0;
}

/* Haptic: every call is recorded. */

SDL_Haptic* SDL_HapticOpenFromJoystick(SDL_Joystick* joystick) {
    (void)joystick;
    pthread_mutex_lock(&lock);
    record("open");
    pthread_mutex_unlock(&lock);
    return HAPTIC;
}

void SDL_HapticClose(SDL_Haptic* haptic) {
    (void)haptic;
    pthread_mutex_lock(&lock);
    record("close");
    pthread_mutex_unlock(&lock);
}

unsigned int SDL_HapticQuery(SDL_Haptic* haptic) {
    (void)haptic;
    return SDL_HAPTIC_CONSTANT | SDL_HAPTIC_SPRING | SDL_HAPTIC_DAMPER | SDL_HAPTIC_GAIN |
           SDL_HAPTIC_AUTOCENTER;
}

int SDL_HapticNumAxes(SDL_Haptic* haptic) {
    (void)haptic;
    return 2;
}

int SDL_HapticNewEffect(SDL_Haptic* haptic, SDL_HapticEffect* effect) {
    (void)haptic;
    pthread_mutex_lock(&lock);
    const int id = next_effect_id++;
    record_effect("new", id, effect);
    pthread_mutex_unlock(&lock);
    return id;
}

int SDL_HapticUpdateEffect(SDL_Haptic* haptic, int effect, SDL_HapticEffect* data) {
    (void)haptic;
    pthread_mutex_lock(&lock);
    record_effect("update", effect, data);
    if (data->type == SDL_HAPTIC_CONSTANT) {
        /* Wine gives +x as the spherical angle 25 and -x as 18075. */
        const SDL_HapticDirection* d = &data->constant.direction;
        const int toward_minus_x =
            d->type == SDL_HAPTIC_SPHERICAL && d->dir[0] > 9000 && d->dir[0] < 27000;
        force_level = toward_minus_x ? -data->constant.level : data->constant.level;
        if (rim_mounted)
            rim_set_level(&rim, force_level, now_seconds());
    }
    pthread_mutex_unlock(&lock);
    return 0;
}

int SDL_HapticRunEffect(SDL_Haptic* haptic, int effect, Uint32 iterations) {
    (void)haptic;
    pthread_mutex_lock(&lock);
    record("run %d %u", effect, (unsigned)iterations);
    pthread_mutex_unlock(&lock);
    return 0;
}

int SDL_HapticStopEffect(SDL_Haptic* haptic, int effect) {
    (void)haptic;
    pthread_mutex_lock(&lock);
    record("stop %d", effect);
    pthread_mutex_unlock(&lock);
    return 0;
}

void SDL_HapticDestroyEffect(SDL_Haptic* haptic, int effect) {
    (void)haptic;
    pthread_mutex_lock(&lock);
    record("destroy %d", effect);
    pthread_mutex_unlock(&lock);
}

int SDL_HapticGetEffectStatus(SDL_Haptic* haptic, int effect) {
    (void)haptic;
    (void)effect;
    return 1;
}

int SDL_HapticSetGain(SDL_Haptic* haptic, int gain) {
    (void)haptic;
    pthread_mutex_lock(&lock);
    record("gain %d", gain);
    device_gain = gain;
    if (rim_mounted)
        rim_set_gain(&rim, gain);
    pthread_mutex_unlock(&lock);
    return 0;
}

int SDL_HapticSetAutocenter(SDL_Haptic* haptic, int autocenter) {
    (void)haptic;
    pthread_mutex_lock(&lock);
    record("autocenter %d", autocenter);
    pthread_mutex_unlock(&lock);
    return 0;
}

int SDL_HapticPause(SDL_Haptic* haptic) {
    (void)haptic;
    pthread_mutex_lock(&lock);
    record("pause");
    pthread_mutex_unlock(&lock);
    return 0;
}

int SDL_HapticUnpause(SDL_Haptic* haptic) {
    (void)haptic;
    pthread_mutex_lock(&lock);
    record("unpause");
    pthread_mutex_unlock(&lock);
    return 0;
}

int SDL_HapticStopAll(SDL_Haptic* haptic) {
    (void)haptic;
    pthread_mutex_lock(&lock);
    record("stopall");
    pthread_mutex_unlock(&lock);
    return 0;
}

int SDL_HapticRumbleSupported(SDL_Haptic* haptic) {
    (void)haptic;
    return 0;
}

int SDL_HapticRumbleInit(SDL_Haptic* haptic) {
    (void)haptic;
    return -1;
}

int SDL_HapticRumblePlay(SDL_Haptic* haptic, float strength, Uint32 length) {
    (void)haptic;
    (void)strength;
    (void)length;
    return -1;
}

int SDL_HapticRumbleStop(SDL_Haptic* haptic) {
    (void)haptic;
    return -1;
}
