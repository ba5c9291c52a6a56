#include "data/g.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/random.h"

namespace game {

namespace {

// `q` (> 0) with `decimals` digits after the point. The float is first taken to its 7
// significant digits, as a player would read it, and then rounded half away from zero.
std::string FixedDecimals(float q, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(q));  // d.dddddde±x
    // Mantissa as 7 integer digits, value = mantissa * 10^(exp - 6).
    long long mantissa = buf[0] - '0';
    for (int i = 2; i <= 7; ++i) mantissa = mantissa * 10 + (buf[i] - '0');
    const int exp = std::atoi(buf + 9);
    int shift = exp - 6 + decimals;  // scaled = mantissa * 10^shift
    long long scaled = mantissa;
    if (shift >= 0) {
        while (shift-- > 0) scaled *= 10;
    } else if (shift < -7) {
        scaled = 0;  // far below the last shown digit
    } else {
        long long div = 1;
        while (shift++ < 0) div *= 10;
        scaled = (mantissa + div / 2) / div;
    }
    long long unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    std::string out = std::to_string(scaled / unit);
    if (decimals > 0) {
        std::string frac = std::to_string(scaled % unit);
        out += '.';
        out += std::string(static_cast<size_t>(decimals) - frac.size(), '0') + frac;
    }
    return out;
}

// At least two digits; a negative value keeps its sign in front ("-05").
std::string TwoDigits(long long v) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

std::function<float()>& RandomSource() {
    static std::function<float()> source;
    return source;
}

}  // namespace

std::string G::FormatNum(int num) {
    const float n = static_cast<float>(num);
    if (num >= 1000000001) return FixedDecimals(n / 1000000000.0f, 1) + "B";
    if (num >= 1000001) return FixedDecimals(n / 1000000.0f, 1) + "M";
    if (num >= 100000) return FixedDecimals(n / 1000.0f, 0) + "K";
    if (num >= 10000) return FixedDecimals(n / 1000.0f, 1) + "K";
    if (num >= 1001) return FixedDecimals(n / 1000.0f, 2) + "K";
    return std::to_string(num);
}

std::string G::FormatTime(int num) {
    const long long minutes = num / 60;
    const long long seconds = num % 60;
    return TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

bool G::Guess(float probability) {
    const float draw = RandomSource() ? RandomSource()() : engine::Random::Value();
    return draw > 1.0f - probability;
}

void G::SetRandom01(std::function<float()> source) {
    RandomSource() = std::move(source);
}

float G::PointXZDistance(const glm::vec3& point1, const glm::vec3& point2) {
    const float dx = point1.x - point2.x;
    const float dz = point1.z - point2.z;
    return std::sqrt(dx * dx + dz * dz);
}

int64_t G::GetTimeStamp() {
    using namespace std::chrono;
    return round<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace game
