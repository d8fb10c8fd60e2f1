#pragma once
// Text between our UTF-8 strings and the UTF-16 of the Windows W functions.

#include <string>
#include <string_view>

namespace vessa::platform {

// Invalid input becomes U+FFFD, never an empty or cut string.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace vessa::platform
