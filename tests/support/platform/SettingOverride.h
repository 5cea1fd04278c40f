#pragma once
// A setting given for one test through its environment variable (COILTREK_<NAME>), which
// outranks settings.json: set while the override lives, unset again (and the settings reloaded)
// when it ends, however the test leaves.
#include <cstdlib>
#include <string>

#include "platform/foundation/Settings.h"

namespace testenv {

class SettingOverride {
public:
    explicit SettingOverride(std::string variable) : m_variable(std::move(variable)) {}
    SettingOverride(std::string variable, const std::string& value) : m_variable(std::move(variable)) { set(value); }
    ~SettingOverride() {
        ::unsetenv(m_variable.c_str());
        platform::Settings::reload();
    }
    SettingOverride(const SettingOverride&) = delete;
    SettingOverride& operator=(const SettingOverride&) = delete;

    void set(const std::string& value) {
        ::setenv(m_variable.c_str(), value.c_str(), 1);
        platform::Settings::reload();
    }

private:
    std::string m_variable;
};

}  // namespace testenv
