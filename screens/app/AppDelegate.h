#pragma once
// The application's delegate: the state it keeps for the rest of the app.
#include <cstdint>
#include <string>
#include <vector>

// Interface orientation bits.
inline constexpr uint64_t kOrientationPortrait = 1 << 1;
inline constexpr uint64_t kOrientationPortraitUpsideDown = 1 << 2;
inline constexpr uint64_t kOrientationLandscapeLeft = 1 << 4;
inline constexpr uint64_t kOrientationLandscapeRight = 1 << 3;
inline constexpr uint64_t kOrientationMaskLandscape = kOrientationLandscapeLeft | kOrientationLandscapeRight;  // 24

inline constexpr const char* kCoiltrekDeviceIdKey = "kCoiltrekDeviceIdKey";

class AppDelegate {
public:
    static AppDelegate& shared();

    // Reads the device identifier from the keychain, or makes and stores a new one when
    // there is none (or only an empty one).
    void loadDeviceId();

    // The share platforms that can be offered now, in display order.
    static std::vector<std::string> sharePlatforms();

    uint64_t orientationMask() const { return m_orientationMask; }
    void setOrientationMask(uint64_t v) { m_orientationMask = v; }
    const std::string& deviceId() const { return m_deviceId; }
    // Also hands the identifier to the HTTP client, which sends it with every request.
    void setDeviceId(std::string v);

    static void resetForTesting();

private:
    uint64_t m_orientationMask = kOrientationMaskLandscape;
    std::string m_deviceId;
};
