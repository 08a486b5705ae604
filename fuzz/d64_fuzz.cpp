#include <algorithm>
#include <vector>

#include "fs/d64.h"
#include "fs/d64_dir.h"
#include "fuzz_support.h"

// A D64 is accepted on its size alone, so the input is spread over an otherwise empty image:
// track 18 first, then the tracks around it (17, 19, 16, 20, ...), where the directory and the
// first files lie. An input of exactly the image's size is taken as it is.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == static_cast<size_t>(kD64ImageSize)) {
        fuzz_fileSystem(data, size, FileSystemD64::check);
        return 0;
    }
    std::vector<uint8_t> image(kD64ImageSize, 0);
    size_t used = 0;
    for (int step = 0; step < 2 * kD64Tracks && used < size; ++step) {
        int track = kD64DirTrack + (step % 2 ? -(step + 1) / 2 : step / 2);
        if (track < 1 || track > kD64Tracks) continue;
        size_t room = static_cast<size_t>(util_d64SectorsPerTrack(track)) * kD64SectorSize;
        size_t n = size - used < room ? size - used : room;
        std::copy(data + used, data + used + n, image.begin() + util_d64SectorIndex(track, 0) * kD64SectorSize);
        used += n;
    }
    fuzz_fileSystem(image.data(), image.size(), FileSystemD64::check);
    return 0;
}
