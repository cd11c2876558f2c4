// The project lists' line splitting, which pre-translation leans on for every
// row: checked against the plain rule (lines end at CR LF, at a lone LF or at
// a lone CR; a final line break adds no line; a leading byte order mark is
// skipped) for every text of up to eight bytes over line breaks, a byte that
// only resembles one (form feed, below CR like the breaks) and a letter, as
// it stands, after a byte order mark and after five letters, so that every
// position of a break within and across eight-byte steps is met.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/translation_project.h"
#include "tests/wizard/memory_file_system.h"

using namespace pellion;

namespace {

std::vector<std::string> plainLines(std::string_view bytes)
{
    if (bytes.starts_with(utf8ByteOrderMark))
        bytes.remove_prefix(utf8ByteOrderMark.size());
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') {
            line += bytes[i];
            continue;
        }
        lines.push_back(line);
        line.clear();
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::vector<std::string> linesOf(const ProjectList& list)
{
    std::vector<std::string> lines;
    for (size_t row = 0; row < list.size(); ++row)
        lines.emplace_back(list.line(row));
    return lines;
}

TEST(ProjectLists, LinesSplitByThePlainRuleAtEveryPosition)
{
    constexpr char alphabet[] = {'a', '\r', '\n', '\x0C'};
    size_t checked = 0;
    for (size_t length = 0; length <= 8; ++length) {
        size_t combinations = 1;
        for (size_t i = 0; i < length; ++i)
            combinations *= std::size(alphabet);
        for (size_t n = 0; n < combinations; ++n) {
            std::string bytes;
            for (size_t i = 0, rest = n; i < length; ++i, rest /= std::size(alphabet))
                bytes += alphabet[rest % std::size(alphabet)];
            for (const std::string& before : {std::string(), std::string(utf8ByteOrderMark), std::string("abcde")}) {
                const std::string text = before + bytes;
                ASSERT_EQ(linesOf(ProjectList::fromBytes(text)), plainLines(text)) << testing::PrintToString(text);
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 87381u);
}

TEST(ProjectLists, ReadFromAFileAsFromItsBytes)
{
    MemoryFileSystem files;
    const std::string bytes = std::string(utf8ByteOrderMark) + "first line, long enough for a step\r\n\r\n"
                                                                "\xC3\xBC" "ber\rlast";
    files.setFile(u"C:\\list.txt", bytes);
    const auto list = readProjectList(files, u"C:\\list.txt");
    ASSERT_TRUE(list);
    EXPECT_EQ(linesOf(*list), plainLines(bytes));
    EXPECT_EQ(list->byteSize(), bytes.size());
    files.setFile(u"C:\\empty.txt", "");
    ASSERT_TRUE(readProjectList(files, u"C:\\empty.txt"));
    EXPECT_EQ(readProjectList(files, u"C:\\empty.txt")->size(), 0u);
    EXPECT_FALSE(readProjectList(files, u"C:\\missing.txt"));
}

}  // namespace
