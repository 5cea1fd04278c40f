#pragma once
// The app's preferences. Every write through here is made durable at once.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class PrefUtils {
public:
    using Json = nlohmann::json;

    // Stores the value (a null value removes the key) and makes the store durable.
    static void setPrefWithKey(const std::string& key, const Json& value);
    static std::optional<Json> prefForKey(const std::string& key);
    // The stored value's integer value; the default only when nothing is stored.
    static int64_t integerPrefForKey(const std::string& key, int64_t defaultValue = 0);
    // The stored value's boolean value; the default only when nothing is stored.
    static bool booleanPrefForKey(const std::string& key, bool defaultValue = false);

    // "key_account".
    static std::string accountKeyWithKey(const std::string& key, const std::string& account);
    static void setPrefWithKey(const std::string& key, const Json& value, const std::string& account);
    static std::optional<Json> prefForKey(const std::string& key, const std::string& account);
    static int64_t integerPrefForKeyForAccount(const std::string& key, const std::string& account);
    static int64_t integerPrefForKeyDefaultValueForAccount(const std::string& key, int64_t defaultValue,
                                                           const std::string& account);
    static bool booleanPrefForKeyForAccount(const std::string& key, const std::string& account);
    static bool booleanPrefForKeyDefaultValueForAccount(const std::string& key, bool defaultValue,
                                                        const std::string& account);

    // The boolean reading of a stored value: numbers are true when non-zero, strings when
    // they start with Y, y, T, t or a digit 1-9.
    static bool booleanValue(const Json& v);
};
