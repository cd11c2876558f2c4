// The setup's language files over untrusted bytes: the engine message
// localization file ("lang.loc", carried after the archive library's image,
// and "shared.translations." + language in the support folder) and the
// ".lan" file a maintenance run takes its language from. What is checked,
// for any file and user language:
// - placeholders are never loaded and no message holds a line break;
// - a file shorter than one block changes only the messages it has lines for;
// - the remembered language is one line.
//
// Input: the user's language (a libFuzzer random-length string, ended by
// "\ "), then the file; a file starting with "MZ" is read as the archive
// library, whose appendix is the localization file.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "common/text.h"
#include "common/text_lines.h"
#include "common/translation_project.h"
#include "engine/startup/engine_messages.h"
#include "engine/startup/package_appendix.h"
#include "engine/startup/setup_language.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace pellion;
using fuzz::require;

// Just enough of a file system to hold the ".lan" file: files by exact path.
class FileMap final : public FileSystem {
public:
    std::map<std::u16string, std::string> files;

    EntryInfo entryInfo(std::u16string_view path) override
    {
        EntryInfo info;
        if (const auto found = files.find(std::u16string(path)); found != files.end()) {
            info.kind = EntryKind::file;
            info.size = found->second.size();
        }
        return info;
    }
    std::optional<std::vector<FolderEntry>> listFolder(std::u16string_view) override { return std::nullopt; }
    std::unique_ptr<pellion::InputFile> openForReading(std::u16string_view path) override
    {
        const auto found = files.find(std::u16string(path));
        if (found == files.end())
            return nullptr;
        return std::make_unique<BytesFile>(found->second);
    }
    bool writeFile(std::u16string_view, std::span<const std::string_view>) override { return false; }
    bool copyFile(std::u16string_view, std::u16string_view) override { return false; }

private:
    class BytesFile final : public pellion::InputFile {
    public:
        explicit BytesFile(std::string_view bytes) : bytes_(bytes) {}
        uint64_t size() const override { return bytes_.size(); }
        size_t readAt(uint64_t offset, std::span<char> into) override
        {
            if (offset >= bytes_.size())
                return 0;
            return bytes_.copy(into.data(), into.size(), static_cast<size_t>(offset));
        }

    private:
        std::string_view bytes_;
    };
};

void checkMessages(std::string_view fileText, std::u16string_view userLanguage)
{
    EngineMessages messages;
    messages.load(fileText, userLanguage);
    const EngineMessages defaults;
    const size_t lines = utf8Lines(fileText).size();
    for (int number = 1; number <= EngineMessages::count; ++number) {
        const std::u16string& text = messages.text(number);
        require(text.find_first_of(u"\r\n") == std::u16string::npos, "no line break inside a message");
        if (number >= 91 && number <= 111)
            require(text.empty(), "placeholders are never loaded");
        if (static_cast<size_t>(number) > lines)
            require(text == defaults.text(number), "a short file changes only the messages it has lines for");
    }
}

void checkRememberedLanguage(const std::string& fileText)
{
    FileMap files;
    files.files[u"C:\\Cache\\{P}\\setup.lan"] = fileText;
    LanguageSelectionInputs inputs;
    inputs.supportDir = u"C:\\Temp\\oxa1\\";
    inputs.title = u"Product";
    inputs.defaultLanguage = u"English";
    inputs.maintenance = true;
    inputs.msiFile = u"D:\\setup.msi";
    inputs.productCacheFolder = u"C:\\Cache\\{P}\\";
    const LanguagePlan plan = planSetupLanguage(files, inputs);
    require(plan.language.find_first_of(u"\r\n") == std::u16string::npos, "the remembered language is one line");
    require(plan.offered.empty(), "a maintenance run offers no languages");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::u16string userLanguage = toUtf16(input.ConsumeRandomLengthString(24));
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    std::string_view fileText = bytes;
    if (const auto appendix = appendixOf(bytes))
        fileText = *appendix;
    checkMessages(fileText, userLanguage);
    checkRememberedLanguage(bytes);
    return 0;
}
