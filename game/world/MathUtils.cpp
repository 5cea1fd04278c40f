/*
 * Implements the helpers declared alongside: one 32-bit draw per random value, Euclidean
 * distances, and heading steps that angleWithAngle builds on minAngleBetweenAngle1.
 */
#include "game/world/MathUtils.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/Random.h"

double MathUtils::randomWithMin(double a, double b) {
    const uint32_t r = platform::Random::next32();
    const float f = static_cast<float>(r % 1000000u) / 1000000.0f;
    return a + (b - a) * static_cast<double>(f);
}

double MathUtils::distanceWithX1(double x1, double y1, double x2, double y2) {
    const double dx = x1 - x2, dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

double MathUtils::getDistanceWithPoint(platform::Point p1, platform::Point p2) {
    return distanceWithX1(p1.x, p1.y, p2.x, p2.y);
}

bool MathUtils::distanceSmallerThanDistance(double d, double x1, double y1, double x2, double y2) {
    // If either axis gap alone reaches d, the distance cannot be below d, so the square root is
    // skipped.
    if (std::fabs(x1 - x2) >= d || std::fabs(y1 - y2) >= d) return false;
    return distanceWithX1(x1, y1, x2, y2) < d;
}

bool MathUtils::distanceSmallerThanDistance(double d, platform::Point p1, platform::Point p2) {
    return distanceSmallerThanDistance(d, p1.x, p1.y, p2.x, p2.y);
}

double MathUtils::minAngleBetweenAngle1(double a, double b) {
    constexpr double pi = std::numbers::pi;
    const double d = std::fabs(a - b);
    if (d <= pi) return d;
    // The headings straddle ±π, and moving negatives up by 2π measures the gap across π: a = 3, b
    // = −3 gives |3 − 3.283| = 0.283.
    const double a2 = a > 0 ? a : a + 2 * pi;
    const double b2 = b > 0 ? b : b + 2 * pi;
    return std::fabs(a2 - b2);
}

double MathUtils::angleWithAngle(double a, double t, double limit) {
    constexpr double pi = std::numbers::pi;
    if (minAngleBetweenAngle1(a, t) <= limit) return t;
    const double d = a - t;
    if (std::fabs(d) <= pi) return d > 0 ? a - limit : a + limit;
    // The short way crosses ±π, so keep moving away from zero and then wrap: a = 3, t = −3, limit
    // 0.1745 gives 3.1745, then −3.1087.
    double v = a < 0 ? a - limit : a + limit;
    if (v < -pi) v += 2 * pi;
    if (v > pi) v -= 2 * pi;
    return v;
}

platform::Point MathUtils::randomPointInRect(platform::Rect rect) {
    const double x = rect.origin.x + randomWithMin(0, rect.size.width);
    const double y = rect.origin.y + randomWithMin(0, rect.size.height);
    return {x, y};
}
