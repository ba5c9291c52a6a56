// ck_sound_gen — synthesises the game's short sound effects and its music loop.
//
//   ck_sound_gen OUT_DIR      writes OUT_DIR/<name>.wav for every sound below
//
// Every sound is made here from oscillators, envelopes and seeded noise (mono, 16-bit,
// 44.1 kHz), so the game ships no outside material and a build makes the same files every time.
// The effects are short and soft-edged because they repeat a lot (a coin per pick-up, a death
// sound per fallen unit); the music is an eight-bar loop whose tails wrap round to its start, so
// it loops without a seam.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

// A small deterministic noise source (the same bytes on every build).
struct Noise {
    uint32_t state = 0x1234567u;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>((state >> 8) & 0xFFFFFF) / 8388607.5f - 1.0f;
    }
};

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

float Triangle(double phase) {
    const double p = phase - std::floor(phase);
    return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
}

// Attack then exponential decay; `decay` is the time to fall to 1/e.
float Env(double t, double attack, double decay) {
    if (t < 0.0) return 0.0f;
    if (t < attack) return static_cast<float>(t / attack);
    return static_cast<float>(std::exp(-(t - attack) / decay));
}

// Adds `fn(t)` for `seconds` starting at `start` (seconds). With `wrap` samples past the end go
// round to the start (loops).
void Add(Buffer& b, double start, double seconds, const std::function<float(double)>& fn, bool wrap = false) {
    const long first = std::lround(start * kRate);
    const long count = std::lround(seconds * kRate);
    for (long i = 0; i < count; ++i) {
        long at = first + i;
        if (wrap) {
            at %= static_cast<long>(b.size());
        } else if (at >= static_cast<long>(b.size())) {
            break;
        }
        b[static_cast<size_t>(at)] += fn(static_cast<double>(i) / kRate);
    }
}

// A bell: two-operator FM with a decaying index (coins, equip).
std::function<float(double)> Bell(double hz, double ratio, double index, double decay, float gain) {
    return [=](double t) {
        const double mod = index * std::exp(-t / (decay * 0.5)) * std::sin(2 * kPi * hz * ratio * t);
        return gain * Env(t, 0.002, decay) * static_cast<float>(std::sin(2 * kPi * hz * t + mod));
    };
}

// A plucked note: triangle plus a little octave, quick decay (arpeggios, fanfares).
std::function<float(double)> Pluck(double hz, double decay, float gain) {
    return [=](double t) {
        const float v = Triangle(hz * t) * 0.8f + static_cast<float>(std::sin(2 * kPi * 2 * hz * t)) * 0.2f;
        return gain * Env(t, 0.004, decay) * v;
    };
}

void Normalise(Buffer& b, float peak) {
    float m = 0.0f;
    for (float v : b) m = std::max(m, std::abs(v));
    if (m <= 0.0f) return;
    for (float& v : b) v *= peak / m;
}

// Short fades at both ends so no sound starts or stops with a click.
void Fade(Buffer& b, double in = 0.002, double out = 0.01) {
    const size_t ni = static_cast<size_t>(in * kRate), no = static_cast<size_t>(out * kRate);
    for (size_t i = 0; i < ni && i < b.size(); ++i) b[i] *= static_cast<float>(i) / ni;
    for (size_t i = 0; i < no && i < b.size(); ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / no;
}

Buffer Tap() {
    Buffer b(static_cast<size_t>(0.09 * kRate));
    Noise n;
    Add(b, 0, 0.09, [&](double t) {
        const double hz = 620 + 500 * std::exp(-t / 0.012);
        return Env(t, 0.001, 0.022) * static_cast<float>(std::sin(2 * kPi * hz * t)) +
               0.25f * Env(t, 0.0005, 0.004) * n.Next();
    });
    Normalise(b, 0.7f);
    Fade(b);
    return b;
}

Buffer Pick() {
    Buffer b(static_cast<size_t>(0.22 * kRate));
    Add(b, 0.00, 0.12, Pluck(NoteHz(84), 0.05, 0.8f));
    Add(b, 0.06, 0.16, Pluck(NoteHz(91), 0.07, 0.9f));
    Normalise(b, 0.65f);
    Fade(b);
    return b;
}

Buffer Tick() {
    Buffer b(static_cast<size_t>(0.05 * kRate));
    Add(b, 0, 0.05, [](double t) {
        return Env(t, 0.0005, 0.008) * static_cast<float>(std::sin(2 * kPi * 1900 * t) + 0.4 * std::sin(2 * kPi * 3100 * t));
    });
    Normalise(b, 0.55f);
    Fade(b, 0.0005, 0.005);
    return b;
}

Buffer Dead() {
    // A soft "poof": a falling tone under filtered noise; quiet, since crowds lose many units.
    Buffer b(static_cast<size_t>(0.2 * kRate));
    Noise n;
    float lp = 0.0f;
    Add(b, 0, 0.2, [&](double t) {
        const double hz = 140 + 300 * std::exp(-t / 0.04);
        lp += 0.18f * (n.Next() - lp);
        return Env(t, 0.002, 0.05) * (0.7f * static_cast<float>(std::sin(2 * kPi * hz * t)) + 0.6f * lp);
    });
    Normalise(b, 0.5f);
    Fade(b);
    return b;
}

Buffer Equip() {
    // A bright metallic "shing" over a short rising sweep.
    Buffer b(static_cast<size_t>(0.45 * kRate));
    Add(b, 0, 0.12, [](double t) {
        const double hz = 500 + 2500 * t;
        return Env(t, 0.005, 0.05) * 0.4f * Triangle(hz * t);
    });
    Add(b, 0.03, 0.42, Bell(1568, 3.51, 2.5, 0.14, 0.8f));
    Add(b, 0.05, 0.40, Bell(2093, 2.76, 1.5, 0.10, 0.4f));
    Normalise(b, 0.65f);
    Fade(b);
    return b;
}

Buffer Hit() {
    // A heavy thump with a short crack: the boss winding up.
    Buffer b(static_cast<size_t>(0.35 * kRate));
    Noise n;
    float lp = 0.0f;
    Add(b, 0, 0.35, [&](double t) {
        const double hz = 45 + 110 * std::exp(-t / 0.05);
        lp += 0.35f * (n.Next() - lp);
        return Env(t, 0.001, 0.09) * static_cast<float>(std::sin(2 * kPi * hz * t)) +
               0.5f * Env(t, 0.0005, 0.02) * lp;
    });
    Normalise(b, 0.8f);
    Fade(b);
    return b;
}

Buffer Gold() {
    // The classic two-note coin.
    Buffer b(static_cast<size_t>(0.42 * kRate));
    Add(b, 0.00, 0.10, Bell(NoteHz(83), 2.0, 1.2, 0.05, 0.7f));
    Add(b, 0.07, 0.35, Bell(NoteHz(88), 2.0, 1.2, 0.12, 0.8f));
    Normalise(b, 0.6f);
    Fade(b);
    return b;
}

Buffer Victory() {
    // A rising fanfare C E G C, then a held major chord with a shimmer on top.
    const double len = 1.7;
    Buffer b(static_cast<size_t>(len * kRate));
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) Add(b, i * 0.11, 0.4, Pluck(NoteHz(notes[i]), 0.12, 0.8f));
    for (int m : {72, 76, 79, 84}) {
        const double hz = NoteHz(m);
        Add(b, 0.44, len - 0.44, [hz](double t) {
            const double vib = 1.0 + 0.004 * std::sin(2 * kPi * 5.5 * t);
            const float v = Triangle(hz * vib * t) * 0.7f + static_cast<float>(std::sin(2 * kPi * hz * t)) * 0.3f;
            return 0.35f * Env(t, 0.02, 0.55) * v;
        });
    }
    Add(b, 0.44, 1.0, Bell(NoteHz(96), 3.0, 1.0, 0.25, 0.25f));
    Normalise(b, 0.75f);
    Fade(b, 0.002, 0.05);
    return b;
}

Buffer Upgrade() {
    // A quick upward arpeggio ending in a sparkle.
    const double len = 0.75;
    Buffer b(static_cast<size_t>(len * kRate));
    const int notes[] = {67, 71, 74, 79, 83};
    for (int i = 0; i < 5; ++i) Add(b, i * 0.06, 0.3, Pluck(NoteHz(notes[i]), 0.08, 0.6f + 0.08f * i));
    Add(b, 0.30, 0.45, Bell(NoteHz(91), 2.0, 1.4, 0.15, 0.5f));
    Add(b, 0.36, 0.39, Bell(NoteHz(95), 2.0, 1.0, 0.12, 0.35f));
    Normalise(b, 0.7f);
    Fade(b);
    return b;
}

Buffer Music() {
    // Eight bars at 112 beats per minute: C G Am F, twice; soft pad, bass, a plucked arpeggio
    // and light percussion. Everything wraps round the end, so the loop has no seam.
    const double beat = 60.0 / 112.0;
    const int bars = 8;
    const double len = bars * 4 * beat;
    Buffer b(static_cast<size_t>(std::lround(len * kRate)));
    const int roots[4] = {48, 43, 45, 41};  // C3 G2 A2 F2
    const int chords[4][3] = {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}};
    const int arp[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    Noise n;
    for (int bar = 0; bar < bars; ++bar) {
        const int c = bar % 4;
        const double t0 = bar * 4 * beat;
        // Pad: detuned triangles with a slow swell, the whole bar.
        for (int k = 0; k < 3; ++k) {
            const double hz = NoteHz(chords[c][k]);
            Add(b, t0, 4 * beat + 0.6, [hz, beat](double t) {
                const double bar = 4 * beat;
                const float swell = static_cast<float>(std::min(1.0, t / 0.35) * (t < bar ? 1.0 : std::exp(-(t - bar) / 0.2)));
                return 0.06f * swell * (Triangle(hz * t) + Triangle(hz * 1.004 * t));
            }, true);
        }
        // Bass: root on each beat, fifth on the last eighth.
        for (int q = 0; q < 4; ++q) {
            const double hz = NoteHz(roots[c]);
            Add(b, t0 + q * beat, beat * 0.9, [hz](double t) {
                return 0.30f * Env(t, 0.005, 0.22) * static_cast<float>(std::sin(2 * kPi * hz * t) + 0.3 * Triangle(hz * t));
            }, true);
        }
        Add(b, t0 + 3.5 * beat, beat * 0.45, [hz = NoteHz(roots[c] + 7)](double t) {
            return 0.22f * Env(t, 0.005, 0.12) * static_cast<float>(std::sin(2 * kPi * hz * t));
        }, true);
        // Arpeggio: eighth notes an octave up.
        for (int e = 0; e < 8; ++e) {
            const int note = chords[c][arp[e]] + 12;
            Add(b, t0 + e * beat * 0.5, 0.45, Pluck(NoteHz(note), 0.16, bar >= 4 ? 0.16f : 0.12f), true);
        }
        // Percussion: a soft kick on 1 and 3, a hat on the off-beats.
        for (int q : {0, 2}) {
            Add(b, t0 + q * beat, 0.25, [](double t) {
                const double hz = 50 + 90 * std::exp(-t / 0.03);
                return 0.35f * Env(t, 0.001, 0.07) * static_cast<float>(std::sin(2 * kPi * hz * t));
            }, true);
        }
        for (int q = 0; q < 4; ++q) {
            Add(b, t0 + (q + 0.5) * beat, 0.05, [&n](double t) { return 0.05f * Env(t, 0.0005, 0.012) * n.Next(); }, true);
        }
    }
    Normalise(b, 0.55f);
    return b;
}

bool WriteWav(const std::filesystem::path& file, const Buffer& samples) {
    std::ofstream out(file, std::ios::binary);
    if (!out) return false;
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (float s : samples) {
        const auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        u16(static_cast<uint16_t>(v));
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ck_sound_gen OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "ck_sound_gen: cannot make %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    const std::pair<const char*, Buffer (*)()> sounds[] = {
        {"tap", Tap},   {"pick", Pick}, {"tick", Tick},       {"dead", Dead},         {"equip", Equip},
        {"hit", Hit},   {"gold", Gold}, {"victory", Victory}, {"upgrade", Upgrade}, {"music", Music},
    };
    for (const auto& [name, make] : sounds) {
        const auto file = dir / (std::string(name) + ".wav");
        if (!WriteWav(file, make())) {
            std::fprintf(stderr, "ck_sound_gen: cannot write %s\n", file.string().c_str());
            return 1;
        }
    }
    return 0;
}
