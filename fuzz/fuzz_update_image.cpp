// Fuzz target: arbitrary bytes opened as an update image must give one of the reader's results.
#include "Quillon/protocols/UpdateImage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UpdateImage image;
    const int result = UpdateImageOpenMemory(&image, data, size);
    switch (result) {
    case 1: // intact; a memory source reports success as 1
    case kUpdateImageNoMagic:
    case kUpdateImageBadFormat:
    case kUpdateImageBadDigest:
    case kUpdateImageNoInflate:
        break;
    default:
        std::abort();
    }
    if (result == 1 && (static_cast<size_t>(image.payloadOffset) > size ||
                        image.cursor != data + image.payloadOffset)) {
        std::abort();
    }
    if (UpdateImageClose(&image) != 0 || image.sourceKind != kUpdateImageClosed) {
        std::abort();
    }
    return 0;
}
