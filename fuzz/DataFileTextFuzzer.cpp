// Fuzz target: the data-file reader alone, many times faster than
// fuzz_data_file, which also computes a report's figures for every input.
// Any bytes after the first are read as a data file's text, whole and again
// in pieces of 1 to 64 bytes (bits 0-5 of the first byte), so the inputs of
// fuzz_data_file serve as its seeds.
//
// What must hold (fuzz/DataFileChecks.h): both readings agree; the counts add
// up to the lines; the recording kept is finite, below the Out limit, with
// time stamps that never go back; the kept texts stay within their bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/DataFileChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    corvane::fuzz::ReadAndCheck(text, (data[0] & 0x3Fu) + 1u);
    return 0;
}
