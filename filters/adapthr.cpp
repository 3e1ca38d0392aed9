// adapthr: turns the grey picture black and white against the mean of each
// pixel's window, one pass per key: "1" narrower (down to 1), "2" wider (255
// wraps to 0), "3" radius 1, Esc ends.
// keys: 1 2 3 Esc any
#include "filters/grey.h"
#include "filters/passes.h"
#include "platform/pc.h"
#include "video/video.h"

void pc::ProgramMain() {
    LoadGreyImage();
    for (uint8_t key = pc::WaitForKey(); key != 27; key = pc::WaitForKey()) {
        ChangeRadius(key, 1);
        ThresholdPass();
    }
    SetVideoMode(0x03);
}
