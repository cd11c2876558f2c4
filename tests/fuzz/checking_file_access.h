// An in-memory file layer for the archive core that knows which folder an
// extraction may write to and stops the run at the first change anywhere
// else. "Anywhere else" follows the rules of the Windows file system the
// archive library runs on: a path outside the target folder, a part that
// Windows would drop or resolve ("..", ".", trailing dots and blanks), a
// colon (drive letters, alternate data streams), a character no file name
// may hold, or a device name (with any extension, as Windows reads it).
// Paths use "\" as the archive library's do; names match without letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outside/file_access.h"

namespace pellion::fuzz {

// Why writing this path may harm what lies outside targetFolder; nothing when
// it is the folder itself or a plain name below it.
std::optional<std::string> unsafeTargetPath(std::u16string_view path, std::u16string_view targetFolder);

class CheckingFileAccess final : public archive::FileAccess {
public:
    // Before checking starts every change is allowed (to set up sources and archives).
    void startChecking(std::u16string targetFolder);

    // The file's bytes, nothing when there is no such file.
    std::optional<std::string> contents(std::u16string_view path) const;
    void putFile(std::u16string_view path, std::string bytes);
    // Changes made while checking: files created, removed, renamed, touched, folders made.
    size_t changes() const { return changes_; }
    // Paths of files still present whose name ends in the given suffix.
    std::vector<std::u16string> filesEndingWith(std::u16string_view suffix) const;

    std::unique_ptr<archive::InputFile> openRead(std::u16string_view path) override;
    std::unique_ptr<archive::OutputFile> createFile(std::u16string_view path) override;
    archive::FileFacts facts(std::u16string_view path) override;
    bool createFolders(std::u16string_view path) override;
    bool removeFile(std::u16string_view path) override;
    bool replaceFile(std::u16string_view from, std::u16string_view to) override;
    bool setModified(std::u16string_view path, int64_t modified) override;
    std::optional<std::vector<archive::FolderItem>> listFolder(std::u16string_view path) override;
    std::u16string join(std::u16string_view folder, std::u16string_view name) const override;

private:
    struct Node {
        std::u16string path;  // as first spelled
        bool folder = false;
        std::shared_ptr<std::string> bytes = std::make_shared<std::string>();
        int64_t modified = 0;
    };

    void checkWrite(std::u16string_view path);
    const Node* find(std::u16string_view path) const;
    bool parentIsFolder(std::u16string_view path) const;

    std::map<std::u16string, Node> nodes_;  // keyed by the upper-case path with "\" only
    std::optional<std::u16string> target_;
    size_t changes_ = 0;
};

}  // namespace pellion::fuzz
