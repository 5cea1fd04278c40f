/*
 * Renders text as a QR code picture. libqrencode encodes the text, and each dark module is painted
 * as a moduleSize square of black pixels on a white RGBA canvas with a four-module quiet border.
 * The canvas then goes to encodePng.
 */
#include "tools/gameserver/QrImage.h"

#include <qrencode.h>

#include <memory>
#include <vector>

#include "tools/gameserver/PngWriter.h"

namespace gameserver {

std::string qrCodePng(const std::string& text, int moduleSize) {
    if (moduleSize <= 0) return {};
    // Version 0 lets the library pick the smallest version that fits, at error correction level M.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M),
                                                         &QRcode_free);
    if (!code) return {};
    const int quiet = 4;
    const int modules = code->width + 2 * quiet;
    // For a 21-module code with moduleSize 4, this gives 29 modules across and 116 pixels a side.
    const int size = modules * moduleSize;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 255);
    for (int my = 0; my < code->width; ++my) {
        for (int mx = 0; mx < code->width; ++mx) {
            // The low bit of each module byte marks a dark module.
            if (!(code->data[my * code->width + mx] & 1)) continue;
            for (int y = 0; y < moduleSize; ++y) {
                for (int x = 0; x < moduleSize; ++x) {
                    size_t px = static_cast<size_t>((my + quiet) * moduleSize + y) * static_cast<size_t>(size) +
                                static_cast<size_t>((mx + quiet) * moduleSize + x);
                    // Only the colour channels go to 0; alpha stays at 255.
                    rgba[px * 4] = rgba[px * 4 + 1] = rgba[px * 4 + 2] = 0;
                }
            }
        }
    }
    return encodePng(size, size, rgba);
}

}  // namespace gameserver
