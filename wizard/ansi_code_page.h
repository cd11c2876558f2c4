// The system's ANSI code page, which lookup-text fingerprints are taken in.
// On Windows it is whatever the system uses; on Linux (tests and the pack
// builder) the Western code page Windows-1252 stands in for it, the code page
// of the systems the packs are made for.
#pragma once

#include <string>
#include <string_view>

namespace pellion {

class AnsiCodePage {
public:
    virtual ~AnsiCodePage() = default;
    // Characters the code page cannot hold become "?" here; Windows may
    // choose a look-alike instead (see firstOutsideWindows1252).
    virtual std::string encode(std::u16string_view text) const = 0;
    // True when the code page writes every ASCII character as its own byte,
    // so ASCII text in UTF-8 is already in the code page.
    virtual bool keepsAscii() const = 0;
};

class Windows1252CodePage final : public AnsiCodePage {
public:
    std::string encode(std::u16string_view text) const override;
    bool keepsAscii() const override { return true; }
};

// The position of the first character Windows-1252 cannot hold (a surrogate
// counts as such a character), npos when it holds them all. Windows itself
// does not turn such characters into "?": it converts them with a best-fit
// table of its own ("Ā" becomes "A"), so a fingerprint taken here would not
// be the one Lexwiz takes on Windows. The pack builder refuses them.
size_t firstOutsideWindows1252(std::u16string_view text);

#ifdef _WIN32
// The code page Windows reports as CP_ACP.
class SystemAnsiCodePage final : public AnsiCodePage {
public:
    SystemAnsiCodePage();
    std::string encode(std::u16string_view text) const override;
    bool keepsAscii() const override { return keepsAscii_; }

private:
    bool keepsAscii_ = false;
};
#endif

}  // namespace pellion
