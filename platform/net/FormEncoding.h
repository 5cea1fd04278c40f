#pragma once
// application/x-www-form-urlencoded bodies.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes every byte except the unreserved ones (letters, digits, "-", ".", "_", "~"),
// so "&", "=", "+", spaces and UTF-8 sequences all travel intact.
std::string percentEncode(std::string_view text);
// "key=value" pairs, each side percent-encoded, joined with "&", in the given order.
std::string formEncode(const FormFields& fields);

}  // namespace platform::net
