#include "codec/png_filters.h"

#include <cstring>

namespace qm::codec {

bool png_unfilter_row(std::uint8_t type, const std::uint8_t* filtered, std::uint8_t* row, const std::uint8_t* above,
                      std::size_t length, std::size_t step) {
    switch (type) {
        case 0: std::memcpy(row, filtered, length); return true;
        case 1:
            for (std::size_t i = 0; i < length; ++i)
                row[i] = static_cast<std::uint8_t>(filtered[i] + (i >= step ? row[i - step] : 0));
            return true;
        case 2:
            for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<std::uint8_t>(filtered[i] + above[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < length; ++i) {
                const unsigned a = i >= step ? row[i - step] : 0;
                row[i] = static_cast<std::uint8_t>(filtered[i] + ((a + above[i]) >> 1));
            }
            return true;
        case 4:
            for (std::size_t i = 0; i < step && i < length; ++i)
                row[i] = static_cast<std::uint8_t>(filtered[i] + above[i]);
            for (std::size_t i = step; i < length; ++i)
                row[i] = static_cast<std::uint8_t>(filtered[i] + png_paeth(row[i - step], above[i], above[i - step]));
            return true;
        default: return false;
    }
}

}  // namespace qm::codec
