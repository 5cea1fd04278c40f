// The layout check of the account screens: login, the completion form (also while its
// keyboard shows), the profile, the avatar chooser over it, and the photo picker.
#include <gtest/gtest.h>

#include "platform/ui/ImagePickerController.h"
#include "screens/account/ChooseHeadView.h"
#include "screens/account/CompleteInfoViewController.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/ProfileViewController.h"
#include "tests/screens/layout/LayoutCheck.h"
#include "tests/support/screens/AccountScreensFixture.h"

namespace account_layout_test {

namespace fs = std::filesystem;

class AccountLayout : public accounttest::AccountScreensTest {
protected:
    void SetUp() override {
        AccountScreensTest::SetUp();
        // Both sign-in buttons show.
        setSetting("qq_installed", "1");
        setSetting("wechat_installed", "1");
    }
    // Dismisses the presented screen without animation, then lets 0.1 s pass so the window is
    // empty again; checkScreen calls this between its resize pass and the fresh open at the last
    // size, and again at the end.
    void close() {
        menu->dismissViewController(false);
        settle(0.1);
    }
    // The visitor owns the first three skins, so the chooser has three heads to offer.
    void ownSkins() {
        // Takes skins in the order skinArr gives them and stops at three; with fewer configured
        // skins the chooser offers fewer heads, and the count check in the Chooser test fails.
        std::vector<int64_t> ids;
        for (auto& skin : ConfigHelper::skinArr())
            if (ids.size() < 3) ids.push_back(skin->skinId());
        AccountManager::currentUser()->setSkinIdArr(ids);
    }
    // A folder of pictures of a few sizes and colours for the photo picker.
    void makePictures() {
        const fs::path folder = testenv::tempDir() / "photos";
        fs::create_directories(folder);
        // Widths cycle through 120, 160, 200, 240 and heights through 90, 120, 150, so picture 5
        // is 160 x 120; fourteen files leave room for the picker's more-than-ten check.
        for (int i = 0; i < 14; ++i) {
            auto image = std::make_shared<platform::graphics::Image>();
            image->width = 120 + 40 * (i % 4);
            image->height = 90 + 30 * (i % 3);
            image->rgba.resize(size_t(image->width) * image->height * 4);
            for (size_t p = 0; p < image->rgba.size(); p += 4) {
                // Red and green step with the picture index (picture 3 gives 85 and 170) so the
                // thumbnails differ; blue rises with the pixel's column, from 0 to width minus
                // one.
                image->rgba[p] = uint8_t(40 + 15 * i);
                image->rgba[p + 1] = uint8_t(200 - 10 * i);
                image->rgba[p + 2] = uint8_t((p / 4) % image->width);
                image->rgba[p + 3] = 255;
            }
            // A failed ASSERT returns from this helper only, so photo_dir is then left unset.
            ASSERT_TRUE(platform::graphics::savePng(*image, folder / ("picture" + std::to_string(i) + ".png")));
        }
        setSetting("photo_dir", folder.string());
    }
};

TEST_F(AccountLayout, Login) {
    layoutcheck::checkScreen(
        "login", *h.window, [&] { present(LoginViewController::create()); }, [&] { close(); });
}

TEST_F(AccountLayout, Completion) {
    layoutcheck::checkScreen(
        "completion", *h.window, [&] { present(CompleteInfoViewController::create()); }, [&] { close(); });
}

TEST_F(AccountLayout, CompletionWithTheKeyboard) {
    layoutcheck::checkScreen(
        "completion-keyboard", *h.window,
        [&] {
            auto screen = CompleteInfoViewController::create();
            present(screen);
            // Focusing the nickname field brings up the keyboard; the 0.6 s lets the screen finish
            // lifting before the sizes are checked.
            ASSERT_TRUE(screen->nickNameField()->becomeFirstResponder());
            settle(0.6);
        },
        [&] {
            // The keyboard is forced away and given time to go before the dismissal, so the later
            // fresh open starts without it.
            platform::ui::Responder::forceResign();
            settle(0.6);
            close();
        });
}

TEST_F(AccountLayout, Profile) {
    layoutcheck::checkScreen(
        "profile", *h.window, [&] { present(ProfileViewController::create()); }, [&] { close(); });
}

TEST_F(AccountLayout, Chooser) {
    layoutcheck::checkScreen(
        "chooser", *h.window,
        [&] {
            auto profile = ProfileViewController::create();
            present(profile);
            // The skins are set before the chooser is built, because the three-head check right
            // after depends on them.
            ownSkins();
            auto chooser = ChooseHeadView::showInView(profile->view(), nullptr);
            ASSERT_TRUE(chooser);
            ASSERT_EQ(chooser->headImageBtns().size(), 3u);
            // Waits until every head button has its background image, so the screenshots and
            // checks see the finished chooser.
            ASSERT_TRUE(waitFor([&] {
                for (auto& head : chooser->headImageBtns())
                    if (!head->currentBackgroundImage()) return false;
                return true;
            }));
            settle(0.3);
        },
        [&] { close(); });
}

TEST_F(AccountLayout, PhotoPicker) {
    makePictures();
    layoutcheck::checkScreen(
        "photo-picker", *h.window,
        [&] {
            auto picker = std::make_shared<platform::ui::ImagePickerController>();
            picker->setAllowsEditing(true);
            present(picker);
            // Waits until no thumbnails are pending, then requires that more than ten of the
            // fourteen pictures appear among the shown files.
            ASSERT_TRUE(waitFor([&] { return picker->pendingThumbnails() == 0; }));
            ASSERT_GT(picker->shownFiles().size(), 10u);
            settle(0.3);
        },
        [&] { close(); });
}

}  // namespace account_layout_test
