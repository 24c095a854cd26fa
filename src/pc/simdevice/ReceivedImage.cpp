// The device's check of a received update image: header by the image reader, payload by its MD5.
#include "simdevice/ReceivedImage.h"

#include "Quillon/protocols/UpdateImage.h"

#include <algorithm>
#include <cstring>

std::optional<VersionRecord> CheckReceivedImage(const uint8_t* data, size_t size)
{
    UpdateImage image;
    std::optional<VersionRecord> software;
    if (UpdateImageOpenMemory(&image, data, size) >= 0 && image.payloadOffset >= 0 &&
        static_cast<size_t>(image.payloadOffset) <= size) {
        // The open left the reader at the payload with a fresh digest running over what it reads.
        size_t left = size - static_cast<size_t>(image.payloadOffset);
        uint8_t chunk[1024];
        while (left > 0) {
            const int want = static_cast<int>(std::min(left, sizeof chunk));
            if (UpdateImageRead(chunk, want, &image) != want) {
                break;
            }
            left -= static_cast<size_t>(want);
        }
        uint8_t digest[16];
        MD5Final(digest, &image.md5);
        if (left == 0 && std::memcmp(digest, image.reserved, sizeof digest) == 0) {
            software = VersionRecord{image.productType, 0, image.versionMajor, image.versionMinor,
                                     image.versionBuild};
        }
    }
    UpdateImageClose(&image);
    return software;
}
