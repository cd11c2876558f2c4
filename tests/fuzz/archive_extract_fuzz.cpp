// The archive core's readers over untrusted archives: listing, testing and
// extracting (twice, so the second run meets the files of the first) into a
// file layer that stops the run at any change outside the target folder.
// Besides the sanitizers it checks what extraction promises for any archive:
// - nothing is written outside the target folder;
// - an unsafe entry name fails the call before anything is written;
// - no temporary ".oxapart" file is left behind;
// - an undamaged archive made by the core itself extracts to its files.
//
// Three shapes of input, chosen by the last byte:
// - raw: the rest of the input is the archive;
// - named: a few stored entries with fuzzed names (raw bytes, flagged UTF-8
//   or not), fuzzed data and, when asked for, the traditional encryption,
//   in a well-formed zip, so the names reach the checks;
// - made: a few files packed by the core itself (stored or deflated), then a
//   few fuzzed bytes of damage.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/letter_case.h"
#include "common/text.h"
#include "outside/archive.h"
#include "outside/zip_crypto.h"
#include "tests/fuzz/checking_file_access.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/outside/raw_zip.h"

namespace {

using namespace pellion;
using namespace pellion::archive;
using fuzz::CheckingFileAccess;
using fuzz::require;

const std::u16string archivePath = u"C:\\in.zip";
const std::u16string targetFolder = u"C:\\Target\\Setup";
const std::string rightPassword = "secret";

std::string encrypted(const std::string& data, uint32_t crc)
{
    std::string packed(ZipCipher::headerSize, '\x5A');
    packed.back() = static_cast<char>(crc >> 24);
    packed += data;
    ZipCipher cipher(rightPassword);
    cipher.encrypt(reinterpret_cast<uint8_t*>(packed.data()), packed.size());
    return packed;
}

std::string namedArchive(FuzzedDataProvider& input)
{
    std::vector<testing::RawEntry> entries;
    const int count = input.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < count; ++i) {
        testing::RawEntry entry = testing::plainEntry(input.ConsumeRandomLengthString(48),
                                                      input.ConsumeRandomLengthString(64));
        const uint8_t kind = input.ConsumeIntegral<uint8_t>();
        entry.flags = (kind & 1) ? 0x0800 : 0;
        if (kind & 2) {
            entry.flags |= 0x0001;
            entry.packed = encrypted(entry.data, testing::crcOf(entry.data));
        }
        entries.push_back(std::move(entry));
    }
    return testing::rawZip(entries);
}

struct MadeFile {
    std::u16string entryName;
    std::u16string flatName;
    std::string data;
};

std::string madeArchive(FuzzedDataProvider& input, CheckingFileAccess& files, std::vector<MadeFile>& made)
{
    const int count = input.ConsumeIntegralInRange(1, 4);
    std::vector<SourceEntry> sources;
    for (int i = 0; i < count; ++i) {
        const std::u16string number = toUtf16(std::to_string(i));
        const std::u16string flat = u"file" + number + u".txt";
        MadeFile file{input.ConsumeBool() ? u"dir" + number + u"/" + flat : flat, flat,
                      input.ConsumeRandomLengthString(300)};
        const std::u16string source = u"C:\\Source\\" + flat;
        files.putFile(source, file.data);
        sources.push_back({source, file.entryName});
        made.push_back(std::move(file));
    }
    CreateOptions options;
    options.compression = input.ConsumeBool() ? Compression::deflate : Compression::stored;
    require(createArchive(files, archivePath, sources, options).ok(), "the core packs plain files");
    return *files.contents(archivePath);
}

void damage(FuzzedDataProvider& input, std::string& bytes, int changes)
{
    for (int i = 0; i < changes && !bytes.empty(); ++i)
        bytes[input.ConsumeIntegralInRange<size_t>(0, bytes.size() - 1)] =
            static_cast<char>(input.ConsumeIntegral<uint8_t>());
}

// Whether an entry itself is named like a temporary file, which then rightly stays.
bool namesTemporaryFile(const std::vector<EntryInfo>& listed)
{
    for (const auto& entry : listed)
        if (upperCase(entry.name).find(u"OXAPART") != std::u16string::npos)
            return true;
    return false;
}

Outcome extractChecked(CheckingFileAccess& files, const ExtractOptions& options, const std::vector<EntryInfo>& listed)
{
    const size_t before = files.changes();
    const Outcome outcome = extractArchive(files, archivePath, targetFolder, options);
    if (outcome.code == ErrorCode::unsafeName)
        require(files.changes() == before, "an unsafe name fails the call before anything is written");
    if (!namesTemporaryFile(listed))
        require(files.filesEndingWith(u".oxapart").empty(), "no temporary file is left behind");
    return outcome;
}

}  // namespace

// The checking layer must itself tell the paths apart, or every run passes.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    struct Case {
        const char16_t* path;
        bool safe;
    };
    const Case cases[] = {
        {u"C:\\Target\\Setup",                true},
        {u"c:\\target\\setup\\a\\b.txt",      true},
        {u"C:\\Target\\Setup/a.oxapart",      true},
        {u"C:\\Target\\Setup\\..a\\com10",    true},
        {u"C:\\Target\\Setupx\\a",            false},
        {u"C:\\Target\\a",                    false},
        {u"D:\\Target\\Setup\\a",             false},
        {u"C:\\Target\\Setup\\..\\a",         false},
        {u"C:\\Target\\Setup\\a\\.",          false},
        {u"C:\\Target\\Setup\\a.",            false},
        {u"C:\\Target\\Setup\\a ",            false},
        {u"C:\\Target\\Setup\\a:s",           false},
        {u"C:\\Target\\Setup\\Nul .txt",      false},
        {u"C:\\Target\\Setup\\x\\conin$",     false},
        {u"C:\\Target\\Setup\\LPT\u00B3.log", false},
        {u"C:\\Target\\Setup\\a\x01",         false},
    };
    for (const Case& c : cases)
        require(!fuzz::unsafeTargetPath(c.path, targetFolder) == c.safe, "the checking layer tells paths apart");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const uint8_t flags = input.ConsumeIntegral<uint8_t>();
    const int shape = flags % 3;
    const bool keepPaths = (flags & 0x04) == 0;
    const ExistingFile onExisting = std::array{ExistingFile::overwrite, ExistingFile::rename, ExistingFile::skip,
                                               ExistingFile::overwrite}[(flags >> 3) & 3];
    const bool givePassword = (flags & 0x20) == 0;

    CheckingFileAccess files;
    std::vector<MadeFile> made;
    std::string bytes;
    int changes = 0;
    if (shape == 0) {
        bytes = input.ConsumeRemainingBytesAsString();
    } else if (shape == 1) {
        bytes = namedArchive(input);
    } else {
        bytes = madeArchive(input, files, made);
        changes = input.ConsumeIntegralInRange(0, 3);
        damage(input, bytes, changes);
    }
    files.putFile(archivePath, bytes);
    files.startChecking(targetFolder);

    std::vector<EntryInfo> listed;
    (void)listArchive(files, archivePath, listed);
    TestOptions testOptions;
    int asked = 0;
    auto password = [&]() -> std::optional<std::string> {
        if (!givePassword || asked++ > 2)
            return std::nullopt;
        return asked == 1 ? std::string("wrong") : rightPassword;
    };
    testOptions.password = password;
    (void)testArchive(files, archivePath, testOptions);

    ExtractOptions options;
    options.keepPaths = keepPaths;
    options.password = password;
    options.onExisting = [&](std::u16string_view) { return onExisting; };
    asked = 0;
    const Outcome first = extractChecked(files, options, listed);
    if (shape == 2 && changes == 0) {
        require(first.ok(), "an undamaged archive of the core extracts");
        for (const MadeFile& file : made) {
            std::u16string path = targetFolder + u"\\";
            for (const char16_t c : keepPaths ? file.entryName : file.flatName)
                path += c == u'/' ? u'\\' : c;
            require(files.contents(path) == file.data, "every file extracts with its data");
        }
    }
    asked = 0;
    (void)extractChecked(files, options, listed);
    return 0;
}
