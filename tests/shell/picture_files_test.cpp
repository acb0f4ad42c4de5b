// The pictures in assets/ are read by the window as they are, so their files
// must be what it expects: baseline JFIF 1.02 JPEGs at 72 dpi in three 8-bit
// components at exact sizes, each with a double-density twin of twice its
// width and height, and a 32 x 32 palette icon. The headers are read byte by
// byte here, independent of any image library.

#include "engine/board.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fifteen {
namespace {

const std::string assets = FIFTEEN_ASSETS_DIR;

// A file that can't be opened gives an empty vector and no error, so callers check the size before
// they trust the bytes.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins two bytes with the high one first: 0x01 0xC6 is 256 + 198 = 454. Reading past the end
// throws from at().
int be16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) << 8 | b.at(at + 1);
}

// The high half is made unsigned before the shift, because a value of 0x8000 or more would
// overflow a signed int.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(be16(b, at)) << 16 |
           static_cast<std::uint32_t>(be16(b, at + 2));
}

// The marker is the byte after 0xff. The payload leaves out both the marker and the two length
// bytes.
struct Segment {
    int marker;
    std::vector<std::uint8_t> payload;
};

// The marker segments from the start of the file up to the start of the
// compressed data, in order.
std::vector<Segment> jpegSegments(const std::vector<std::uint8_t>& b) {
    std::vector<Segment> segments;
    // Skips the start-of-image marker, which has no length; the caller has checked it.
    std::size_t at = 2;
    while (at + 4 <= b.size() && b[at] == 0xff) {
        const int marker = b[at + 1];
        const auto length = static_cast<std::size_t>(be16(b, at + 2));
        // The length counts its own two bytes, so less than 2 is impossible, and one that runs
        // past the end means a cut file. Stopping here leaves the list without a scan segment at
        // its end, which the test then reports.
        if (length < 2 || at + 2 + length > b.size()) break;
        // With at = 2 and a length of 16, the payload is the 14 bytes from 6 to 19, and the next
        // segment starts at 20.
        segments.push_back({marker,
                            {b.begin() + static_cast<long>(at + 4),
                             b.begin() + static_cast<long>(at + 2 + length)}});
        // After the scan header comes compressed data, which can't be walked by lengths.
        if (marker == 0xda) break;
        at += 2 + length;
    }
    return segments;
}

// The three markers left out lie in the same range but don't start a frame: 0xc4 holds Huffman
// tables, 0xc8 is reserved and 0xcc sets up arithmetic coding.
bool isFrameMarker(int marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

struct Picture {
    std::string file;
    int width;
    int height;
};

std::vector<Picture> jpegPictures() {
    std::vector<Picture> natural{{"board", 454, 453}, {"title", 453, 454}, {"win", 453, 453}};
    for (int k = 1; k <= TileCount; ++k)
        natural.push_back({"tile" + std::to_string(k), TileSize, TileSize});
    std::vector<Picture> pictures;
    for (const Picture& p : natural) {
        pictures.push_back({p.file + ".jpg", p.width, p.height});
        pictures.push_back({p.file + "@2x.jpg", 2 * p.width, 2 * p.height});
    }
    return pictures;
}

// Names the case in test output by its file rather than its bytes.
void PrintTo(const Picture& picture, std::ostream* out) {
    *out << picture.file;
}

class JpegFile : public testing::TestWithParam<Picture> {};

TEST_P(JpegFile, IsBaselineJfif102At72DpiInThreeComponentsAtItsSize) {
    const Picture& picture = GetParam();
    const std::vector<std::uint8_t> bytes = readFile(assets + "/" + picture.file);
    ASSERT_GE(bytes.size(), 4U) << picture.file << " is missing or empty";
    ASSERT_EQ(be16(bytes, 0), 0xffd8) << "no start-of-image marker";

    const std::vector<Segment> segments = jpegSegments(bytes);
    ASSERT_FALSE(segments.empty());
    ASSERT_EQ(segments.back().marker, 0xda) << "the headers do not reach the scan";

    const Segment& app0 = segments.front();
    ASSERT_EQ(app0.marker, 0xe0) << "the first segment is no JFIF header";
    // Twelve bytes reach to the end of the second density, which starts at offset 10.
    ASSERT_GE(app0.payload.size(), 12U);
    // The length of 5 is given because the identifier includes its closing zero byte, where a
    // plain literal would stop after four letters.
    EXPECT_EQ(std::string(app0.payload.begin(), app0.payload.begin() + 5),
              std::string("JFIF\0", 5));
    EXPECT_EQ(app0.payload[5], 1) << "JFIF major version";
    EXPECT_EQ(app0.payload[6], 2) << "JFIF minor version";
    EXPECT_EQ(app0.payload[7], 1) << "density in dots per inch";
    EXPECT_EQ(be16(app0.payload, 8), 72);
    EXPECT_EQ(be16(app0.payload, 10), 72);

    // These pointers lead into segments, which must not change while they are in use.
    std::vector<const Segment*> frames;
    for (const Segment& s : segments) {
        if (isFrameMarker(s.marker)) frames.push_back(&s);
    }
    ASSERT_EQ(frames.size(), 1U);
    const Segment& frame = *frames.front();
    EXPECT_EQ(frame.marker, 0xc0) << "not a baseline frame";
    ASSERT_GE(frame.payload.size(), 6U);
    EXPECT_EQ(frame.payload[0], 8) << "bits per component";
    // A frame header holds the precision in one byte, then the height before the width, then the
    // number of components.
    EXPECT_EQ(be16(frame.payload, 1), picture.height);
    EXPECT_EQ(be16(frame.payload, 3), picture.width);
    EXPECT_EQ(frame.payload[5], 3) << "colour components";
}

INSTANTIATE_TEST_SUITE_P(Assets, JpegFile, testing::ValuesIn(jpegPictures()),
                         [](const testing::TestParamInfo<Picture>& param) {
                             const std::string& file = param.param.file;
                             const std::string name = file.substr(0, file.find_first_of("@."));
                             return file.find("@2x") == std::string::npos ? name : name + "_2x";
                         });

// The colour type starts at a value no PNG has, and paletteEntries stays empty if the file has no
// palette chunk.
struct Png {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colourType = -1;
    std::optional<std::size_t> paletteEntries;
};

std::optional<Png> readPng(const std::string& path) {
    const std::vector<std::uint8_t> b = readFile(path);
    const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes are the 8 of the signature and the 25 of the whole IHDR chunk. The size is tested
    // first, so the comparison never reads past a short file.
    if (b.size() < 33 || !std::equal(signature.begin(), signature.end(), b.begin())) {
        return std::nullopt;
    }
    Png png;
    // Walks the chunks, each made of a length, a type, the data and a checksum. The length counts
    // only the data, so the step is 12 more: from IHDR at 8 with 13 bytes of data to 33.
    for (std::size_t at = 8; at + 8 <= b.size();) {
        const std::size_t length = be32(b, at);
        const std::string type(b.begin() + static_cast<long>(at + 4),
                               b.begin() + static_cast<long>(at + 8));
        if (type == "IHDR") {
            // The data starts 8 bytes into the chunk with the width and the height. The bit depth
            // follows at 16 and the colour type at 17.
            png.width = be32(b, at + 8);
            png.height = be32(b, at + 12);
            png.colourType = b.at(at + 17);
        }
        // A palette entry is three bytes, one for each of red, green and blue.
        if (type == "PLTE") png.paletteEntries = length / 3;
        // The palette has to come before the image data, so nothing after this point is needed.
        if (type == "IDAT") break;
        at += 12 + length;
    }
    return png;
}

TEST(IconFile, IsA32By32PictureOfAtMost256Colours) {
    const std::optional<Png> icon = readPng(assets + "/icon32.png");
    ASSERT_TRUE(icon) << "icon32.png is missing or no PNG";
    EXPECT_EQ(icon->width, 32U);
    EXPECT_EQ(icon->height, 32U);
    EXPECT_EQ(icon->colourType, 3) << "not a palette picture";
    ASSERT_TRUE(icon->paletteEntries);
    EXPECT_GE(*icon->paletteEntries, 1U);
    EXPECT_LE(*icon->paletteEntries, 256U);
}

TEST(IconFile, DesktopIconsHaveTheSizesOfTheirFolders) {
    for (const int size : {32, 48, 64, 128, 256, 512}) {
        const std::string n = std::to_string(size);
        const std::optional<Png> icon =
            readPng(assets + "/icons/hicolor/" + n + "x" + n + "/apps/fifteen.png");
        ASSERT_TRUE(icon) << "no PNG for " << n;
        EXPECT_EQ(icon->width, static_cast<std::uint32_t>(size));
        EXPECT_EQ(icon->height, static_cast<std::uint32_t>(size));
    }
}

// The files that one resource list names.
std::multiset<std::string> listedIn(const std::string& qrc) {
    // Not an ASSERT, because those can only be used in functions that return void.
    EXPECT_NE(qrc.find("<qresource prefix=\"/pictures\">"), std::string::npos);
    // A multiset keeps repeats, so a file listed twice doesn't match an expected set that has it
    // once.
    std::multiset<std::string> listed;
    // The first part allows attributes such as an alias; the group captures the path between the
    // tags.
    const std::regex entry("<file[^>]*>([^<]*)</file>");
    for (auto it = std::sregex_iterator(qrc.begin(), qrc.end(), entry);
         it != std::sregex_iterator(); ++it) {
        listed.insert((*it)[1]);
    }
    return listed;
}

std::string readText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

// The double-density pictures have a resource list of their own, so that
// their bytes lie apart from the others' and a screen that does not need
// them never maps them.
TEST(PictureResources, ListEveryPictureTheWindowLoadsAndNothingElse) {
    const std::string qrc = readText(assets + "/pictures.qrc");
    std::multiset<std::string> expected{"icon32.png"};
    std::multiset<std::string> expectedDouble;
    for (const Picture& p : jpegPictures())
        (p.file.find("@2x") == std::string::npos ? expected : expectedDouble).insert(p.file);
    // The larger icons are the desktop's own files, under the names the
    // window asks for.
    for (const int size : {48, 64, 128, 256, 512}) {
        const std::string n = std::to_string(size);
        expected.insert("icons/hicolor/" + n + "x" + n + "/apps/fifteen.png");
        // listedIn drops the alias, so a wrong one would pass the comparison below. It is looked
        // for here in the exact text of the entry.
        EXPECT_NE(qrc.find("<file alias=\"icon" + n + ".png\">icons/hicolor/" + n + "x" + n +
                           "/apps/fifteen.png</file>"),
                  std::string::npos)
            << "no icon" << n << ".png";
    }
    // Equality works both ways: a picture that isn't listed fails, and so does a listed file that
    // nobody expects.
    EXPECT_EQ(listedIn(qrc), expected);
    EXPECT_EQ(listedIn(readText(assets + "/pictures_2x.qrc")), expectedDouble);
}

} // namespace
} // namespace fifteen
