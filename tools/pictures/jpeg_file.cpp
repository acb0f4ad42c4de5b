/*
 * Encodes an image as a JPEG file by feeding it to libjpeg row by row. WriteJpeg opens the file,
 * lets Compressor own the libjpeg state, sets the header and then runs the start, write and finish
 * calls in the order libjpeg requires.
 */
#include "jpeg_file.h"

#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <stdexcept>

namespace fifteen::pictures {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Ties libjpeg's create and destroy calls to scope. info points at errors within the same object,
// so a copy would point into the wrong one, and copying is disabled.
struct Compressor {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    Compressor() {
        info.err = jpeg_std_error(&errors);
        // libjpeg's default error handler exits the process; a generator may
        // as well stop there, after saying why, which libjpeg does.
        jpeg_create_compress(&info);
    }
    ~Compressor() { jpeg_destroy_compress(&info); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

void SetHeader(jpeg_compress_struct& info, const QImage& image, int quality) {
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and resets the other parameters, so quality, header
    // and density must follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.write_JFIF_header = TRUE;
    info.JFIF_major_version = 1;
    info.JFIF_minor_version = 2;
    info.density_unit = 1;
    info.X_density = 72;
    info.Y_density = 72;
    // Computes Huffman tables for this picture: a smaller file with the same pixels, at the cost
    // of an extra pass.
    info.optimize_coding = TRUE;
}

} // namespace

void WriteJpeg(const QImage& image, const QString& path, int quality) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.toLocal8Bit().data(), "wb"));
    if (!file) throw std::runtime_error("cannot write " + path.toStdString());
    // Declared after file, so it is destroyed first, while the stream is still open.
    Compressor c;
    jpeg_stdio_dest(&c.info, file.get());
    SetHeader(c.info, rgb, quality);
    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        // Rows are fetched one at a time because QImage pads them to four bytes: 454 pixels take
        // 1362 bytes but occupy 1364. The cast is needed since libjpeg's parameter is not const,
        // though it only reads the row.
        auto* row = const_cast<JSAMPLE*>(rgb.constScanLine(static_cast<int>(c.info.next_scanline)));
        // Advances next_scanline, which is what ends the loop.
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    if (std::ferror(file.get())) throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace fifteen::pictures
