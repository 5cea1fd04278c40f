/*
 * Loads the result card from its layout, registering the class name once so the loader can build
 * it, and logs the loader's error when that fails.
 */
#include "screens/game/ShareView.h"

#include "platform/foundation/Log.h"
#include "platform/ui/LayoutLoader.h"

using namespace platform;

std::shared_ptr<ShareView> ShareView::load() {
    // The function-local static runs the registration on the first call only; later loads reuse
    // it.
    static const bool registered = ui::registerLayoutClass<ShareView>("ShareView");
    (void)registered;
    std::string error;
    auto card = std::dynamic_pointer_cast<ShareView>(ui::LayoutLoader::load("ShareView", nullptr, &error));
    if (!card) Log::error(format("game: cannot load ShareView: %s", error.c_str()));
    return card;
}
