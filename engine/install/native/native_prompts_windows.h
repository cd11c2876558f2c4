// The overwrite and error questions of a native pass as task dialogs with
// the five buttons Yes, No, Cancel, Yes to All and No to All (a message box
// with Yes, No and Cancel where task dialogs are missing). Windows only.
#pragma once

#include "engine/install/native/native_engine.h"

namespace pellion {

class WindowsNativePrompts final : public NativePrompts {
public:
    PromptAnswer ask(std::u16string_view caption, std::u16string_view text, bool errorIcon) override;
};

}  // namespace pellion
