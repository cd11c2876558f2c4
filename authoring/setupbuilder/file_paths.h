// Paths of the machine the tool runs on, to and from the UTF-8 text the tool
// keeps names and messages in.
#pragma once

#include <filesystem>
#include <string>

namespace pellion::authoring {

inline std::filesystem::path pathFromUtf8(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// "/" between folders.
inline std::string utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace pellion::authoring
