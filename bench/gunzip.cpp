// Opening a gzip'd disk image: the file layer's in-process zlib unpack against spawning
// gzip -dc on the same file.
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <string>

#include "bench_util.h"
#include "fs/file.h"
#include "misc/util.h"

namespace {

constexpr size_t kImageSize = 174848;  // a 35-track disk image
constexpr int kRuns = 200;

// Roughly like a used disk: some sectors of noise, some of text-like bytes, the rest empty.
std::string diskImage() {
    std::string image(kImageSize, '\0');
    std::mt19937 random(1541);
    for (size_t sector = 0; sector < kImageSize / 256; ++sector) {
        char* s = &image[sector * 256];
        if (sector % 3 == 0)
            for (int i = 0; i < 256; ++i) s[i] = static_cast<char>(random());
        else if (sector % 3 == 1)
            for (int i = 0; i < 256; ++i) s[i] = static_cast<char>(' ' + random() % 40);
    }
    return image;
}

template <typename Run>
double medianMs(Run run) {
    return timeMs(run, kRuns).p50;
}

}  // namespace

int main() {
    BenchScratch scratch;
    if (scratch.dir().empty()) return 1;
    std::string image = scratch / "image.d64";
    std::string packed = image + ".gz";
    std::string unpacked = scratch / "unpacked";
    if (!writeBenchFile(image, diskImage())) return 1;
    if (util_system({"gzip", "-9", "-n", "-k", image}, "/dev/null", true) != 0) return 1;

    bool sizesRight = true;
    double zlibMs = medianMs([&] {
        File file(nullptr, (scratch.dir() + "/").c_str(), "image.d64.gz", File::kRead);
        sizesRight = sizesRight && file.getSize() == static_cast<int32_t>(kImageSize);
    });
    double gzipMs = medianMs([&] { util_system({"gzip", "-dc", packed}, unpacked.c_str(), true); });

    struct stat st {};
    stat(packed.c_str(), &st);
    std::printf("image: %zu bytes, gzip'd to %lld bytes\n", kImageSize, static_cast<long long>(st.st_size));
    std::printf("File open (zlib unpack to a temporary file), median of %d: %.3f ms%s\n", kRuns, zlibMs,
                sizesRight ? "" : " (WRONG SIZE)");
    std::printf("gzip -dc to a file, median of %d: %.3f ms\n", kRuns, gzipMs);
    std::printf("ratio gzip -dc / zlib: %.1fx\n", gzipMs / zlibMs);

    return sizesRight ? 0 : 1;
}
