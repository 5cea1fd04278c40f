/*
 * Pairs the catalogue values that itemFromDict reads from the reply with texture fields that it
 * never fills. Every accessor is a bare getter or setter over a private field with no checks, so
 * any value, a null texture included, is accepted. ConfigHelper looks skins up by skinId and
 * filters them on display.
 */
#pragma once
// One skin of the server's catalogue, and the textures made from its downloaded images.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Geometry.h"
#include "platform/sprite/Texture.h"

// Held through SkinItemPtr; ConfigHelper hands the same objects to every caller, so a setter
// changes the skin for all holders.
class SkinItem {
public:
    using TexturePtr = platform::sprite::TexturePtr;

    // Never null; missing keys leave empty strings, zeros and display false.
    static std::shared_ptr<SkinItem> itemFromDict(const nlohmann::json& dict);

    // skinItemWithId and the owned-skin list match on this id; it is not checked for uniqueness,
    // so with duplicates the first in catalogue order wins.
    int64_t skinId() const { return m_skinId; }
    void setSkinId(int64_t v) { m_skinId = v; }
    const std::string& name() const { return m_name; }
    void setName(std::string v) { m_name = std::move(v); }
    const std::string& imageurl() const { return m_imageurl; }
    void setImageurl(std::string v) { m_imageurl = std::move(v); }
    int64_t cost() const { return m_cost; }
    void setCost(int64_t v) { m_cost = v; }
    const std::string& headImageUrl() const { return m_headImageUrl; }
    void setHeadImageUrl(std::string v) { m_headImageUrl = std::move(v); }
    const std::string& snakeHeadImageUrl() const { return m_snakeHeadImageUrl; }
    void setSnakeHeadImageUrl(std::string v) { m_snakeHeadImageUrl = std::move(v); }
    const std::vector<std::string>& snakeBodyImageUrls() const { return m_snakeBodyImageUrls; }
    void setSnakeBodyImageUrls(std::vector<std::string> v) { m_snakeBodyImageUrls = std::move(v); }
    const std::string& snakeTailImageUrl() const { return m_snakeTailImageUrl; }
    void setSnakeTailImageUrl(std::string v) { m_snakeTailImageUrl = std::move(v); }
    const std::vector<std::string>& snakeWreckImageUrls() const { return m_snakeWreckImageUrls; }
    void setSnakeWreckImageUrls(std::vector<std::string> v) { m_snakeWreckImageUrls = std::move(v); }
    const std::string& snakeFoodImageUrl() const { return m_snakeFoodImageUrl; }
    void setSnakeFoodImageUrl(std::string v) { m_snakeFoodImageUrl = std::move(v); }
    // Stored as a double but parsed at single precision, so a value set here can carry more
    // precision than one read from the reply.
    double snakeHeadAnchorYPos() const { return m_snakeHeadAnchorYPos; }
    void setSnakeHeadAnchorYPos(double v) { m_snakeHeadAnchorYPos = v; }
    double useProbability() const { return m_useProbability; }
    void setUseProbability(double v) { m_useProbability = v; }
    // Only true skins appear in showSkinArr; hidden ones appear in showSKinAndMySkinArr only when
    // the current account owns them.
    bool display() const { return m_display; }
    void setDisplay(bool v) { m_display = v; }

    // Null until set; callers must handle a missing texture.
    const TexturePtr& headTexture() const { return m_headTexture; }
    void setHeadTexture(TexturePtr v) { m_headTexture = std::move(v); }
    // Nothing ties bodyTextures to snakeBodyImageUrls: their lengths and order match only if the
    // code that sets them keeps them so.
    const std::vector<TexturePtr>& bodyTextures() const { return m_bodyTextures; }
    void setBodyTextures(std::vector<TexturePtr> v) { m_bodyTextures = std::move(v); }
    const TexturePtr& tailTexture() const { return m_tailTexture; }
    void setTailTexture(TexturePtr v) { m_tailTexture = std::move(v); }
    const std::vector<TexturePtr>& wreckTextures() const { return m_wreckTextures; }
    void setWreckTextures(std::vector<TexturePtr> v) { m_wreckTextures = std::move(v); }
    const TexturePtr& foodTexture() const { return m_foodTexture; }
    void setFoodTexture(TexturePtr v) { m_foodTexture = std::move(v); }
    // Holds what platform::Size default construction gives until set, since itemFromDict does not
    // set it.
    platform::Size bodyTextureSize() const { return m_bodyTextureSize; }
    void setBodyTextureSize(platform::Size v) { m_bodyTextureSize = v; }

private:
    int64_t m_skinId = 0;
    std::string m_name;
    std::string m_imageurl;
    int64_t m_cost = 0;
    std::string m_headImageUrl;
    std::string m_snakeHeadImageUrl;
    std::vector<std::string> m_snakeBodyImageUrls;
    std::string m_snakeTailImageUrl;
    std::vector<std::string> m_snakeWreckImageUrls;
    std::string m_snakeFoodImageUrl;
    double m_snakeHeadAnchorYPos = 0;
    double m_useProbability = 0;
    bool m_display = false;
    TexturePtr m_headTexture;
    std::vector<TexturePtr> m_bodyTextures;
    TexturePtr m_tailTexture;
    std::vector<TexturePtr> m_wreckTextures;
    TexturePtr m_foodTexture;
    platform::Size m_bodyTextureSize;
};

using SkinItemPtr = std::shared_ptr<SkinItem>;
