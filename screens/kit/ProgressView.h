#pragma once
// The spinner over a screen while a request runs. The caller keeps it and dismisses it when
// the request answers. A request that never answers (the server's 401, after which neither
// block runs) would leave it forever, so every spinner shown can also be removed at once by
// dismissAll() (the re-login does so).
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "screens/kit/PopupView.h"

inline constexpr int64_t ProgressViewTypeImmediate = 1;
inline constexpr int64_t ProgressViewTypeClear = 2;
inline constexpr int64_t ProgressViewTypeDelayed = 3;

class ProgressView : public PopupView {
public:
    ProgressView();
    const char* className() const override { return "ProgressView"; }
    void awakeFromLayout() override;

    // Each returns the spinner, never nullptr.
    static std::shared_ptr<ProgressView> showProgressInView(const platform::ui::ViewPtr& host, int64_t type,
                                                            const std::optional<std::string>& msg);
    static std::shared_ptr<ProgressView> showProgressInView(const platform::ui::ViewPtr& host);
    static std::shared_ptr<ProgressView> showDelayedProgressInView(const platform::ui::ViewPtr& host);
    static std::shared_ptr<ProgressView> showProgressInView(const platform::ui::ViewPtr& host, const std::string& tip);

    // Marks the spinner dismissed and removes it from its superview.
    void dismiss();
    bool progressViewDismissed() const { return m_progressViewDismissed; }

    // Dismisses every spinner still shown, wherever it is; returns how many.
    static size_t dismissAll();
    // The spinners shown and not yet dismissed.
    static std::vector<std::shared_ptr<ProgressView>> shownSpinners();

    std::shared_ptr<platform::ui::ActivityIndicator> indicatorView() const {
        return outlet<platform::ui::ActivityIndicator>("indicatorView");
    }
    std::shared_ptr<platform::ui::View> msgBgView() const { return outletView("msgBgView"); }
    std::shared_ptr<platform::ui::Label> msgLabel() const { return outlet<platform::ui::Label>("msgLabel"); }

    static constexpr double kRevealDelay = 0.5;

private:
    bool m_progressViewDismissed = false;
};
