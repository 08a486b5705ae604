#include "bench_util.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "fs/file.h"
#include "misc/log.h"
#include "misc/util.h"

Percentiles percentiles(std::vector<double>& samples) {
    if (samples.empty()) return {0, 0, 0};
    std::sort(samples.begin(), samples.end());
    auto at = [&samples](double q) { return samples[static_cast<size_t>(q * static_cast<double>(samples.size() - 1))]; };
    return {at(0.50), at(0.99), samples.back()};
}

BenchScratch::BenchScratch() : _dir(util_tempdir()) { setLogStream(&_quiet); }

BenchScratch::~BenchScratch() {
    setLogStream(nullptr);
    if (_dir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(_dir, ignored);
}

bool writeBenchFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) written = false;
    return written;
}

std::string makeProgramsDir(const BenchScratch& scratch, int count) {
    std::string dir = scratch / "many";
    std::filesystem::create_directory(dir);
    for (int i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%05d", i);
        if (!writeBenchFile(dir + "/game" + std::to_string(i) + ".prg", "\x01\x08" + std::string(600, 'x') + number))
            return "";
    }
    return dir;
}

std::vector<std::string> makeBenchDisk(const std::string& image, const std::vector<size_t>& sizes,
                                       const std::vector<std::string>& options) {
    std::vector<std::string> cc1541 = {"cc1541", "-q", "-n", "bench", "-i", "be 2a"};
    cc1541.insert(cc1541.end(), options.begin(), options.end());
    std::vector<std::string> contents;
    std::mt19937 random(64);
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::string data(sizes[i], '\0');
        for (char& c : data) c = static_cast<char>(random());
        std::string path = image + ".f" + std::to_string(i);
        if (!writeBenchFile(path, data)) return {};
        contents.push_back(data);
        cc1541.insert(cc1541.end(), {"-f", "file" + std::to_string(i), "-w", path});
    }
    cc1541.push_back(image);
    bool made = util_system(cc1541, "/dev/null", true) == 0;
    for (size_t i = 0; i < sizes.size(); ++i) std::remove((image + ".f" + std::to_string(i)).c_str());
    return made ? contents : std::vector<std::string>();
}

std::string readAllBytes(File* file) {
    std::string bytes;
    for (int c; (c = file->getc()) >= 0;) bytes += static_cast<char>(c);
    return bytes;
}
