#pragma once
// Random numbers, distances and headings of the game. Angles are radians in [−π, π].
#include "platform/foundation/Geometry.h"

class MathUtils {
public:
    // a + (b − a)·f with f one of 0, 0.000001, …, 0.999999 (single precision), from one number
    // of the process's 32-bit source: the result lies in [a, b).
    static double randomWithMin(double a, double b);
    static double distanceWithX1(double x1, double y1, double x2, double y2);
    static double getDistanceWithPoint(platform::Point p1, platform::Point p2);
    // Whether the distance is below d, answering NO early when one axis alone reaches d.
    static bool distanceSmallerThanDistance(double d, double x1, double y1, double x2, double y2);
    static bool distanceSmallerThanDistance(double d, platform::Point p1, platform::Point p2);
    // The smaller angle between two headings.
    static double minAngleBetweenAngle1(double a, double b);
    // Heading a turned toward t by at most limit, the short way round.
    static double angleWithAngle(double a, double t, double limit);
    // (x + random(0, w), y + random(0, h)), x picked first.
    static platform::Point randomPointInRect(platform::Rect rect);
};
