// The overwrite and error questions of a native pass as task dialogs with
// the five buttons Yes, No, Cancel, Yes to All and No to All (a message box
// with Yes, No and Cancel where task dialogs are missing). Windows only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/install/native/native_engine.h"

namespace pellion {

class WindowsNativePrompts final : public NativePrompts {
public:
    PromptAnswer ask(std::u16string_view caption, std::u16string_view text, bool errorIcon) override;
};

// The system's folder browser (file-system folders, new dialog style) with
// the title as its text; nothing when the user cancels.
std::optional<std::u16string> browseForFolder(std::u16string_view title);

}  // namespace pellion
