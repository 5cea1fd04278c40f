#pragma once
// The server's own content, read once from its content folder: content.json (skins, share
// texts and switches, new-account gifts, seeded mails, activity and players) and the pictures
// under images/, which the server serves as /res/<name>.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gameserver {

struct SkinContent {
    int64_t skinId = 0;
    std::string name;
    int64_t cost = 0;
    bool display = false;
    double useProbability = 0;
    double headAnchorY = 0.5;
    std::string shopImage, avatarImage, headImage, tailImage, foodImage;  // picture names
    std::vector<std::string> bodyImages, wreckImages;
};

struct SeededScore {
    int64_t gameMode = 0;  // 2 time-limited, 1 endless (as the score report sends it)
    int64_t length = 0;
    int64_t kill = 0;
};

struct SeededPlayer {
    std::string nickname;
    std::string avatarImage;
    std::vector<SeededScore> scores;
};

struct SeededMail {
    std::string title, content;
    int64_t daysAgo = 0;
    nlohmann::json attachments = nlohmann::json::array();  // server form: {"type", "coin"|"diamond"|"skin_id"}
};

struct ActivityContent {
    std::string title, image, buttonText;
    int64_t type = 0, coin = 0;
};

class Content {
public:
    // Reads the folder; on failure returns nothing and sets `error`.
    static std::optional<Content> load(const std::filesystem::path& dir, std::string& error);

    // The "data" of "config/config_v3_ios", its URLs under `baseUrl` (ending with "/").
    nlohmann::json configData(const std::string& baseUrl) const;
    // The picture's public URL.
    static std::string imageUrl(const std::string& baseUrl, const std::string& name);
    // A picture's bytes, or nullptr.
    const std::string* image(const std::string& name) const;
    void addImage(const std::string& name, std::string bytes) { m_images[name] = std::move(bytes); }

    const std::vector<SkinContent>& skins() const { return m_skins; }
    const SkinContent* skin(int64_t skinId) const;

    const std::string& shareTitle() const { return m_shareTitle; }
    const std::string& shareText() const { return m_shareText; }
    const std::string& sharePage() const { return m_sharePage; }

    int64_t newAccountCoins() const { return m_newAccountCoins; }
    const std::vector<int64_t>& newAccountSkins() const { return m_newAccountSkins; }
    int64_t bindRewardCoins() const { return m_bindRewardCoins; }
    // A nickname from the word lists, picked by `seed`.
    std::string nickname(uint64_t seed) const;
    const SeededMail& welcomeMail() const { return m_welcomeMail; }
    const std::vector<SeededMail>& publicMails() const { return m_publicMails; }
    const std::optional<ActivityContent>& activity() const { return m_activity; }
    const std::vector<SeededPlayer>& players() const { return m_players; }
    // "avatar_hosts": the hosts, lower-cased, beside this server whose pictures an account may
    // take as its avatar: "host" for the scheme's own port, "host:port" for another.
    const std::vector<std::string>& avatarHosts() const { return m_avatarHosts; }

private:
    std::vector<SkinContent> m_skins;
    std::string m_shareTitle, m_shareText, m_sharePage;
    nlohmann::json m_shareChannelConfig = nlohmann::json::object();
    int64_t m_newAccountCoins = 0;
    std::vector<int64_t> m_newAccountSkins;
    int64_t m_bindRewardCoins = 0;
    std::vector<std::string> m_nicknameFirst, m_nicknameSecond;
    SeededMail m_welcomeMail;
    std::vector<SeededMail> m_publicMails;
    std::optional<ActivityContent> m_activity;
    std::vector<SeededPlayer> m_players;
    std::vector<std::string> m_avatarHosts;
    std::map<std::string, std::string> m_images;
};

}  // namespace gameserver
