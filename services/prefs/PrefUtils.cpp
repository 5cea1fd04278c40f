/*
 * Reads and writes the app's preferences in the standard Preferences store. Every set is followed
 * by a synchronize, so each write is durable before the call returns. The typed readers fetch the
 * raw Json through prefForKey and convert it, and they fall back to the default only when the key
 * is absent. The account overloads build "key_account" with accountKeyWithKey and then call the
 * global ones, so both kinds of key share one store and one set of conversion rules.
 */
#include "services/prefs/PrefUtils.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Preferences.h"

using platform::Preferences;

void PrefUtils::setPrefWithKey(const std::string& key, const Json& value) {
    // Callers get no separate flush, so the synchronize right after the set is what makes each
    // write durable at once.
    Preferences::standard().set(key, value);
    Preferences::standard().synchronize();
}

std::optional<PrefUtils::Json> PrefUtils::prefForKey(const std::string& key) {
    return Preferences::standard().get(key);
}

int64_t PrefUtils::integerPrefForKey(const std::string& key, int64_t defaultValue) {
    auto v = prefForKey(key);
    // Any stored value is converted, whatever its type: once a key exists, its default is never
    // returned.
    return v ? platform::jsonutil::integerValue(*v) : defaultValue;
}

bool PrefUtils::booleanValue(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    // Any non-zero number counts as true, so 0.5 reads as true.
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) {
        for (char c : v.get_ref<const std::string&>()) {
            // Leading blanks, signs and zeros are skipped, and the first other character decides.
            // For example, "007" reaches '7' and is true, "00" runs out and is false, and "-0.5"
            // stops at '.' and is false.
            if (c == ' ' || c == '\t' || c == '\n' || c == '+' || c == '-' || c == '0') continue;
            return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
        }
    }
    // Null, arrays, objects and empty strings all read as false.
    return false;
}

bool PrefUtils::booleanPrefForKey(const std::string& key, bool defaultValue) {
    auto v = prefForKey(key);
    return v ? booleanValue(*v) : defaultValue;
}

std::string PrefUtils::accountKeyWithKey(const std::string& key, const std::string& account) {
    // The key and account are joined with no escaping: key "USE_SKIN_ID_KEY" with account "42"
    // gives "USE_SKIN_ID_KEY_42".
    return key + "_" + account;
}

void PrefUtils::setPrefWithKey(const std::string& key, const Json& value, const std::string& account) {
    setPrefWithKey(accountKeyWithKey(key, account), value);
}

std::optional<PrefUtils::Json> PrefUtils::prefForKey(const std::string& key, const std::string& account) {
    return prefForKey(accountKeyWithKey(key, account));
}

int64_t PrefUtils::integerPrefForKeyForAccount(const std::string& key, const std::string& account) {
    // The default here is the global reader's, which is 0.
    return integerPrefForKey(accountKeyWithKey(key, account));
}

int64_t PrefUtils::integerPrefForKeyDefaultValueForAccount(const std::string& key, int64_t defaultValue,
                                                           const std::string& account) {
    return integerPrefForKey(accountKeyWithKey(key, account), defaultValue);
}

bool PrefUtils::booleanPrefForKeyForAccount(const std::string& key, const std::string& account) {
    // The default here is the global reader's, which is false.
    return booleanPrefForKey(accountKeyWithKey(key, account));
}

bool PrefUtils::booleanPrefForKeyDefaultValueForAccount(const std::string& key, bool defaultValue,
                                                        const std::string& account) {
    return booleanPrefForKey(accountKeyWithKey(key, account), defaultValue);
}
