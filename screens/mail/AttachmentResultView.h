#pragma once
// What a claim granted, titled "领取成功". After a claim of all mails the results show one
// after another: closing one opens the next.
#include <functional>
#include <memory>

#include "screens/mail/AttachmentView.h"

class AttachmentResultView : public AttachmentView {
public:
    using Callback = std::function<void()>;

    AttachmentResultView();
    const char* className() const override { return "AttachmentResultView"; }

    // `callback` (may be empty) runs once, when the popup is closed.
    static std::shared_ptr<AttachmentResultView> showInView(const platform::ui::ViewPtr& host,
                                                            const std::shared_ptr<MailItem>& mailItem,
                                                            Callback callback);
    static std::shared_ptr<AttachmentResultView> showInView(const platform::ui::ViewPtr& host,
                                                            const std::shared_ptr<MailItem>& mailItem);
    static void showInView(const platform::ui::ViewPtr& host, const MailList& mailList);
    // The result of mailList[index], whose closing opens the one of index + 1; nothing past the end.
    static void showInView(const platform::ui::ViewPtr& host, const MailList& mailList, int64_t index);

    // Runs the callback (at most once), then closes.
    void back(platform::ui::View* sender);

    static inline const char* kTitle = "领取成功";

private:
    Callback m_callback;
};
