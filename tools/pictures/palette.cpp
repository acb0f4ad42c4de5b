/*
 * Builds a palette by repeatedly halving groups of pixels. ToPalette starts with all pixels in one
 * box, splits the box with the widest channel spread until there are enough, and averages each box
 * into one colour. Repeated pixels are kept, so common colours weigh more. The image must have
 * pixels.
 */
#include "palette.h"

#include <QList>
#include <algorithm>
#include <array>
#include <vector>

namespace fifteen::pictures {
namespace {

using Box = std::vector<QRgb>;

int Channel(QRgb c, int which) {
    return which == 0 ? qRed(c) : which == 1 ? qGreen(c) : qBlue(c);
}

// The channel along which the box's colours spread most, and by how much.
std::pair<int, int> WidestChannel(const Box& box) {
    // Starting below zero lets even a single-colour box report a spread of 0. The box must not be
    // empty; on a tie the earlier channel wins.
    std::pair<int, int> best{0, -1};
    for (int which = 0; which < 3; ++which) {
        const auto [lo, hi] = std::minmax_element(box.begin(), box.end(), [&](QRgb a, QRgb b) {
            return Channel(a, which) < Channel(b, which);
        });
        const int spread = Channel(*hi, which) - Channel(*lo, which);
        if (spread > best.second) best = {which, spread};
    }
    return best;
}

QRgb Average(const Box& box) {
    std::array<long, 3> sum{};
    for (const QRgb c : box) {
        for (int which = 0; which < 3; ++which)
            sum[which] += Channel(c, which);
    }
    // Adding half the count rounds to nearest: a sum of 5 over 2 pixels gives 3, not 2.
    const auto n = static_cast<long>(box.size());
    return qRgb(static_cast<int>((sum[0] + n / 2) / n), static_cast<int>((sum[1] + n / 2) / n),
                static_cast<int>((sum[2] + n / 2) / n));
}

} // namespace

QImage ToPalette(const QImage& image, int maxColours) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<Box> boxes(1);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        boxes[0].insert(boxes[0].end(), line, line + rgb.width());
    }
    while (static_cast<int>(boxes.size()) < maxColours) {
        // Split the box with the widest spread at the median of that channel.
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return WidestChannel(a).second < WidestChannel(b).second;
        });
        const auto [which, spread] = WidestChannel(*widest);
        // The widest box has no spread, so every box is down to one colour and the palette stays
        // shorter than the limit.
        if (spread <= 0) break;
        std::sort(widest->begin(), widest->end(),
                  // Captured by copy under its own name: clang before 16 cannot
                  // capture a structured binding.
                  [c = which](QRgb a, QRgb b) { return Channel(a, c) < Channel(b, c); });
        // A positive spread means at least two pixels, so neither half is empty: of five, two stay
        // and three move.
        const auto middle = widest->begin() + static_cast<long>(widest->size() / 2);
        Box upper(middle, widest->end());
        widest->erase(middle, widest->end());
        // This may move the vector's storage and invalidate widest, so it comes last.
        boxes.push_back(std::move(upper));
    }
    QList<QRgb> colours;
    for (const Box& box : boxes)
        colours.push_back(Average(box));
    // Indexed8 stores one byte per pixel, so maxColours must not exceed 256.
    return rgb.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither);
}

} // namespace fifteen::pictures
