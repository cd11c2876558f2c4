// Extraction through oxa.lib, bound at load time.

#include "engine/install/archive_extraction.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>


#include "common/numbers.h"
#include "common/text.h"
#include "common/wide.h"
#include "common/windows_files.h"
#include "common/windows_system.h"
#include "engine/install/extraction_request.h"
#include "engine/install/extraction_retry.h"
#include "outside/oxa.h"

namespace pellion {

namespace {

// Lives on extractOnce's stack; the callbacks reach it only through currentContext while the
// library call runs.
struct CallbackContext {
    const ExtractionProgress* progress = nullptr;
    bool renameExisting = false;
};

// The library's callbacks carry no context pointer; one extraction runs at a
// time, so the context of the running one sits here.
thread_local CallbackContext* currentContext = nullptr;

// Answers 1 when no progress function is set, so extraction goes on; otherwise the function's
// false (cancel) becomes 0 for the library.
int32_t __stdcall progressCallback(const wchar_t* name, uint64_t done, uint64_t total)
{
    if (!currentContext || !currentContext->progress || !*currentContext->progress)
        return 1;
    return (*currentContext->progress)(fromWide(name), done, total) ? 1 : 0;
}

// Ignores both arguments and always answers 1.
int32_t __stdcall notifyCallback(int32_t, int32_t)
{
    return 1;
}

// Ignores all ten arguments: the answer depends only on the rename flag, 4 when it is set and 1
// otherwise.
int32_t __stdcall overwriteCallback(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return currentContext && currentContext->renameExisting ? 4 : 1;
}

// Unlike the retry file's errorText, code 0 also gets the prefix: 0 gives "#0". It is used only
// after a failed listing.
std::u16string errorText(int32_t code)
{
    return u"#" + formatInt(code);
}

// Returns nullopt when the library gives no handle, leaving the caller to read
// GetLastArchiveError. Entries without a name are skipped, so the result can be shorter than
// count. Names are copied into owned strings before the handle is closed.
std::optional<std::vector<std::u16string>> listNames(const std::u16string& archive, const std::u16string& password)
{
    OxaListEntry* entries = nullptr;
    int32_t count = 0;
    const std::wstring wideArchive = toWide(archive);
    const std::wstring widePassword = toWide(password);
    OxaListHandle handle = OpenListArchive(wideArchive.c_str(), 0, nullptr, 0, 0, 0, widePassword.c_str(), &entries, &count);
    if (!handle)
        return std::nullopt;
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].name)
            names.push_back(fromWide(entries[i].name));
    CloseListArchive(handle);
    return names;
}

// One call of the library; 0 on success, else its error code.
int32_t extractOnce(const std::u16string& archive, const std::u16string& targetFolder,
                    const std::vector<std::u16string>& names, const ExtractionOptions& options)
{
    // The wide copies must stay unchanged while the library runs, since the pointer list built
    // from them points into their buffers.
    std::vector<std::wstring> wideNames;
    wideNames.reserve(names.size());
    for (const auto& name : names)
        wideNames.push_back(toWide(name));
    // Built only after wideNames is complete, so no later push into wideNames can move a string
    // these pointers refer to.
    std::vector<const wchar_t*> pointers;
    for (const auto& name : wideNames)
        pointers.push_back(name.c_str());
    const TSZW_TARGETFILES list{pointers.data(), static_cast<int32_t>(pointers.size())};

    // Installed just before the library call and cleared right after it, so the callbacks never
    // see a context whose stack frame is gone.
    CallbackContext context{&options.progress, options.renameExisting};
    currentContext = &context;
    const std::wstring wideArchive = toWide(archive);
    const std::wstring wideTarget = toWide(targetFolder);
    const std::wstring widePassword = toWide(options.password);
    // The path flag is inverted for the library: keepPaths true passes 0, false passes 1.
    const int32_t done = ExtractArchive(wideArchive.c_str(), 1, wideTarget.c_str(), list, options.keepPaths ? 0 : 1,
                                        widePassword.c_str(), nullptr, progressCallback, notifyCallback, overwriteCallback);
    currentContext = nullptr;
    // The library returns non-zero on success, so the code is fetched only on failure.
    return done ? 0 : GetLastArchiveError();
}

// The braced GUID text names the parameter file, keeping concurrent hand-overs in one temporary
// folder apart.
std::wstring newGuidText()
{
    GUID guid{};
    CoCreateGuid(&guid);
    wchar_t text[64] = {};
    StringFromGUID2(guid, text, 64);
    return text;
}


// Hands the extraction to a fresh engine process, which has its whole address
// space for the archive. The parameter files go to the run's temporary folder.
std::optional<std::u16string> extractInChildProcess(const std::u16string& archive, const std::u16string& targetFolder,
                                                    const std::vector<std::u16string>& names,
                                                    const ExtractionOptions& options)
{
    // A separator is added only to a non-empty folder that lacks one, so "C:\Temp" and "C:\Temp\"
    // give the same file names.
    std::u16string temp = options.temporaryFolder.empty() ? temporaryFolderPath() : options.temporaryFolder;
    if (!temp.empty() && temp.back() != u'\\' && temp.back() != u'/')
        temp.push_back(u'\\');
    const std::wstring parameterFile = toWide(temp) + newGuidText();
    // runExtractionHelper finds this file by appending "items" to the path it is given, so both
    // names must be formed the same way.
    const std::wstring itemsFile = parameterFile + L"items";
    const ExtractionRequest request{archive, options.password, targetFolder, options.keepPaths, options.renameExisting, names};
    std::optional<std::u16string> result;
    // If either file cannot be written no child is started, and the result stays nullopt.
    if (writeWholeFile(fromWide(parameterFile), requestFileText(request))
        && writeWholeFile(fromWide(itemsFile), requestItemsText(request))) {
        const std::wstring engine = toWide(ownProgramPath());
        // CreateProcessW may modify the command line buffer, hence the non-const data() of a local
        // string.
        std::wstring commandLine = L"\"" + engine + L"\" OutOfProcessExtract \"" + parameterFile + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(engine.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process)) {
            // Only the process handle is needed, to wait and read the exit code.
            CloseHandle(process.hThread);
            WaitForSingleObject(process.hProcess, INFINITE);
            // Starts non-zero so a failed GetExitCodeProcess counts as a failed child.
            DWORD code = 1;
            GetExitCodeProcess(process.hProcess, &code);
            CloseHandle(process.hProcess);
            // Exit code 0 means the child has written its answer over the parameter file.
            if (code == 0)
                result = answerOf(readWholeFile(fromWide(parameterFile)).value_or(std::string()));
        }
    }
    // Both files are removed whatever happened, including when the child never started.
    DeleteFileW(parameterFile.c_str());
    DeleteFileW(itemsFile.c_str());
    return result;
}

// Holds references only, so it must not outlive the arguments it was built from;
// extractArchiveFully keeps it on its own stack.
class LibrarySteps : public ExtractionSteps {
public:
    LibrarySteps(const std::u16string& archive, const std::u16string& targetFolder,
                 const std::vector<std::u16string>& names, const ExtractionOptions& options)
        : archive_(archive), targetFolder_(targetFolder), names_(names), options_(options)
    {
    }

    int32_t extractOnce() override { return pellion::extractOnce(archive_, targetFolder_, names_, options_); }

    void trimWorkingSet() override
    {
        // Passing -1 for both sizes asks Windows to remove as many pages as possible from the
        // working set before the retry.
        SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
    }

    std::optional<std::u16string> handOver() override
    {
        return extractInChildProcess(archive_, targetFolder_, names_, options_);
    }

private:
    const std::u16string& archive_;
    const std::u16string& targetFolder_;
    const std::vector<std::u16string>& names_;
    const ExtractionOptions& options_;
};

}  // namespace

std::u16string extractArchiveFully(const std::u16string& archive, const std::u16string& targetFolder,
                                   const ExtractionOptions& options)
{
    std::vector<std::u16string> names;
    // Given entries are used as they are, even an empty list; only their absence triggers a
    // listing.
    if (options.entries) {
        names = *options.entries;
    } else {
        auto listed = listNames(archive, options.password);
        // A failed listing ends here, before any extraction is tried.
        if (!listed)
            return errorText(GetLastArchiveError());
        names = std::move(*listed);
    }
    LibrarySteps steps(archive, targetFolder, names, options);
    // The helper flag keeps a helper process from handing over to yet another one.
    return extractWithRetries(steps, options.inHelperProcess);
}

void prepareArchiveLibrary()
{
    wchar_t local[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE creates the local application data folder if it is missing; without a path
    // the library's folder is left unset.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local)))
        return;
    const std::wstring folder = std::wstring(local) + L"\\DODOV\\";
    // An already existing folder makes this fail harmlessly.
    CreateDirectoryW(folder.c_str(), nullptr);
    DeleteFileW((folder + L"7z.dll").c_str());
    Set7zipDllDirectory(folder.c_str());
}

int runExtractionHelper(const std::u16string& parameterFile)
{
    const std::wstring path = toWide(parameterFile);
    // Exit code 1 means the parameter file is missing.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 1;
    auto request = readRequest(readWholeFile(parameterFile).value_or(std::string()),
                               readWholeFile(parameterFile + u"items").value_or(std::string()));
    // An unreadable request falls through to the archive check with default fields.
    if (!request)
        request = ExtractionRequest{};
    if (GetFileAttributesW(toWide(request->archive).c_str()) == INVALID_FILE_ATTRIBUTES)
        return 2;
    ExtractionOptions options;
    options.password = request->password;
    // An empty list becomes "no entries", so the helper extracts everything the listing names.
    if (!request->entries.empty())
        options.entries = request->entries;
    options.keepPaths = request->pathFlag;
    options.renameExisting = request->renameFlag;
    options.inHelperProcess = true;
    const std::u16string error = extractArchiveFully(request->archive, request->targetFolder, options);
    // Overwrites the parameter file with the answer, empty on success, which the parent reads
    // after exit code 0; errors still exit with 0.
    writeWholeFile(parameterFile, toUtf8(error) + "\r\n");
    return 0;
}

}  // namespace pellion
