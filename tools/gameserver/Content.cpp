/*
 * Loads the server's content folder into a Content value and turns it back into client config.
 * load reads content.json, then each acceptable .png under images/ into the picture map, and only
 * then parses the skins and activity, because each of their picture names is checked against that
 * map. It stops with a message in `error` at the first missing picture, a skin without body
 * pictures, an empty skin list, or a new-account skin id that no skin has. configData and imageUrl
 * later turn the stored picture names into URLs under a base URL.
 */
#include "tools/gameserver/Content.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Directories.h"
#include "platform/foundation/JsonUtil.h"

namespace gameserver {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::jsonutil::doubleAt;
using platform::jsonutil::integerAt;
using platform::jsonutil::member;

namespace {

// When stringAt yields no value, this gives an empty string, which later fails any picture check.
std::string textAt(const json& v, const std::string& key) {
    return platform::jsonutil::stringAt(v, key).value_or("");
}

// A missing or non-array member gives an empty list; non-string items are skipped silently, so
// ["a", 3, "b"] gives {"a", "b"}.
std::vector<std::string> textsAt(const json& v, const std::string& key) {
    std::vector<std::string> out;
    const json& list = member(v, key);
    if (!list.is_array()) return out;
    for (const auto& item : list)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

SeededMail mailFrom(const json& v) {
    SeededMail mail;
    mail.title = textAt(v, "title");
    mail.content = textAt(v, "content");
    mail.daysAgo = integerAt(v, "days_ago");
    const json& attachments = member(v, "attachment");
    // A missing or non-array attachment keeps the default empty array.
    if (attachments.is_array()) mail.attachments = attachments;
    return mail;
}

// Allows 1 to 100 letters, digits, '_', '-' or '.', not starting with '.': "head_1.png" passes,
// while ".x.png", "a/b.png" and "" fail, so no name can hold a path separator.
bool validImageName(const std::string& name) {
    if (name.empty() || name.size() > 100 || name.front() == '.') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return false;
    return true;
}

}  // namespace

std::optional<Content> Content::load(const fs::path& dir, std::string& error) {
    std::string text;
    if (!platform::readFile(dir / "content.json", text)) {
        error = "cannot read " + (dir / "content.json").string();
        return std::nullopt;
    }
    auto parsed = platform::jsonutil::parse(text);
    if (!parsed || !parsed->is_object()) {
        error = "content.json is not a JSON object";
        return std::nullopt;
    }
    const json& root = *parsed;
    Content c;
    c.m_shareTitle = textAt(root, "share_title");
    c.m_shareText = textAt(root, "share_text");
    // Only an object replaces the default empty object, so configData always sends an object here.
    if (member(root, "share_channel_config").is_object()) c.m_shareChannelConfig = root["share_channel_config"];
    // Without share.html, a fixed minimal page is served.
    if (!platform::readFile(dir / "share.html", c.m_sharePage))
        c.m_sharePage = "<!doctype html><title>coiltrek</title>";

    const json& account = member(root, "new_account");
    c.m_newAccountCoins = integerAt(account, "coin");
    // Non-integer ids are skipped; the rest are checked against the skins once all skins are read.
    for (const auto& id : member(account, "skins"))
        if (id.is_number_integer()) c.m_newAccountSkins.push_back(id.get<int64_t>());
    c.m_bindRewardCoins = integerAt(account, "bind_reward_coin");
    c.m_nicknameFirst = textsAt(account, "nickname_first");
    c.m_nicknameSecond = textsAt(account, "nickname_second");
    c.m_welcomeMail = mailFrom(member(account, "welcome_mail"));

    // The error_code form means a missing images/ folder leaves the map empty instead of throwing,
    // and the first skin then fails on a missing picture.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir / "images", ec)) {
        std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || entry.path().extension() != ".png" || !validImageName(name)) continue;
        std::string bytes;
        if (platform::readFile(entry.path(), bytes)) c.m_images[name] = std::move(bytes);
    }
    // Records the first missing name in `error`; callers return at once on false.
    auto need = [&](const std::string& name, const std::string& what) {
        if (c.m_images.count(name)) return true;
        error = what + ": missing picture \"" + name + "\"";
        return false;
    };

    for (const auto& s : member(root, "skins")) {
        SkinContent skin;
        skin.skinId = integerAt(s, "skin_id");
        skin.name = textAt(s, "name");
        skin.cost = integerAt(s, "cost");
        skin.display = platform::jsonutil::isOne(member(s, "is_display"));
        skin.useProbability = doubleAt(s, "use_probability");
        skin.headAnchorY = doubleAt(s, "snake_head_anchor_y_pos");
        const json& images = member(s, "images");
        skin.shopImage = textAt(images, "shop");
        skin.avatarImage = textAt(images, "avatar");
        skin.headImage = textAt(images, "head");
        skin.tailImage = textAt(images, "tail");
        skin.foodImage = textAt(images, "food");
        skin.bodyImages = textsAt(images, "body");
        skin.wreckImages = textsAt(images, "wreck");
        std::string what = "skin " + std::to_string(skin.skinId);
        // A skin needs at least one body picture; wreck pictures may be absent.
        if (skin.bodyImages.empty()) {
            error = what + ": no body picture";
            return std::nullopt;
        }
        // Shop, avatar, head and food are required even when absent from the JSON: their empty
        // name is never in the map, so need fails. Tail is checked only when given.
        std::vector<std::string> all = {skin.shopImage, skin.avatarImage, skin.headImage, skin.foodImage};
        if (!skin.tailImage.empty()) all.push_back(skin.tailImage);
        all.insert(all.end(), skin.bodyImages.begin(), skin.bodyImages.end());
        all.insert(all.end(), skin.wreckImages.begin(), skin.wreckImages.end());
        for (const auto& name : all)
            if (!need(name, what)) return std::nullopt;
        c.m_skins.push_back(std::move(skin));
    }
    if (c.m_skins.empty()) {
        error = "content.json lists no skins";
        return std::nullopt;
    }
    // Runs after all skins are read, so order in content.json does not matter.
    for (int64_t id : c.m_newAccountSkins) {
        if (!c.skin(id)) {
            error = "new_account names unknown skin " + std::to_string(id);
            return std::nullopt;
        }
    }

    for (const auto& m : member(root, "public_mails")) c.m_publicMails.push_back(mailFrom(m));
    const json& activity = member(root, "activity");
    if (activity.is_object()) {
        ActivityContent a;
        a.title = textAt(activity, "title");
        a.image = textAt(activity, "image");
        a.buttonText = textAt(activity, "btn_text");
        a.type = integerAt(activity, "type");
        a.coin = integerAt(activity, "coin");
        // The activity's picture is required only when an activity object exists.
        if (!need(a.image, "activity")) return std::nullopt;
        c.m_activity = a;
    }
    // Lower-cases ASCII letters only and drops empty entries.
    for (std::string host : textsAt(root, "avatar_hosts")) {
        for (char& ch : host)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        if (!host.empty()) c.m_avatarHosts.push_back(std::move(host));
    }
    for (const auto& p : member(root, "players")) {
        SeededPlayer player;
        player.nickname = textAt(p, "nickname");
        player.avatarImage = textAt(p, "avatar");
        for (const auto& s : member(p, "scores"))
            player.scores.push_back({integerAt(s, "game_mode"), integerAt(s, "length"), integerAt(s, "kill")});
        c.m_players.push_back(std::move(player));
    }
    return c;
}

// baseUrl must end with "/": base "/g/" and name "a.png" give "/g/res/a.png".
std::string Content::imageUrl(const std::string& baseUrl, const std::string& name) {
    return baseUrl + "res/" + name;
}

const std::string* Content::image(const std::string& name) const {
    auto it = m_images.find(name);
    return it == m_images.end() ? nullptr : &it->second;
}

const SkinContent* Content::skin(int64_t skinId) const {
    for (const auto& s : m_skins)
        if (s.skinId == skinId) return &s;
    return nullptr;
}

// First word by seed modulo its list size, second by the quotient, then the last three digits:
// with 3 and 4 words, seed 1234 picks first[1], second[411 % 4 = 3] and appends "234". Either list
// empty gives a fixed prefix plus seed % 100000.
std::string Content::nickname(uint64_t seed) const {
    if (m_nicknameFirst.empty() || m_nicknameSecond.empty()) return "玩家" + std::to_string(seed % 100000);
    std::string name = m_nicknameFirst[seed % m_nicknameFirst.size()];
    name += m_nicknameSecond[(seed / m_nicknameFirst.size()) % m_nicknameSecond.size()];
    return name + std::to_string(seed % 1000);
}

json Content::configData(const std::string& baseUrl) const {
    json skins = json::array();
    for (const auto& s : m_skins) {
        json body = json::array(), wreck = json::array();
        for (const auto& name : s.bodyImages) body.push_back(imageUrl(baseUrl, name));
        for (const auto& name : s.wreckImages) wreck.push_back(imageUrl(baseUrl, name));
        json skin = {
            {"skin_id", s.skinId},
            {"name", s.name},
            {"imgurl", imageUrl(baseUrl, s.shopImage)},
            {"cost", s.cost},
            {"headimgurl", imageUrl(baseUrl, s.avatarImage)},
            {"snake_head_img_url", imageUrl(baseUrl, s.headImage)},
            {"snake_body_img_urls", body},
            {"snake_food_img_url", imageUrl(baseUrl, s.foodImage)},
            {"snake_head_anchor_y_pos", s.headAnchorY},
            {"use_probability", s.useProbability},
            {"is_display", s.display ? 1 : 0},
        };
        // Tail and wreck keys appear only when the skin has them, unlike the always-present keys
        // above.
        if (!s.tailImage.empty()) skin["snake_tail_img_url"] = imageUrl(baseUrl, s.tailImage);
        if (!wreck.empty()) skin["snake_wreck_img_urls"] = wreck;
        skins.push_back(std::move(skin));
    }
    // The share link is the server's own share page under the same base.
    return {
        {"share_title", m_shareTitle},
        {"share_text", m_shareText},
        {"share_url", baseUrl + "share"},
        {"share_channel_config", m_shareChannelConfig},
        {"skins", skins},
    };
}

}  // namespace gameserver
