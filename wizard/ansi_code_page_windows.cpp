// The system's ANSI code page through WideCharToMultiByte.

#include <windows.h>

#include "ansi_code_page.h"
#include "common/wide.h"

namespace pellion {

// Every ANSI code page Windows has keeps ASCII as it is; the program asks the
// system rather than relying on that.
SystemAnsiCodePage::SystemAnsiCodePage()
{
    std::u16string ascii;
    std::string bytes;
    for (char16_t c = 1; c < 0x80; ++c) {
        ascii.push_back(c);
        bytes.push_back(static_cast<char>(c));
    }
    keepsAscii_ = encode(ascii) == bytes;
}

std::string SystemAnsiCodePage::encode(std::u16string_view text) const
{
    if (text.empty())
        return {};
    const std::wstring wide = toWide(text);
    const int length = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

}  // namespace pellion
