/*
 * Checks PrefUtils over the shared Preferences store. Defaults apply only when a key holds
 * nothing, and stored values read leniently as integers or booleans. Per-account keys append the
 * account id, so accounts never share a value. A stored 0 or false counts as a value, while
 * storing null removes the key.
 */
#include "services/prefs/PrefUtils.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/Preferences.h"
#include "services/prefs/PrefKeys.h"

using nlohmann::json;

TEST(PrefUtils, DefaultsApplyOnlyWhenNothingIsStored) {
    EXPECT_EQ(PrefUtils::integerPrefForKey("N", 7), 7);
    PrefUtils::setPrefWithKey("N", 0);
    // A stored 0 wins over the default 7, because only a missing key uses the default.
    EXPECT_EQ(PrefUtils::integerPrefForKey("N", 7), 0);

    EXPECT_TRUE(PrefUtils::booleanPrefForKey(USE_LEFT_HAND, true));
    PrefUtils::setPrefWithKey(USE_LEFT_HAND, false);
    EXPECT_FALSE(PrefUtils::booleanPrefForKey(USE_LEFT_HAND, true));

    PrefUtils::setPrefWithKey("S", "");
    // Empty text is kept as a real value.
    EXPECT_EQ(PrefUtils::prefForKey("S"), json(""));
    PrefUtils::setPrefWithKey("S", nullptr);
    // Storing null erases the key, so prefForKey has no value at all.
    EXPECT_FALSE(PrefUtils::prefForKey("S").has_value());
}

TEST(PrefUtils, StoredValuesReadAsIntegersAndBooleansLeniently) {
    struct Case {
        json stored;
        int64_t integer;
        bool boolean;
    } cases[] = {
        {json(3), 3, true},    {json("12"), 12, true}, {json("YES"), 0, true}, {json("no"), 0, false},
        {json(0.0), 0, false}, {json(true), 1, true},  {json("0"), 0, false},
    };
    for (const auto& c : cases) {
        PrefUtils::setPrefWithKey("K", c.stored);
        EXPECT_EQ(PrefUtils::integerPrefForKey("K", 99), c.integer) << c.stored.dump();
        EXPECT_EQ(PrefUtils::booleanPrefForKey("K", true), c.boolean) << c.stored.dump();
    }
}

TEST(PrefUtils, AccountKeysKeepAccountsApartAndWritesAreDurable) {
    // The account key is the key, an underscore, then the account id.
    EXPECT_EQ(PrefUtils::accountKeyWithKey(SHARE_CODE_KEY, "42"), "SHARE_CODE_KEY_42");
    PrefUtils::setPrefWithKey(USE_SKIN_ID_KEY, 5, "42");
    PrefUtils::setPrefWithKey(USE_SKIN_ID_KEY, 6, "43");
    // A new process reads the file again.
    platform::Preferences::standard().reloadForTesting();
    EXPECT_EQ(PrefUtils::integerPrefForKeyForAccount(USE_SKIN_ID_KEY, "42"), 5);
    EXPECT_EQ(PrefUtils::integerPrefForKeyForAccount(USE_SKIN_ID_KEY, "43"), 6);
    // Account 44 has nothing stored, so the default 9 applies.
    EXPECT_EQ(PrefUtils::integerPrefForKeyDefaultValueForAccount(USE_SKIN_ID_KEY, 9, "44"), 9);
    EXPECT_TRUE(PrefUtils::booleanPrefForKeyDefaultValueForAccount("B", true, "42"));
    // B was never stored for account 42. The boolean therefore reads true when a default of true
    // is given, and false without one.
    EXPECT_FALSE(PrefUtils::booleanPrefForKeyForAccount("B", "42"));
}
