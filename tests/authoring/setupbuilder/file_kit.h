// Shared helpers of the setupbuilder tests that build on disk: whole-file
// reads and writes, a stand-in engine image, and a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace pellion::authoring::testing {

namespace fs = std::filesystem;

inline std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeAll(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A stand-in engine: the smallest PE32 image whose one section ends at 0x400.
inline std::string fakeEngine()
{
    std::string bytes(0x400, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x40;
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    bytes[0x40 + 6] = 1;                   // one section
    bytes[0x40 + 20] = static_cast<char>(224);  // optional header size
    bytes[0x40 + 24] = 0x0B;               // PE32 magic 0x10B
    bytes[0x40 + 25] = 0x01;
    const size_t section = 0x40 + 24 + 224;
    bytes[section + 17] = 0x02;            // raw size 0x200
    bytes[section + 21] = 0x02;            // raw offset 0x200
    return bytes;
}

// A folder for the running test alone: test runs of several build folders may
// share the temporary folder.
inline fs::path scratchFolder()
{
    return fs::temp_directory_path() / ("setupbuilder_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

}  // namespace pellion::authoring::testing
