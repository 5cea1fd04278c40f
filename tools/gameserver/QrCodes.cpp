/*
 * Names, checks, draws and keeps the share page's QR pictures. A name is the prefix, the authority
 * in hex, an underscore, the first 32 hex digits of an HMAC-SHA1 of it under a per-process key,
 * and the suffix. authorityOf accepts a name only if re-signing its decoded authority gives the
 * same name. find serves a checked name from the kept pictures or queues it. The drawer thread
 * then renders it and files it as kept or failed, waking draw() callers through m_changed.
 */
#include "tools/gameserver/QrCodes.h"

#include <algorithm>

#include "platform/foundation/Crypto.h"
#include "tools/gameserver/QrImage.h"

namespace gameserver {

namespace {

constexpr const char* kPrefix = "share_qr_";
constexpr const char* kSuffix = ".png";
constexpr size_t kDigestHex = 32;  // 16 bytes of the keyed digest

std::string fromHex(const std::string& hex) {
    // Only lower-case hex digits count; an odd length or any other character gives an empty
    // string, which authorityOf refuses.
    auto nibble = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    std::string out;
    if (hex.size() % 2) return out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = nibble(hex[i]), low = nibble(hex[i + 1]);
        if (high < 0 || low < 0) return std::string();
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

}  // namespace

QrCodes::QrCodes()
    : m_key(platform::crypto::uniqueId() + platform::crypto::uniqueId()), m_drawer([this] { drawQueued(); }) {}

QrCodes::~QrCodes() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so neither the drawer nor a waiting draw() can miss it between its
        // check and its wait.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_drawer.join();
}

void QrCodes::setOnDrawn(std::function<void()> onDrawn) {
    std::lock_guard lock(m_mutex);
    m_onDrawn = std::move(onDrawn);
}

void QrCodes::setAuthorities(std::vector<std::string> authorities) {
    std::lock_guard lock(m_authoritiesMutex);
    m_authorities = std::move(authorities);
}

std::string QrCodes::nameFor(const std::string& authority) const {
    std::string folded = authority;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // A Host header leaves out the default port.
    const size_t hostEnd = folded.rfind(']');
    // The colon is looked for only after a closing bracket, so colons inside an IPv6 host do not
    // count: "Example.COM" becomes "example.com:80", "[::1]" becomes "[::1]:80", and "host:8080"
    // stays.
    if (folded.find(':', hostEnd == std::string::npos ? 0 : hostEnd) == std::string::npos) folded += ":80";
    std::lock_guard lock(m_authoritiesMutex);
    if (m_authorities.empty() || std::find(m_authorities.begin(), m_authorities.end(), folded) != m_authorities.end())
        return signedName(folded);
    return signedName(m_authorities.front());
}

std::string QrCodes::signedName(const std::string& authority) const {
    const std::string digest = platform::crypto::hex(platform::crypto::hmacSha1(m_key, authority));
    return kPrefix + platform::crypto::hex(authority) + "_" + digest.substr(0, kDigestHex) + kSuffix;
}

bool QrCodes::authorityOf(const std::string& name, std::string& authority) const {
    const std::string prefix = kPrefix, suffix = kSuffix;
    // Requiring more than the prefix, suffix, 32 digest digits and the underscore leaves the
    // middle at least 34 characters long, so `mark` is at least 1 and the hex part is never empty.
    if (name.size() <= prefix.size() + suffix.size() + kDigestHex + 1 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t mark = middle.size() - kDigestHex - 1;
    if (middle[mark] != '_') return false;
    authority = fromHex(middle.substr(0, mark));
    // The digest is checked before anything else is done with the name.
    return !authority.empty() && platform::crypto::constantTimeEquals(signedName(authority), name);
}

QrCodes::Found QrCodes::find(const std::string& name, std::shared_ptr<const std::string>& png) {
    std::string authority;
    if (!authorityOf(name, authority)) return Found::Unknown;
    std::lock_guard lock(m_mutex);
    if (auto it = m_byName.find(name); it != m_byName.end()) {
        // Moves the entry to the end of m_kept, the most recently used place, so eviction takes
        // the least recently used first.
        m_kept.splice(m_kept.end(), m_kept, it->second);
        png = it->second->second;
        return Found::Kept;
    }
    // A failed drawing is reported as Unknown once and then forgotten, so asking again queues it
    // anew.
    if (m_failed.erase(name)) return Found::Unknown;
    if (m_pending.count(name)) return Found::Queued;
    if (m_pending.size() >= kQueued) return Found::Busy;
    m_pending.insert(name);
    m_queue.push_back(name);
    m_changed.notify_all();
    return Found::Queued;
}

std::shared_ptr<const std::string> QrCodes::kept(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second->second;
}

std::shared_ptr<const std::string> QrCodes::draw(const std::string& name) {
    std::shared_ptr<const std::string> png;
    for (;;) {
        const Found found = find(name, png);
        if (found == Found::Kept) return png;
        if (found == Found::Unknown) return nullptr;
        std::unique_lock lock(m_mutex);
        // Waits until the drawer has taken the name out of m_pending, then asks find() again,
        // which returns it kept or, after a failed drawing, Unknown and so null.
        m_changed.wait(lock, [&] { return m_stopping || !m_pending.count(name); });
        if (m_stopping) return nullptr;
    }
}

size_t QrCodes::keptCount() const {
    std::lock_guard lock(m_mutex);
    return m_kept.size();
}

uint64_t QrCodes::drawings() const {
    std::lock_guard lock(m_mutex);
    return m_drawings;
}

void QrCodes::drawQueued() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_stopping) return;
        const std::string name = std::move(m_queue.front());
        m_queue.pop_front();
        // Drawing runs without the lock, so find() and kept() are not held up by the encoder.
        lock.unlock();
        std::string authority;
        std::shared_ptr<const std::string> png;
        if (authorityOf(name, authority)) {
            std::string drawn = qrCodePng("http://" + authority + "/share");
            if (!drawn.empty()) png = std::make_shared<const std::string>(std::move(drawn));
        }
        lock.lock();
        ++m_drawings;
        m_pending.erase(name);
        if (png) {
            m_kept.emplace_back(name, std::move(png));
            m_byName[name] = std::prev(m_kept.end());
            // Past kKept, the front entries (least recently used) are dropped from both the list
            // and the map.
            while (m_kept.size() > kKept) {
                m_byName.erase(m_kept.front().first);
                m_kept.pop_front();
            }
        } else {
            if (m_failed.size() >= kKept) m_failed.clear();
            m_failed.insert(name);
        }
        // Copied under the lock and called without it, so the callback may call back into this
        // object.
        std::function<void()> onDrawn = m_onDrawn;
        m_changed.notify_all();
        lock.unlock();
        if (onDrawn) onDrawn();
        lock.lock();
    }
}

}  // namespace gameserver
