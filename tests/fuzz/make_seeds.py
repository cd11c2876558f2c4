#!/usr/bin/env python3
"""Writes the committed seed inputs of the fuzz targets (seeds/<target>/).

Run from this folder after a host build, with the authoring tool to compile
the sample setup's script into a package:
    python3 make_seeds.py ../../build/host/bin/setupbuilder
Each seed is a small well-formed input in the shape its target reads, so the
runs in the test suite start past the first checks of every reader.
"""
import io
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "samples", "setup", "setup.pls")


def put(target, name, data):
    folder = os.path.join(HERE, "seeds", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def pe_image(appendix):
    """A PE32 header with one section whose raw data ends at 0x200, then the appendix."""
    image = bytearray(0x200)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, 0x40)
    image[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HH", image, 0x44, 0x14C, 1)          # machine, one section
    struct.pack_into("<H", image, 0x54, 0xE0)               # optional header size
    struct.pack_into("<H", image, 0x58, 0x10B)              # PE32
    section = 0x58 + 0xE0
    image[section:section + 5] = b".text"
    struct.pack_into("<II", image, section + 16, 0x100, 0x100)  # raw size, raw offset
    return bytes(image) + appendix


def minimal_package():
    lines = ["$", "$", "$", "$", "{P}", "Title", "$", "", "", "", "", "", "1.0", "$", "$", "1", "$", "{R}",
             "$", "FALSE", "English", "$", "NAME", "value #NAME#", "$", "1252", "$", "0", "$", "$"]
    return ("\r\n".join(lines) + "\r\n").encode()


def fdp_strings(*texts):
    """Random-length strings as libFuzzer's FuzzedDataProvider reads them: each ends at "\\ "."""
    return b"".join(t.replace(b"\\", b"\\\\") + b"\\ " for t in texts)


def main():
    setupbuilder = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        package_file = os.path.join(work, "sample.pkg")
        subprocess.run([setupbuilder, "package", SAMPLE, package_file], check=True)
        with open(package_file, "rb") as f:
            sample_package = f.read()

    put("script_package_fuzzer", "sample_package", sample_package)
    put("script_package_fuzzer", "sample_setup_exe", pe_image(sample_package))
    put("script_package_fuzzer", "minimal_package", minimal_package())

    instance = b"\r\n".join([b"QUAV-PREDEF-COMPONENT", b"Tools", b"$", b"TRUE", b"FALSE", b"$", b"$", b"$", b"Tools",
                             b"$", b"QUAV-PREDEF-COMPONENT", b"3980640", b"$", b"C:\\Program Files\\Lexicon\\",
                             b"TRUE", b"Lexicon", b"C:\\MEDIA~1\\", b"USERNOTE", b"a$NEWLINE$b", b"QUAV64WOW",
                             b"x64", b"OVERRIDECACHE", b"", b"NATIVE_ENGINE", b"TRUE"]) + b"\r\n"
    put("instance_data_fuzzer", "full_file", fdp_strings(b"first\r\nsecond", b"5", b"") + instance)

    def block(prefix):
        return b"".join(prefix + str(n).encode() + b"\r\n" for n in range(1, 127))
    localization = b"\xef\xbb\xbf" + block(b"base ") + b"French\r\n" + block(b"fr ") + b"German\r\n" + block(b"de ")
    put("localization_fuzzer", "lang_loc", fdp_strings(b"German") + localization)
    put("localization_fuzzer", "archive_library", fdp_strings(b"french") + pe_image(localization))

    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr(zipfile.ZipInfo("folder/", (2025, 1, 1, 0, 0, 0)), b"")
        z.writestr(zipfile.ZipInfo("folder/deflated.txt", (2025, 1, 1, 0, 0, 0)), b"deflated text " * 20,
                   compress_type=zipfile.ZIP_DEFLATED)
        z.writestr(zipfile.ZipInfo("stored.txt", (2025, 1, 1, 0, 0, 0)), b"stored text")
    put("archive_extract_fuzzer", "raw_zip", archive.getvalue() + b"\x00")
    put("archive_extract_fuzzer", "named_entries", fdp_strings(b"dir/name.txt", b"data") + b"\x01\x00\x01")
    # Windows device names that once passed the name check.
    put("archive_extract_fuzzer", "named_devices",
        fdp_strings(b"CONIN$", b"data", b"a/COM\xc2\xb9.txt", b"data") + b"\x01\x01\x01\x01")
    put("archive_extract_fuzzer", "made_archive", fdp_strings(b"contents") + b"\x00\x01\x01\x02")

    with open(SAMPLE, "rb") as f:
        put("script_source_fuzzer", "sample_setup", f.read())
    put("script_source_fuzzer", "includes",
        b"@title |T\n@compiler-variable |V\n  |1\nSet Variable\n  |X\n  |$\n@include |a.pls\n  |RESULT\n"
        b"@begin-include |b.pls\nComment\n  |inline\n@end-include\n\0Comment\n  |in a\n\0")

    put("variable_expansion_fuzzer", "references",
        fdp_strings(b"A", b"$B$ and $b$", b"B", b"$C$$C$", b"C", b"$A$!") + b"$A$ $B$ $C$ $D$ $" + b"\x03")
    put("compiler_variable_fuzzer", "references",
        fdp_strings(b"A", b"#B# and #b#", b"B", b"c", b"C", b"x") + b"#A# #B# #C# #D# #" + b"\x03")


if __name__ == "__main__":
    main()
