#include "filters/noise.h"

#include "filters/grey.h"
#include "platform/pc.h"
#include "video/video.h"

void AddNoise() {
    for (int i = 0; i < 1000; ++i) {
        // Three statements: the draws must come in the order x, y, value.
        const uint16_t x = pc::Random(kGreyWidth);
        const uint16_t y = pc::Random(kGreyHeight);
        const uint16_t value = pc::Random(256);
        GreyBuffer[GreyIndex(x, y)] = static_cast<uint8_t>(value);
        PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint8_t>(value));
    }
}
