#pragma once
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace mailtest {

// The direct subviews of `host` that are a T, in order (the popups laid over a screen).
template <typename T>
std::vector<std::shared_ptr<T>> subviewsOf(const platform::ui::ViewPtr& host) {
    std::vector<std::shared_ptr<T>> found;
    for (auto& v : host->subviews())
        if (auto p = std::dynamic_pointer_cast<T>(v)) found.push_back(p);
    return found;
}

}  // namespace mailtest
