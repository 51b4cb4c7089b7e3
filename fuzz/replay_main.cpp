// The driver of a fuzz target where libFuzzer is not available: runs every
// input named on the command line (files, or folders of files) through the
// target once. Inputs ending in ".gz" are stored compressed and unpacked
// here. Ends with 1 when no input was found, so a lost corpus fails the test.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool readInput(const std::filesystem::path &path, std::vector<uint8_t> &out)
{
    out.clear();
    if (path.extension() == ".gz") {
        gzFile file = gzopen(path.c_str(), "rb");
        if (!file)
            return false;
        uint8_t buffer[65536];
        int n = 0;
        while ((n = gzread(file, buffer, sizeof buffer)) > 0)
            out.insert(out.end(), buffer, buffer + n);
        const bool ok = n == 0;
        gzclose(file);
        return ok;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto &entry : std::filesystem::recursive_directory_iterator(arg)) {
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
            }
        } else {
            inputs.push_back(arg);
        }
    }
    std::vector<uint8_t> data;
    for (const auto &path : inputs) {
        if (!readInput(path, data)) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        std::fprintf(stderr, "replay %s (%zu bytes)\n", path.c_str(), data.size());
        // A copy of its own, so reading past the end shows under the sanitizer.
        std::vector<uint8_t> input(data);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
