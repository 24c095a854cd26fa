// quillon-makeimage: writes an update image (vup) around a payload file.
#include "simdevice/ImageMaker.h"
#include "simdevice/tools/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Command-line options fill the fields of one ImageMaker, the payload file is read into it whole,
// and Make() returns the complete image, which then goes to the output path. All options are
// parsed before any file is opened, so a bad one ends the run with nothing written. The key has to
// be settled before Make() runs, and a random one is drawn only once it is known that no --key
// came. The exit status is 0 for success or help, 2 for wrong usage and 1 for a failed read, build
// or write.
const char kUsage[] =
    "usage: quillon-makeimage [options] PAYLOAD OUTPUT\n"
    "  --text TEXT             leading text (default \"Talvenex software update\")\n"
    "  --padding N             zero bytes between the text and the header (default 0)\n"
    "  --encrypt               encrypt the header (flag 0x100)\n"
    "  --compress              zlib-compress the payload (flag 0x1)\n"
    "  --key HEX               the 16-byte key as 32 hex digits (default: random)\n"
    "  --records N             record count (default 0; at most 10 records are written)\n"
    "  --product N             product type (default 0)\n"
    "  --version MAJ.MIN.BUILD software version (default 0.0.0)\n";

// Base 0 lets strtoul choose the base from the prefix: "0x10" gives 16, "010" gives 8 and "10"
// gives 10. The value may be overwritten even when the result is false, so callers use it only
// after true. Null, which main passes when the option is the last argument, is refused.
bool ParseNumber(const char* text, unsigned long max, unsigned long& value)
{
    if (text == nullptr || *text == 0) {
        return false;
    }
    char* end = nullptr;
    // strtoul reports overflow through errno but does not clear it on success, so an older error
    // would look like a new one.
    errno = 0;
    value = std::strtoul(text, &end, 0);
    // *end is nonzero when characters are left over, as in "12k". strtoul would accept "-1" and
    // wrap it to a huge value, so a leading minus is refused by itself.
    return errno == 0 && *end == 0 && value <= max && text[0] != '-';
}

// Two digits make one byte, from the left: "0a1b..." starts the key with 0x0A, 0x1B. A bad pair
// leaves the bytes before it already changed, which does no harm because main then stops.
bool ParseKey(const char* text, std::array<uint8_t, 16>& key)
{
    if (text == nullptr || std::strlen(text) != 32) {
        return false;
    }
    for (size_t i = 0; i < 16; ++i) {
        const char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        char* end = nullptr;
        const unsigned long v = std::strtoul(pair, &end, 16);
        // strtoul skips a leading space and takes a sign, so "+5" would otherwise pass as a full
        // pair.
        if (*end != 0 || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') {
            return false;
        }
        key[i] = static_cast<uint8_t>(v);
    }
    return true;
}

bool ParseVersion(const char* text, ImageMaker& maker)
{
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
    char tail = 0;
    // The %c catches trailing text: "1.2.3" converts three items, "1.2.3b" four and "1.2" two, so
    // only the first passes. The limits of 255 keep the casts below from cutting off bits.
    if (text == nullptr || std::sscanf(text, "%u.%u.%u%c", &major, &minor, &build, &tail) != 3 ||
        major > 255 || minor > 255 || build > 255) {
        return false;
    }
    maker.versionMajor = static_cast<uint8_t>(major);
    maker.versionMinor = static_cast<uint8_t>(minor);
    maker.versionBuild = static_cast<uint8_t>(build);
    return true;
}

// Appends to bytes, so the caller passes an empty vector. An empty file is a success that adds
// nothing.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail to reach the disk only here.
    return std::fclose(file) == 0 && written;
}

// An image to make: everything but the payload, and the key only when keyGiven.
struct MakeOptions
{
    ImageMaker maker;
    bool keyGiven = false;
    const char* payload = nullptr;
    const char* output = nullptr;
};

using MakeCommandLine = CommandLine<MakeOptions>;

MakeCommandLine ParseCommandLine(int argc, char** argv)
{
    MakeCommandLine line;
    ImageMaker& maker = line.options.maker;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long n = 0;
        if (arg == "--help" || arg == "-h") {
            return MakeCommandLine::Help();
        } else if (arg == "--encrypt") {
            maker.flags |= 0x100;
        } else if (arg == "--compress") {
            maker.flags |= 0x1;
        } else if (arg == "--text") {
            if (value == nullptr) {
                return MakeCommandLine::Wrong("--text needs a value");
            }
            maker.leadingText = value;
            ++i;
        } else if (arg == "--padding") {
            if (!ParseNumber(value, 1UL << 24, n)) {
                return MakeCommandLine::Wrong("--padding needs a count");
            }
            maker.padding = n;
            ++i;
        } else if (arg == "--key") {
            if (!ParseKey(value, maker.key)) {
                return MakeCommandLine::Wrong("--key needs 32 hex digits");
            }
            line.options.keyGiven = true;
            ++i;
        } else if (arg == "--records") {
            if (!ParseNumber(value, 0xFFFF, n)) {
                return MakeCommandLine::Wrong("--records needs a number from 0 to 65535");
            }
            maker.recordCount = static_cast<uint16_t>(n);
            ++i;
        } else if (arg == "--product") {
            if (!ParseNumber(value, 0xFFFF, n)) {
                return MakeCommandLine::Wrong("--product needs a number from 0 to 65535");
            }
            maker.productType = static_cast<uint16_t>(n);
            ++i;
        } else if (arg == "--version") {
            if (!ParseVersion(value, maker)) {
                return MakeCommandLine::Wrong("--version needs MAJOR.MINOR.BUILD, each 0 to 255");
            }
            ++i;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return MakeCommandLine::Wrong("unknown option " + arg);
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 2) {
        return MakeCommandLine::Wrong("");
    }
    line.options.payload = positional[0];
    line.options.output = positional[1];
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    MakeCommandLine line = ParseCommandLine(argc, argv);
    if (line.kind != MakeCommandLine::Kind::Run) {
        return AnswerWithoutWork(line, "quillon-makeimage", kUsage);
    }
    MakeOptions& options = line.options;
    ImageMaker& maker = options.maker;
    if (!options.keyGiven) {
        std::random_device random;
        for (uint8_t& b : maker.key) {
            b = static_cast<uint8_t>(random());
        }
    }

    if (!ReadWholeFile(options.payload, maker.payload)) {
        std::fprintf(stderr, "quillon-makeimage: cannot read %s: %s\n", options.payload,
                     std::strerror(errno));
        return 1;
    }
    const std::vector<uint8_t> image = maker.Make();
    if (image.empty()) {
        std::fprintf(stderr, "quillon-makeimage: cannot compress the payload\n");
        return 1;
    }
    if (!WriteWholeFile(options.output, image)) {
        std::fprintf(stderr, "quillon-makeimage: cannot write %s\n", options.output);
        return 1;
    }
    return 0;
}
