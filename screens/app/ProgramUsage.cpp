/*
 * Builds the help text: a fixed header for usage and setting sources, then one entry per row of
 * the settings table. Each entry has the row's names joined by commas, its default in parentheses,
 * and its meaning word-wrapped under a six-space indent. settings() keeps the table as a
 * function-local static, built once and returned by reference. text() walks the table in order, so
 * the help lists the settings in table order.
 */
#include "screens/app/ProgramUsage.h"

#include "services/net/ServerSettings.h"

namespace {

// `text` broken at spaces into lines of at most 80 columns, each after `indent`.
std::string wrapped(const std::string& text, const std::string& indent) {
    constexpr size_t kWidth = 80;
    std::string out, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // A word starts a new line only when the line already holds something and a space plus the
        // word would pass 80 columns, counting the indent. A single word wider than that stays
        // unbroken on its own line. With a 6-column indent, a 70-character line and an 8-character
        // word: 6 + 70 + 1 + 8 = 85 > 80, so the line is written out and the word starts the next.
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > kWidth) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // Steps past the space. After the last word, end is text.size(), so start passes the end
        // and the loop stops. Two spaces in a row yield an empty word, which is still appended
        // with its separator, so the double space survives.
        start = end + 1;
    }
    // Writes out the last partial line; empty text gives an empty string.
    if (!line.empty()) out += indent + line + "\n";
    return out;
}

}  // namespace

const std::vector<ProgramUsage::Setting>& ProgramUsage::settings() {
    static const std::vector<Setting> table{
        {{"base_url"}, services::kDefaultBaseUrl, "the game server's base URL"},
        {{"signing_key"}, "the local game server's key", "the key requests are signed with"},
        {{"app_version"}, services::kDefaultAppVersion, "the version sent with every request"},
        {{"wechat_installed", "qq_installed"},
         "false",
         "whether the WeChat / QQ app counts as installed (shows its sign-in button, offers its share "
         "platforms)"},
        {{"window_width", "window_height"}, "1136, 640", "the window's size at start (568 × 320 to 16384 × 16384)"},
        {{"fullscreen"}, "false", "start in full screen (F11 or Alt+Enter toggles it)"},
        {{"software_renderer"},
         "not set",
         "true: SDL's software renderer; false: the graphics driver; not set: the graphics driver unless it "
         "draws with the processor too (Mesa's llvmpipe, softpipe or swrast)"},
        {{"resources_dir"},
         "beside or above the program, else the checkout it was built from",
         "where the layouts, images and sounds are"},
        {{"analytics_app_key"}, "a built-in key", "the analytics stand-in's key (24 hexadecimal digits)"},
        {{"qq_account", "wechat_account"},
         "none",
         "the account the QQ / WeChat sign-in stand-in answers with, a JSON object such as "
         "{\"uid\": \"q1\", \"access_token\": \"t\"} (WeChat also \"union_id\"), or a string holding one; "
         "without one, sign-in counts as cancelled"},
        {{"wechat_app_id", "wechat_app_secret"}, "built-in values", "the WeChat credentials of the social stand-in"},
        {{"qq_app_id", "qq_app_key"}, "built-in values", "the QQ credentials of the social stand-in"},
        {{"sina_app_key", "sina_app_secret", "sina_redirect_url"},
         "built-in values",
         "the Weibo credentials of the social stand-in"},
        {{"photo_dir"}, "the XDG pictures folder, else ~/Pictures", "the folder the avatar picker shows"},
        {{"upload_url"}, "the base URL followed by upload", "where avatars are uploaded"},
        {{"keyboard_height", "keyboard_duration"}, "162, 0.25", "the on-screen keyboard stand-in"},
        {{"font_path"}, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "the font that draws all text"},
        {{"url_opener"}, "xdg-open", "the program that opens links and other apps"},
        {{"push_fail"}, "none", "makes the push stand-in fail one step (token, register or bind), for tests"},
        {{"screenshot_dir"}, "none", "where SIGUSR1 saves the next frame as shot-<n>.png"},
    };
    return table;
}

std::string ProgramUsage::text() {
    std::string out =
        "usage: coiltrek [--help] [--version]\n"
        "\n"
        "The coiltrek snake game; its screens are in Chinese. It talks to the game server at the\n"
        "setting base_url; scripts/run starts a local one and points the game at it.\n"
        "\n"
        "Each setting is read from the environment variable COILTREK_<NAME>, else from\n"
        "$XDG_CONFIG_HOME/coiltrek/settings.json (a JSON object keyed by the lower-case name),\n"
        "else its default. Yes-or-no settings take true or false (also 1/0, yes/no, on/off).\n"
        "\n";
    for (const auto& setting : settings()) {
        out += "  ";
        // Names that share a row are comma-separated: {"window_width", "window_height"} prints as
        // "window_width, window_height".
        for (size_t i = 0; i < setting.names.size(); ++i) out += (i ? ", " : "") + setting.names[i];
        out += "  (default: " + setting.defaultValue + ")\n";
        out += wrapped(setting.meaning, "      ");
    }
    return out;
}
