/*
 * Keeps the latest force ticks in a ring that one thread writes and others read without locks. A
 * push updates the session counts, packs the sample into words, stores them between two version
 * changes and only then publishes the sequence. A read starts at the published sequence and walks
 * back, checking each slot's version before and after copying it.
 */
#include "monitor/force_record.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ffb {

namespace {

using Words = std::array<std::uint64_t, 15>;

std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

double real(std::uint64_t word) {
    return std::bit_cast<double>(word);
}

// The sequence is not packed, since the slot's version already carries it. Signed values pass
// through unsigned types of their own width, or a negative one would spread its sign over the
// neighbouring bits: pos -1 with velocity 2 gives 0x00000002FFFFFFFF.
Words pack(const TickSample& s) {
    return {bits(s.time),
            static_cast<std::uint32_t>(s.pos) |
                (std::uint64_t{static_cast<std::uint32_t>(s.velocity)} << 32),
            bits(s.sum),
            static_cast<std::uint16_t>(s.level) | (std::uint64_t{s.enabled} << 16) |
                (std::uint64_t{s.clipped} << 17) | (std::uint64_t{s.game_connected} << 18) |
                (std::uint64_t{s.telemetry_stalled} << 19),
            bits(s.terms.spring),
            bits(s.terms.damper),
            bits(s.terms.rpm_vib),
            bits(s.terms.idle_vib),
            bits(s.terms.stuck_vib),
            bits(s.terms.tip_vib),
            bits(s.terms.field_vib),
            bits(s.terms.event),
            bits(s.terms.stabiliser),
            s.telemetry_bodies,
            s.session_ticks | (std::uint64_t{s.session_clipped} << 32)};
}

// Mirrors pack word for word and bit for bit; a change to either must be made in both.
TickSample unpack(std::uint64_t seq, const Words& w) {
    TickSample s;
    s.seq = seq;
    s.time = real(w[0]);
    s.pos = static_cast<std::int32_t>(static_cast<std::uint32_t>(w[1]));
    s.velocity = static_cast<std::int32_t>(static_cast<std::uint32_t>(w[1] >> 32));
    s.sum = real(w[2]);
    s.level = static_cast<std::int16_t>(static_cast<std::uint16_t>(w[3]));
    s.enabled = (w[3] >> 16) & 1;
    s.clipped = (w[3] >> 17) & 1;
    s.game_connected = (w[3] >> 18) & 1;
    s.telemetry_stalled = (w[3] >> 19) & 1;
    s.terms.spring = real(w[4]);
    s.terms.damper = real(w[5]);
    s.terms.rpm_vib = real(w[6]);
    s.terms.idle_vib = real(w[7]);
    s.terms.stuck_vib = real(w[8]);
    s.terms.tip_vib = real(w[9]);
    s.terms.field_vib = real(w[10]);
    s.terms.event = real(w[11]);
    s.terms.stabiliser = real(w[12]);
    s.telemetry_bodies = w[13];
    s.session_ticks = static_cast<std::uint32_t>(w[14]);
    s.session_clipped = static_cast<std::uint32_t>(w[14] >> 32);
    return s;
}

}  // namespace

bool tick_clipped(double sum, bool enabled) {
    return enabled && std::fabs(sum) >= CLIP_THRESHOLD;
}

ForceRecord::ForceRecord() : slots_(std::make_unique<Slot[]>(RECORD_CAPACITY)) {}

void ForceRecord::push(TickSample sample) {
    // Counts restart only when the game connects, not when it leaves, so the last session's totals
    // stay readable until the next one.
    if (sample.game_connected && !was_connected_) {
        session_ticks_ = 0;
        session_clipped_ = 0;
    }
    was_connected_ = sample.game_connected;
    if (sample.game_connected && sample.enabled) {
        ++session_ticks_;
        session_clipped_ += sample.clipped ? 1 : 0;
    }
    sample.session_ticks = session_ticks_;
    sample.session_clipped = session_clipped_;

    // Relaxed is enough because only this thread stores latest_. The mask wraps the ring: tick
    // 2049 lands in slot 1, over tick 1.
    const std::uint64_t seq = latest_.load(std::memory_order_relaxed) + 1;
    Slot& slot = slots_[seq & (RECORD_CAPACITY - 1)];
    const Words words = pack(sample);
    // Odd while the words change; a reader that saw the old even version sees it move.
    slot.version.store(2 * seq - 1, std::memory_order_relaxed);
    // Keeps the odd version ahead of the words: a reader that picks up any new word then finds the
    // version changed on its second check.
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < WORDS; ++i)
        slot.words[i].store(words[i], std::memory_order_relaxed);
    slot.version.store(2 * seq, std::memory_order_release);
    // Published last, so a reader that sees this sequence finds its slot already whole.
    latest_.store(seq, std::memory_order_release);
}

bool ForceRecord::read_slot(std::uint64_t seq, TickSample& sample) const {
    const Slot& slot = slots_[seq & (RECORD_CAPACITY - 1)];
    // The exact version is expected, not just an even one: slot 1 holds 2 for tick 1 but 4098 for
    // tick 2049, so a reused slot is told apart.
    if (slot.version.load(std::memory_order_acquire) != 2 * seq)
        return false;
    Words words;
    for (std::size_t i = 0; i < WORDS; ++i)
        words[i] = slot.words[i].load(std::memory_order_relaxed);
    // Keeps the word loads above from moving past the second version check, which would then prove
    // nothing about them.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.version.load(std::memory_order_relaxed) != 2 * seq)
        return false;
    sample = unpack(seq, words);
    return true;
}

void ForceRecord::read(std::uint64_t after, double not_before, std::vector<TickSample>& out) const {
    const std::uint64_t newest = latest();
    // With newest at 3000 the ring reaches back to 953. Before the first push newest is 0 and
    // oldest 1, so the loop never runs.
    const std::uint64_t oldest = newest >= RECORD_CAPACITY ? newest - RECORD_CAPACITY + 1 : 1;
    const std::size_t first_out = out.size();
    // Newest first, so the walk stops at the first sample too old or already overwritten:
    // every one before it is older still.
    TickSample sample;
    for (std::uint64_t seq = newest; seq >= oldest && seq > after; --seq) {
        if (!read_slot(seq, sample) || sample.time < not_before)
            break;
        out.push_back(sample);
    }
    // Only what this call appended is turned round; samples the caller already had in the vector
    // keep their place.
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first_out), out.end());
}

}  // namespace ffb
