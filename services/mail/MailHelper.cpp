/*
 * Keeps each account's stored public mails and one process-wide cached copy of them in step.
 * mailListWithPublicMailList must run first: it merges a reply into the stored list, caps the
 * list, stores it, and sets the cached list and the account it belongs to. The read, claim and
 * delete handlers then go through cacheForUpdate, change the cached list in place, and rewrite the
 * whole stored list from it. Every stored value is keyed by the current account's id, and a write
 * made with no account is logged and dropped.
 */
#include "services/mail/MailHelper.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/foundation/Log.h"
#include "services/account/AccountManager.h"
#include "services/net/OVHTTPClient.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/JsonUtils.h"

using platform::Log;

namespace {

// Shared by every MailHelper call; cached stays empty until the first merge, and cachedAccount
// names the account that merge was made for ("" when none was current).
struct State {
    std::optional<MailList> cached;
    std::string cachedAccount;
};

State& state() {
    static State s;
    return s;
}

// The current account's id; nothing when no account with an id is installed.
std::optional<std::string> currentAccount() {
    auto user = AccountManager::currentUser();
    // An empty user id counts as no account, so nothing is ever stored or read under an empty
    // account key.
    if (!user || user->userId().empty()) return std::nullopt;
    return user->userId();
}

void store(const char* key, const nlohmann::json& value) {
    auto account = currentAccount();
    if (!account) {
        Log::warning(platform::format("mail: no current account, %s not stored", key));
        return;
    }
    PrefUtils::setPrefWithKey(key, value, *account);
}

std::optional<nlohmann::json> stored(const char* key) {
    auto account = currentAccount();
    if (!account) return std::nullopt;
    return PrefUtils::prefForKey(key, *account);
}

uint64_t storedTime(const char* key) {
    auto value = stored(key);
    // A missing, non-numeric, negative or fractional stored value reads as 0, the same as a value
    // never stored.
    return value ? MailItem::unsignedValue(*value).value_or(0) : 0;
}

// The newest `cap` mails of the list by time, in list order; of mails with equal times the
// earlier ones are kept. Linear, whatever the list holds.
MailList newestMails(const MailList& list, size_t cap) {
    if (list.size() <= cap) return list;
    if (cap == 0) return {};
    std::vector<uint64_t> times;
    times.reserve(list.size());
    for (const auto& m : list) times.push_back(m->time());
    std::nth_element(times.begin(), times.begin() + long(cap - 1), times.end(), std::greater<>());
    const uint64_t threshold = times[cap - 1];
    size_t above =
        size_t(std::count_if(list.begin(), list.end(), [&](const auto& m) { return m->time() > threshold; }));
    // Example: times 5, 9, 7, 9, 7 with cap 3 give threshold 7, above 2 and atThreshold 1, so the
    // walk keeps the 9, the first 7 and the second 9, and drops the 5 and the last 7.
    size_t atThreshold = cap - above;
    MailList kept;
    kept.reserve(cap);
    for (const auto& m : list) {
        if (m->time() > threshold)
            kept.push_back(m);
        else if (m->time() == threshold && atThreshold > 0)
            kept.push_back(m), --atThreshold;
    }
    return kept;
}

}  // namespace

MailList MailHelper::localPublicMailList() {
    auto value = stored(LocalPublicMailListKey);
    if (!value || !value->is_string()) return {};
    auto parsed = JsonUtils::jsonObjectFromString(value->get<std::string>());
    if (!parsed) return {};
    return MailItem::itemListFromArr(*parsed);
}

void MailHelper::setLocalPublicMailList(const MailList& list) {
    store(LocalPublicMailListKey, JsonUtils::jsonString(MailItem::jsonArrFromItemList(list)));
}

uint64_t MailHelper::localPublicMailListTime() {
    return storedTime(LocalPublicMailListTimeKey);
}

void MailHelper::setLocalPublicMailListTime(uint64_t millis) {
    store(LocalPublicMailListTimeKey, millis);
}

uint64_t MailHelper::serverPublicMailListTime() {
    return storedTime(ServerPublicMailListTimeKey);
}

void MailHelper::setServerPublicMailListTime(uint64_t millis) {
    store(ServerPublicMailListTimeKey, millis);
}

MailList MailHelper::mailListWithPublicMailList(const MailList& publicMails, const MailList& userMails) {
    // Starts from what is stored for the current account; with no account this is empty and
    // nothing below gets stored.
    MailList list = localPublicMailList();
    const uint64_t t0 = localPublicMailListTime();
    // tmax ends as the newest accepted mail time, or t0 when no mail was new; that alone decides
    // whether the time is rewritten.
    uint64_t tmax = t0;
    for (const auto& mail : publicMails) {
        // A mail not newer than the local time was already received: claimed or deleted ones
        // must not come back.
        if (!mail || mail->time() <= t0) continue;
        list.push_back(mail);
        tmax = std::max(tmax, mail->time());
    }
    // The store keeps what a player can still page through, the newest mails, however many a
    // reply brings or an earlier version stored: every later read mark rewrites all of it. A mail
    // left out is older than the local time, so it does not come back either.
    const bool cut = list.size() > kMaxLocalPublicMails;
    if (cut) {
        Log::info(platform::format("mail: the local store keeps the newest %zu of %zu public mails",
                                   kMaxLocalPublicMails, list.size()));
        list = newestMails(list, kMaxLocalPublicMails);
    }
    // Example: with t0 100 and reply times 90, 150 and 120, the last two are appended, tmax
    // becomes 150, and both the list and the time are stored; a reply of only old mails rewrites
    // nothing unless the list was over the cap.
    if (tmax != t0 || cut) setLocalPublicMailList(list);
    if (tmax != t0) setLocalPublicMailListTime(tmax);
    // The cache holds the public mails only, taken before the user mails are added, and shares the
    // mail objects with the result, so a later read mark also changes the mails this call
    // returned.
    state().cached = list;
    // With no current account the cache is tagged "", and cacheForUpdate never reaches that tag
    // because it drops updates without an account first.
    state().cachedAccount = currentAccount().value_or("");

    for (const auto& mail : userMails)
        if (mail) list.push_back(mail);
    // Stable, so mails with equal times keep public before user mails and their arrival order.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->time() > b->time(); });
    return list;
}

MailList* MailHelper::cacheForUpdate(const char* what) {
    auto& s = state();
    if (!s.cached) {
        Log::warning(platform::format("mail: %s dropped, no mail list was merged yet", what));
        return nullptr;
    }
    auto account = currentAccount();
    if (!account) {
        Log::warning(platform::format("mail: %s dropped, there is no current account", what));
        return nullptr;
    }
    if (*account != s.cachedAccount) {
        Log::warning(platform::format("mail: %s dropped, the cached mail list belongs to another account", what));
        return nullptr;
    }
    return &*s.cached;
}

void MailHelper::onPublicMailRead(const MailItem& mail) {
    MailList* cached = cacheForUpdate("read mark");
    if (!cached) return;
    // Matched by isEqual (id and type only), so a mail object taken from another list still finds
    // its cached copy.
    auto it = std::find_if(cached->begin(), cached->end(), [&](const auto& m) { return m->isEqual(mail); });
    if (it == cached->end()) {
        Log::warning(platform::format("mail: read mark of mail %llu dropped, it is not in the cached list",
                                      static_cast<unsigned long long>(mail.mailId())));
        return;
    }
    (*it)->setHaveRead(true);
    setLocalPublicMailList(*cached);
}

void MailHelper::onPublicMailAttachmentGet(const MailItem& mail) {
    MailList* cached = cacheForUpdate("claim");
    if (!cached) return;
    *cached = MailItem::listWithout(*cached, mail);
    setLocalPublicMailList(*cached);
    // The server time only rises, so claiming an older mail never lowers it.
    if (mail.time() > serverPublicMailListTime()) setServerPublicMailListTime(mail.time());
}

void MailHelper::onDeleteAllRead() {
    MailList* cached = cacheForUpdate("delete of read mails");
    if (!cached) return;
    MailList unread;
    for (const auto& m : *cached)
        if (!m->haveRead()) unread.push_back(m);
    *cached = std::move(unread);
    setLocalPublicMailList(*cached);
}

bool MailHelper::claimFailureRemovesMail(const platform::Error& error) {
    if (error.domain != kOVHTTPErrorDomain) return false;
    // 1001 transport, 1002 no JSON object, 500 a code that is no number.
    return error.code != 1001 && error.code != 1002 && error.code != 500;
}

std::optional<MailList> MailHelper::cachedPublicMailList() {
    return state().cached;
}

std::string MailHelper::cachedAccount() {
    return state().cachedAccount;
}

void MailHelper::resetForTesting() {
    state() = State{};
}
